// The script text part on its own: loading files without a script source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sched.h>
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

// A key-table file over 4 MB: line ends of both kinds, some across the
// 64 KB blocks the conversion takes, labels, every byte value. Decoded by a
// second thread or on this one alone, it loads to the same text, lines and
// label index, with and without the vector steps, for a table that is a
// permutation and one that is not.
TEST(ScriptTextPart, ALargeKeyTableFileLoadsAlikeOnOneThreadAndOnTwo) {
    std::string text = largeScript((4u << 20) + 12345);
    for (size_t at = 1000; at + 1 < text.size(); at += 7919) text[at] = '\r';  // lone CRs
    for (size_t block = 65536; block < 65536 * 8; block += 65536) {
        text[block - 1] = '\r';  // a CR LF split by the block end
        text[block] = '\n';
        text[block + 2 * 65536 - 1] = '\r';  // a lone CR at a block end
    }
    for (int v = 0; v < 256; ++v) text[3000000 + static_cast<size_t>(v)] = static_cast<char>(v);
    uint8_t permutation[256];
    uint8_t folded[256];  // two stored bytes read as each even byte
    for (int v = 0; v < 256; ++v) {
        permutation[v] = static_cast<uint8_t>(v * 167 + 29);
        folded[v] = static_cast<uint8_t>((v & ~1) ^ SCRIPT_BYTE_KEY);
    }
    for (const uint8_t* table : {permutation, folded}) {
        GameDir dir;
        dir.writeFile("nscript.___", scrambleScript(text, ScriptForm::KeyTable, table));
        for (bool vector : {true, false}) {
            const auto load = [&](ScriptText& script, ScriptText::DecodeThread how) {
                script.installKeyTable(table);
                script.useVectorSteps(vector);
                script.useDecodeThread(how);
                return script.load(enginePath(dir));
            };
            ScriptText single;
            ASSERT_EQ(load(single, ScriptText::DecodeThread::Off), 0);
            EXPECT_FALSE(single.decodedOnThread());
            ScriptText threaded;
            ASSERT_EQ(load(threaded, ScriptText::DecodeThread::On), 0);
            EXPECT_TRUE(threaded.decodedOnThread());
            const std::string one(single.data(), static_cast<size_t>(single.length()));
            const std::string two(threaded.data(), static_cast<size_t>(threaded.length()));
            ASSERT_TRUE(two == one) << vector;
            if (table == permutation) {
                EXPECT_TRUE(one == converted(text)) << vector;
            }
            expectSameIndex(threaded.labels(), single.labels());
            EXPECT_EQ(threaded.labelCount(), single.labelCount());
            LabelIndex fresh;
            fresh.build(threaded.data(), threaded.length());
            expectSameIndex(threaded.labels(), fresh);
        }
    }
}

// On its own the second thread starts for a key-table file from 4 MB, and
// only where the process may run on two CPUs.
TEST(ScriptTextPart, TheSecondThreadDecodesOnlyLargeFilesWhereThereAreTwoCPUs) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one CPU";
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v * 167 + 29);
    struct Case { size_t size; bool pinned; bool threaded; };
    for (const Case& c : {Case{(4u << 20) + 1000, false, true}, Case{(4u << 20) + 1000, true, false},
                          Case{(3u << 20) + 1000, false, false}}) {
        const std::string text = largeScript(c.size);
        GameDir dir;
        dir.writeFile("nscript.___", scrambleScript(text, ScriptForm::KeyTable, table));
        ScriptText script;
        script.installKeyTable(table);
        if (c.pinned) {
            cpu_set_t one;
            CPU_ZERO(&one);
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
                if (CPU_ISSET(cpu, &all)) {
                    CPU_SET(cpu, &one);
                    break;
                }
            }
            ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        }
        const int loaded = script.load(enginePath(dir));
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        ASSERT_EQ(loaded, 0);
        EXPECT_EQ(script.decodedOnThread(), c.threaded) << c.size << " " << c.pinned;
        EXPECT_TRUE(std::string(script.data(), static_cast<size_t>(script.length())) == converted(text));
    }
}

