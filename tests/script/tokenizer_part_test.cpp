// The tokenizer on its own, reading a text in memory (no script source, no variables).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/reading_store.h"
#include "script/tokenizer.h"
#include "tests/script/script_fixture.h"

using script_test::scriptErrorText;

namespace {

// A text as the tokenizer reads it: the bytes, then NUL padding.
struct Text {
    std::string bytes;
    explicit Text(const std::string& text) : bytes(text + std::string(64, '\0')) {}
    const char* data() const { return bytes.data(); }
    int length() const { return static_cast<int>(bytes.size()) - 64; }
};

struct Read {
    std::string token;
    bool text;
    bool comma;
};

std::vector<Read> readAll(Tokenizer& t, int count) {
    std::vector<Read> out;
    for (int i = 0; i < count; ++i) {
        t.readToken();
        out.push_back({t.tokenBuffer(), t.isTextToken(), t.commaFollows()});
    }
    return out;
}

// Stands for the variables: a '%' or '$' followed by one digit d reads as
// the number 10 * d or the text "<d>", and each reading is written down.
struct FakeVariables {
    Tokenizer* tokenizer = nullptr;
    const char* text = nullptr;
    std::vector<ScriptPosition> asked;
    std::string value;

    TextExpansion expansion() {
        TextExpansion e;
        e.context = this;
        e.number = [](void* self) { return static_cast<FakeVariables*>(self)->take() * 10; };
        e.text = [](void* self) -> const std::string& {
            FakeVariables* v = static_cast<FakeVariables*>(self);
            v->value = "<" + std::to_string(v->take()) + ">";
            return v->value;
        };
        return e;
    }
    // Reads at read_position and moves it past (token_start moves too: nothing here looks at it).
    int take() {
        const ScriptPosition at = tokenizer->readPosition();
        asked.push_back(at);
        tokenizer->setPosition(at + 2);
        return text[at + 1] - '0';
    }
};

}  // namespace

