/*
 * Checks what "return" does at the end of a subroutine that was called from the middle of a text
 * line. The test plays the part of the text display by hand: it reads the text token, sets an
 * offset into it, calls the hook, and steps through the hook's commands with nextToken and
 * Parseline.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "startup/korvane_label.h"
#include "tests/support/game_fixture.h"

using namespace korvane_test;

namespace {

// Stands in for the text display, which calls a hook label from the middle of
// a text line and goes on with that line when the hook returns.
class TextHookProbe : public KorvaneLabel {
public:
    using ScriptParser::text_offset;
};

}  // namespace

TEST(ReturnFromTextHook, ResumesTheHeldTextOrEndsIt) {
    // SDL's dummy drivers need no screen or sound device, and they must be chosen before
    // initEngine runs.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    GameDir dir;
    dir.writeScript("*define\ngame\n*start\nあいう\nmov %0, 1\n*hook\nmov %1, 1\nreturn\n");
    struct Case {
        // The text is six bytes long, two for each character. Offset 2 leaves text to show, so the
        // token is kept, while 6 is its end.
        int offset;
        HandlerResult expected;
    } cases[] = {{2, KeepToken}, {6, Continue | EndOfText}};
    for (const Case& c : cases) {
        TextHookProbe engine;
        engine.setResourceRoot(dir.path());
        engine.font_path = testFontPath();
        ASSERT_EQ(engine.initEngine(), 0);
        engine.jumpToLabel("start");
        engine.nextToken();
        ScriptSource& source = engine.scriptSource();
        ASSERT_TRUE(source.isTextToken());
        // Copied, because the hook's own tokens are read into the buffer next.
        const std::string text = source.tokenBuffer();
        ASSERT_EQ(text, sjis("あいう"));

        engine.text_offset = c.offset;
        engine.callSubroutine("hook", source.readPosition(), true);
        EXPECT_EQ(engine.callDepth(), 1u);
        engine.nextToken();
        EXPECT_EQ(engine.Parseline(), Continue);  // mov %1, 1
        engine.nextToken();                       // line feed
        engine.nextToken();
        ASSERT_STREQ(source.tokenBuffer(), "return");
        EXPECT_EQ(engine.Parseline(), c.expected) << c.offset;

        EXPECT_EQ(engine.callDepth(), 0u);
        EXPECT_EQ(source.variableAt(1).number, 1);
        EXPECT_TRUE(source.isTextToken());
        EXPECT_EQ(std::string(source.tokenBuffer()), text) << "the held text is back";
        EXPECT_EQ(engine.text_offset, c.offset);
        EXPECT_EQ(engine.currentLabel().name, "start");
        EXPECT_EQ(engine.currentLine(), 1);
    }
}