// The decoding thread reads the mapping too: a key-table file that shrinks
// while it is mapped faults there, and the file is read again as it is now.
TEST(ScriptTextPart, AKeyTableFileShrunkWhileTheSecondThreadDecodesItIsReadAsItIsNow) {
    const std::string text = largeScript((5u << 20) + 99);
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v * 167 + 29);
    for (size_t keep : {size_t(0), size_t((1u << 20) + 4097), size_t((4u << 20) + 1)}) {
        GameDir dir;
        dir.writeFile("nscript.___", scrambleScript(text, ScriptForm::KeyTable, table));
        const std::string path = dir.path() + "/nscript.___";
        ScriptText script;
        script.installKeyTable(table);
        script.useDecodeThread(ScriptText::DecodeThread::On);
        int calls = 0;
        script.setAfterMappingHook([&] {
            ++calls;
            ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(keep)), 0);
        });
        ASSERT_EQ(script.load(enginePath(dir)), 0);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(script.decodedOnThread());
        ASSERT_TRUE(std::string(script.data(), static_cast<size_t>(script.length())) == converted(text.substr(0, keep)))
            << keep;
        LabelIndex fresh;
        fresh.build(script.data(), script.length());
        expectSameIndex(script.labels(), fresh);
        EXPECT_EQ(script.labelCount(), fresh.count());
    }
}

namespace {

// What a key table makes of stored bytes: the table entry, XORed with the
// one-byte key.
std::string throughTable(const std::string& stored, const uint8_t table[256]) {
    std::string out;
    for (char c : stored) out += static_cast<char>(table[static_cast<uint8_t>(c)] ^ SCRIPT_BYTE_KEY);
    return out;
}

// Mixed line ends, labels, indented lines and bytes of every value; CR LF
// pairs, lone CRs and labels put right at the 64 KiB places where a read
// block ends.
std::string mixedScript(size_t size) {
    static const char* const pieces[] = {"mov %0,1", "*lab", "  *indented", "\t", "x", "", "*", "  ", "text@"};
    static const char* const ends[] = {"\r\n", "\n", "\r\n", "\r", "\r\n\r\n", "\n"};
    std::string text;
    uint32_t random = 99;
    auto next = [&random] { random = random * 1103515245u + 12345u; return random >> 16; };
    int label = 0;
    while (text.size() < size) {
        const size_t block_end = (text.size() / 65536 + 1) * 65536;
        if (block_end - text.size() < 40) {
            text.resize(block_end - 1 - next() % 3, 'a');
            text += next() % 2 ? "\r\n*at_the_end" : "\r*lone";
            text += std::to_string(label++) + "\r\n";
        }
        std::string piece = pieces[next() % 9];
        if (piece.find('*') != std::string::npos) piece += std::to_string(label++);
        if (next() % 50 == 0)
            for (int v = 0; v < 256; ++v) piece += static_cast<char>(v);
        text += piece + ends[next() % 40 == 0 ? 3 : next() % 6];
    }
    text.resize(size);
    return text;
}

}  // namespace

// Each stored form, from a small file (read) and from large ones of several
// lengths (mapped, the last 64-byte step of the vectorised pass at each place), with
// the vectorised steps and without: the text is what a byte-by-byte
// conversion makes, the index the one made from the whole text at once.
TEST(ScriptTextPart, EveryFormLoadsAlikeWithAndWithoutVectorSteps) {
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v * 167 + 29);
    const std::string large = mixedScript((1u << 20) + 2 * 65536 + 100);
    for (ScriptForm form : {ScriptForm::Plain, ScriptForm::ByteXor, ScriptForm::RotatingXor, ScriptForm::KeyTable}) {
        for (size_t size : {size_t(5000), size_t(1u << 20), size_t((1u << 20) + 1), size_t((1u << 20) + 31),
                            size_t((1u << 20) + 32), size_t((1u << 20) + 33), size_t((1u << 20) + 63),
                            size_t((1u << 20) + 64), size_t((1u << 20) + 65), size_t((1u << 20) + 129),
                            size_t((1u << 20) + 65536 + 64), large.size()}) {
            const std::string text = large.substr(0, size);
            GameDir dir;
            dir.writeFile(scriptFileName(form), scrambleScript(text, form, table));
            for (bool vector : {true, false}) {
                ScriptText script;
                script.installKeyTable(table);
                script.useVectorSteps(vector);
                ASSERT_EQ(script.load(enginePath(dir)), 0);
                ASSERT_TRUE(std::string(script.data(), static_cast<size_t>(script.length())) == converted(text))
                    << static_cast<int>(form) << " " << size << " " << vector;
                LabelIndex fresh;
                fresh.build(script.data(), script.length());
                expectSameIndex(script.labels(), fresh);
                EXPECT_EQ(script.labelCount(), fresh.count());
            }
        }
    }
}