TEST(TokenizerPart, TokensOfABufferWithoutVariables) {
    ReadingStore store;
    Tokenizer t(store);
    const Text text("MOV %0,1:*Label , x\n;note\n~100% done\n");
    t.attach(text.data(), text.length());
    const std::vector<Read> got = readAll(t, 2);
    EXPECT_EQ(got[0].token, "mov");
    EXPECT_FALSE(got[0].text);
    // The arguments are left to the readers: here they are stepped over by hand.
    t.setPosition(static_cast<ScriptPosition>(text.bytes.find(':')));
    const std::vector<Read> rest = readAll(t, 7);
    const std::vector<std::string> tokens = {":", "*label", "x", "\n", ";note\n", "\n", "~"};
    for (size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(rest[i].token, tokens[i]) << i;
    EXPECT_TRUE(rest[1].comma);
    // Without variables a text line keeps its '%' as it is.
    t.readToken();
    EXPECT_EQ(std::string(t.tokenBuffer()), "100% done");
    EXPECT_TRUE(t.isTextToken());
    t.readToken();
    t.readToken();
    EXPECT_TRUE(t.atEnd());
    EXPECT_EQ(std::string(t.tokenBuffer()), "");
}

TEST(TokenizerPart, TextLinesAskForTheirVariablesWhereTheyStand) {
    ReadingStore store;
    Tokenizer t(store);
    const Text text("1%3  b$7 c\nnext");
    FakeVariables vars;
    vars.tokenizer = &t;
    vars.text = text.data();
    t.setTextExpansion(vars.expansion());
    t.attach(text.data(), text.length());
    t.readToken();
    // %3 reads 30 in full-width digits; the blanks after each variable are dropped.
    EXPECT_EQ(std::string(t.tokenBuffer()), "1\x82\x52\x82\x4f" "b<7>c");
    EXPECT_EQ(vars.asked, (std::vector<ScriptPosition>{1, 6}));
    t.readToken();
    t.readToken();
    EXPECT_EQ(std::string(t.tokenBuffer()), "next");
}

TEST(TokenizerPart, CommandNamesReadAgainAreKeptInTheStoreUntilItMovesOn) {
    ReadingStore store;
    Tokenizer t(store);
    const Text text("  Print ,1\n");
    t.attach(text.data(), text.length());
    t.readToken();
    // A name read once at its place is not kept: most lines run once.
    EXPECT_EQ(t.tokenNameDispatch(), nullptr);
    const ScriptPosition after = t.readPosition();
    t.setPosition(0);
    t.readToken();
    EXPECT_EQ(std::string(t.tokenBuffer()), "print");
    EXPECT_EQ(t.readPosition(), after);
    ASSERT_NE(t.tokenNameDispatch(), nullptr);
    t.tokenNameDispatch()->first = 42;  // what a dispatch would note
    for (int round = 0; round < 2; ++round) {
        t.setPosition(0);
        t.readToken();
        EXPECT_EQ(std::string(t.tokenBuffer()), "print");
        EXPECT_EQ(t.tokenLength(), 5);
        EXPECT_TRUE(t.commaFollows());
        EXPECT_EQ(t.readPosition(), after);
        ASSERT_NE(t.tokenNameDispatch(), nullptr);
        // Kept: the note stays; after the store moves on the name is read afresh.
        EXPECT_EQ(t.tokenNameDispatch()->first, round == 0 ? 42 : -1) << round;
        store.bump();
    }
    // Anything written into the buffer ends the link to the kept name.
    t.addStringBuffer('x');
    EXPECT_EQ(t.tokenNameDispatch(), nullptr);
}

// Every shape of name reads the same the first time at its place, the second
// time (when it is kept) and from the store: the buffer, its length, the
// comma, where reading goes on, the read mark, and the token after it.
TEST(TokenizerPart, CommandNamesReadTheSameAtEveryReading) {
    struct Case {
        const char* text;
        const char* name;
        bool comma;
        const char* next;  // the token after the name
    };
    const Case cases[] = {
        {"mov %0,1\n", "mov", false, "%0,1"},
        {"inc\n", "inc", false, "\n"},
        {"a:b\n", "a", false, ":"},
        {"wait\t,\t 5\n", "wait", true, "5"},
        {"mov10 %1\n", "mov10", false, "%1"},
        {"MOV %0\n", "mov", false, "%0"},
        {"Print ,1\n", "print", true, "1"},
        {"movE;x\n", "move", false, ";x\n"},
        {"sp_rgb_gradation 1\n", "sp_rgb_gradation", false, "1"},
        {"_mov x\n", "_mov", false, "x"},
        {"abcdefghijklmno\n", "abcdefghijklmno", false, "\n"},      // 15 bytes
        {"abcdefghijklmnop\n", "abcdefghijklmnop", false, "\n"},    // 16 bytes
        {"abcdefghijklmnopqrstuvwxyz012 x\n", "abcdefghijklmnopqrstuvwxyz012", false, "x"},  // too long to keep
        {"ld\x82\xa0\n", "ld", false, "\x82\xa0"},
        {"end", "end", false, ""},  // at the very end of the text
        {"  btnwait2 %1\n", "btnwait2", false, "%1"},
    };
    for (const Case& c : cases) {
        ReadingStore store;
        Tokenizer t(store);
        const Text text(c.text);
        t.attach(text.data(), text.length());
        t.setReadHistoryOn(true);
        for (int reading = 0; reading < 3; ++reading) {
            SCOPED_TRACE(std::string(c.text) + " reading " + std::to_string(reading));
            t.setPosition(0);
            t.readToken();
            EXPECT_EQ(std::string(t.tokenBuffer()), c.name);
            EXPECT_EQ(t.tokenLength(), static_cast<int>(std::strlen(c.name)));
            EXPECT_FALSE(t.isTextToken());
            EXPECT_EQ(t.commaFollows(), c.comma);
            EXPECT_EQ(t.tokenStart(), 0);
            EXPECT_EQ(t.tokenWasRead(), reading > 0);
            t.readToken();
            EXPECT_EQ(std::string(t.tokenBuffer()), c.next);
        }
    }
}

TEST(TokenizerPart, AttachingATextStartsAfresh) {
    ReadingStore store;
    Tokenizer t(store);
    const Text first("abc\ndef\n");
    t.attach(first.data(), first.length());
    t.setReadHistoryOn(true);
    t.readToken();
    t.readToken();
    EXPECT_NE(t.readMarks()[0], 0);
    const Text second("xyz\n");
    t.attach(second.data(), second.length());
    EXPECT_EQ(t.readPosition(), 0);
    EXPECT_EQ(t.readMarks(), std::vector<uint8_t>(1, 0));  // one bit per byte of the new text
    t.readToken();
    EXPECT_EQ(std::string(t.tokenBuffer()), "xyz");
    EXPECT_FALSE(t.tokenWasRead());
    t.setPosition(0);
    t.readToken();
    EXPECT_TRUE(t.tokenWasRead());
    t.setPosition(1000);  // past the end: the end
    EXPECT_EQ(t.readPosition(), second.length());
}

// The marks of a text attached without read history are made, empty and
// one bit per byte of that text, when read history starts.
TEST(TokenizerPart, ReadHistoryStartedAfterAttachingMarksThatText) {
    ReadingStore store;
    Tokenizer t(store);
    const Text first(std::string(300, 'a') + "\n");
    t.attach(first.data(), first.length());
    t.setReadHistoryOn(true);
    t.readToken();
    t.setReadHistoryOn(false);
    const Text second("mov\n" + std::string(100, 'b') + "\n");
    t.attach(second.data(), second.length());
    t.readToken();  // read without history: no mark
    t.setReadHistoryOn(true);
    t.setPosition(0);
    t.readToken();
    EXPECT_FALSE(t.tokenWasRead());
    t.setPosition(0);
    t.readToken();
    EXPECT_TRUE(t.tokenWasRead());
    std::vector<uint8_t> expected(static_cast<size_t>(second.length()) / 8 + 1, 0);
    expected[0] = 1;
    EXPECT_EQ(t.readMarks(), expected);
}

TEST(TokenizerPartDeathTest, AFullBufferIsReportedWithTheTokenSoFar) {
    ReadingStore store;
    Tokenizer t(store);
    const Text text(std::string(2047, '1') + "\n");
    t.attach(text.data(), text.length());
    t.readToken();
    EXPECT_EQ(t.tokenLength(), 2047);
    EXPECT_EXIT(t.addStringBuffer('x'), testing::ExitedWithCode(255),
                scriptErrorText("addStringBuffer: string exceeds 2048.", std::string(2047, '1')));
}
