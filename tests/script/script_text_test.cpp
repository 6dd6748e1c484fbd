// The script text part on its own: loading files without a script source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "script/label_index.h"
#include "script/script_form.h"
#include "script/script_text.h"
#include "tests/support/game_fixture.h"

using korvane_test::GameDir;

namespace {

std::string enginePath(const GameDir& dir) { return dir.path() + "\\"; }

// What loading makes of one file's bytes: CR LF and a lone CR become LF, and
// the file is closed by one more line feed.
std::string converted(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') out += bytes[i];
        else if (i + 1 == bytes.size() || bytes[i + 1] != '\n') out += '\n';
    }
    return out + '\n';
}

std::string largeScript(size_t size) {
    std::string text;
    for (int n = 0; text.size() < size; ++n) {
        if (n % 50 == 0) text += "*label" + std::to_string(n / 50) + "\r\n";
        text += "mov %" + std::to_string(n % 100) + "," + std::to_string(n) + "\r\n";
    }
    return text;
}

void expectSameIndex(const LabelIndex& got, const LabelIndex& expected) {
    ASSERT_EQ(got.count(), expected.count());
    for (int i = 0; i < got.count(); ++i) {
        EXPECT_EQ(got.at(i).name, expected.at(i).name) << i;
        EXPECT_EQ(got.at(i).header, expected.at(i).header) << i;
        EXPECT_EQ(got.at(i).body, expected.at(i).body) << i;
        EXPECT_EQ(got.at(i).first_line, expected.at(i).first_line) << i;
        EXPECT_EQ(got.at(i).line_count, expected.at(i).line_count) << i;
    }
}

}  // namespace

// Large files are read through a mapping. One that another process shrinks
// while it is read (here: right after it is mapped) is read as it is now,
// instead of ending the process with a bus error; the label index is that of
// the text read.
TEST(ScriptTextPart, AFileShrunkWhileMappedIsReadAsItIsNow) {
    const std::string text = largeScript(3u << 20);
    struct Case { ScriptForm form; size_t keep; };
    for (const Case& c : {Case{ScriptForm::Plain, (1u << 20) + 4097}, Case{ScriptForm::RotatingXor, 1u << 20},
                          Case{ScriptForm::Plain, 0}}) {
        GameDir dir;
        const std::string name = scriptFileName(c.form);
        dir.writeFile(name, scrambleScript(text, c.form));
        const std::string path = dir.path() + "/" + name;
        ScriptText script;
        int calls = 0;
        script.setAfterMappingHook([&] {
            ++calls;
            ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.keep)), 0);
        });
        ASSERT_EQ(script.load(enginePath(dir)), 0);
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(std::string(script.data(), static_cast<size_t>(script.length())) == converted(text.substr(0, c.keep)))
            << c.keep;
        LabelIndex fresh;
        fresh.build(script.data(), script.length());
        expectSameIndex(script.labels(), fresh);
        EXPECT_EQ(script.labelCount(), fresh.count());
    }
}

// A file that stays as it was is read through the mapping whole.
TEST(ScriptTextPart, ALargeFileIsReadWholeAndIndexed) {
    const std::string text = largeScript((2u << 20) + 333);
    GameDir dir;
    dir.writeFile("nscript.dat", scrambleScript(text, ScriptForm::ByteXor));
    ScriptText script;
    int calls = 0;
    script.setAfterMappingHook([&] { ++calls; });
    ASSERT_EQ(script.load(enginePath(dir)), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(std::string(script.data(), static_cast<size_t>(script.length())) == converted(text));
    LabelIndex fresh;
    fresh.build(script.data(), script.length());
    expectSameIndex(script.labels(), fresh);
    EXPECT_EQ(script.labels().find("label7"), 7);
}

// The key table form, with every byte value in every place of the vectorised
// steps and their tails, read from memory and through a mapped file.
TEST(ScriptTextPart, KeyTableFormGivesEveryByteValueBack) {
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v * 167 + 29);  // odd factor: a permutation
    std::string plain;
    for (int i = 0; i < 3000; ++i) plain += static_cast<char>((i * 131 + i / 256) & 0xFF);
    ScriptText script;
    script.installKeyTable(table);
    for (size_t length : {size_t(1), size_t(31), size_t(32), size_t(63), size_t(64), size_t(65), size_t(200), plain.size()}) {
        const std::string part = plain.substr(0, length);
        const std::string stored = scrambleScript(part, ScriptForm::KeyTable, table);
        script.loadFromParts({{reinterpret_cast<const uint8_t*>(stored.data()), stored.size()}}, ScriptForm::KeyTable);
        EXPECT_TRUE(std::string(script.data(), static_cast<size_t>(script.length())) == converted(part)) << length;
    }
    std::string large;
    while (large.size() < (1u << 20) + 77) large += plain;
    GameDir dir;
    dir.writeFile("nscript.___", scrambleScript(large, ScriptForm::KeyTable, table));
    int mapped = 0;
    script.setAfterMappingHook([&] { ++mapped; });
    ASSERT_EQ(script.load(enginePath(dir)), 0);
    EXPECT_EQ(mapped, 1);
    EXPECT_TRUE(std::string(script.data(), static_cast<size_t>(script.length())) == converted(large));
}