// A key table that is no permutation (two stored bytes read as a line feed)
// still gives each byte its entry in a mapped file, and the index of what it
// gives.
TEST(ScriptTextPart, AKeyTableThatIsNoPermutationStillGivesEachByteItsEntry) {
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v ^ SCRIPT_BYTE_KEY);
    const uint8_t other_feed = 0xF7;  // reads as a line feed too, as does '\n'
    table[other_feed] = static_cast<uint8_t>('\n' ^ SCRIPT_BYTE_KEY);
    // Line feeds only: the vectorised pass numbers whole blocks.
    std::string text;
    for (char c : mixedScript((1u << 20) + 300000))
        if (c != '\r') text += static_cast<uint8_t>(c) == other_feed ? 'y' : c;
    std::string stored = text;
    bool alternate = false;
    for (char& c : stored)
        if (c == '\n' && (alternate = !alternate)) c = static_cast<char>(other_feed);
    ASSERT_EQ(throughTable(stored, table), text);
    ASSERT_GT(stored.size(), 1u << 20);  // read through a mapping
    GameDir dir;
    dir.writeFile("nscript.___", stored);
    ScriptText script;
    script.installKeyTable(table);
    ASSERT_EQ(script.load(enginePath(dir)), 0);
    EXPECT_TRUE(std::string(script.data(), static_cast<size_t>(script.length())) == converted(text));
    LabelIndex fresh;
    fresh.build(script.data(), script.length());
    expectSameIndex(script.labels(), fresh);
}

// Label lines whose leading blanks (none, a few, a whole step and more;
// spaces, tabs or both) and star fall at every place of the vectorised
// steps, with lines that only look like labels between them: every form,
// mapped, finds exactly the labels written, with the index made from the
// whole text at once.
TEST(ScriptTextPart, LabelsAfterBlankRunsOfEveryLengthAtEveryPlaceOfAStep) {
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(v * 167 + 29);
    std::string text;
    int labels = 0;
    for (int n = 0; text.size() < (1u << 20) + 5000; ++n) {
        static const size_t runs[] = {0, 1, 2, 31, 32, 33, 63, 64, 65, 130};
        const size_t run = runs[n % 10];
        std::string blanks;
        for (size_t k = 0; k < run; ++k) blanks += (n / 10 % 3 == 0 || (n / 10 % 3 == 2 && k % 2)) ? ' ' : '\t';
        const char* const end = n % 7 == 0 ? "\n" : "\r\n";
        text += std::string(static_cast<size_t>(n % 67), 'a') + end;  // moves the next line through the step
        text += blanks + "*l" + std::to_string(labels++) + end;
        text += blanks + "x*no" + end + blanks + end + "mov %1, 2 ; *no" + end;
    }
    for (ScriptForm form : {ScriptForm::Plain, ScriptForm::ByteXor, ScriptForm::RotatingXor, ScriptForm::KeyTable}) {
        GameDir dir;
        dir.writeFile(scriptFileName(form), scrambleScript(text, form, table));
        ScriptText script;
        script.installKeyTable(table);
        ASSERT_EQ(script.load(enginePath(dir)), 0);
        ASSERT_TRUE(std::string(script.data(), static_cast<size_t>(script.length())) == converted(text)) << static_cast<int>(form);
        EXPECT_EQ(script.labels().count(), labels) << static_cast<int>(form);
        LabelIndex fresh;
        fresh.build(script.data(), script.length());
        expectSameIndex(script.labels(), fresh);
        EXPECT_EQ(script.labels().find("l777"), 777);
    }
}
