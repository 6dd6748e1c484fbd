// Where the rest of a text line interrupted by a hook lies in the script, and
// how a saved return offset is told to be such a place.
#include "save/held_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(HeldText, TheRestIsFoundBeforeTheLineEnd) {
    const std::string script = "*start\nab@cd@ef\nmov %0,1\n";
    const int32_t line_end = static_cast<int32_t>(script.find("\nmov"));
    struct Case {
        const char* rest;
        int32_t expected;
    } cases[] = {
        {"cd@ef", static_cast<int32_t>(script.find("cd@"))},
        {"ef", static_cast<int32_t>(script.find("ef"))},
        {"", line_end},
        {"CD@ef", -1},                 // expanded from a variable: not in the script
        {"*start\nab@cd@ef", -1},       // reaches over a line end
    };
    for (const Case& c : cases)
        EXPECT_EQ(heldTextResumeOffset(script.data(), int32_t(script.size()), line_end, c.rest), c.expected) << c.rest;
    // Longer than everything before the line end.
    EXPECT_EQ(heldTextResumeOffset(script.data(), int32_t(script.size()), 2, "abcdef"), -1);
    EXPECT_EQ(heldTextResumeOffset(script.data(), int32_t(script.size()), int32_t(script.size()) + 1, ""), -1);
}

TEST(HeldText, OnlyAPlaceAfterAWaitMarkResumesText) {
    // \x83\x40 and \x83\x5c are two-byte characters whose second byte is '@' and '\'.
    const std::string script = std::string("*start\nab@cd\\ef\n") + "x\x83\x40y\x83\x5cz\n" +
                               "mov $0,\"a@b\"\ngosub *sub\n@\n";
    const int32_t n = static_cast<int32_t>(script.size());
    auto after = [&](const std::string& s) { return static_cast<int32_t>(script.find(s) + s.size()); };
    struct Case {
        int32_t at;
        bool resumes;
        int32_t line_end;
    } cases[] = {
        {after("ab@"), true, after("ab@cd\\ef")},
        {after("cd\\"), true, after("ab@cd\\ef")},
        {after("x\x83\x40"), false, 0},
        {after("y\x83\x5c"), false, 0},
        {after("\"a@"), false, 0},       // inside quotes
        {after("gosub *sub"), false, 0}, // a plain gosub's return
        {after("\n@"), true, n - 1},      // a mark that ends its line
        {0, false, 0},
        {n + 1, false, 0},
    };
    for (const Case& c : cases) {
        int32_t line_end = -7;
        EXPECT_EQ(resumesInterruptedText(script.data(), n, c.at, &line_end), c.resumes) << c.at;
        if (c.resumes) {
            EXPECT_EQ(line_end, c.line_end) << c.at;
        }
    }
}

TEST(HeldText, AClickstrCharacterIsAWaitMarkWhenTheEngineSaysSo) {
    // \x81\x42 is the full stop; \x82\xa0 another two-byte character.
    const std::string script = "x\x81\x42y\x82\xa0z\n";
    const int32_t n = static_cast<int32_t>(script.size());
    auto full_stop = [](const char* c, const void*) { return c[0] == '\x81' && c[1] == '\x42'; };
    int32_t line_end = 0;
    EXPECT_TRUE(resumesInterruptedText(script.data(), n, 3, &line_end, full_stop, nullptr));
    EXPECT_EQ(line_end, n - 1);
    EXPECT_FALSE(resumesInterruptedText(script.data(), n, 6, &line_end, full_stop, nullptr));
    EXPECT_FALSE(resumesInterruptedText(script.data(), n, 3, &line_end));
}
