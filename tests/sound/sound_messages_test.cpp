// The sound messages, as the program prints them on its error stream.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/sound/audio_fixtures.h"
#include "tests/support/game_fixture.h"

using namespace korvane_test;

TEST(SoundMessages, PlayOfAMissingFileSaysItCannotPlayIt) {
    GameDir game;
    // Both commands fail to find anything to play, yet the script must still reach its end, so the
    // exit status stays 0.
    game.writeScript("*define\ngame\n*start\nplay \"nothing.mid\"\nplayonce \"*2\"\nend\n");
    RunResult r = runKorvane(game.playArgs());
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find("can't play MIDI file nothing.mid\n"), std::string::npos) << r.err;
}

TEST(SoundMessages, AnUnwritableTmpMusIsReportedAndNothingIsLeftBehind) {
    GameDir game;
    game.writeFile("m.mid", audio_fixtures::sineWav(22050, 2, 440, 8000, 100));
    // A directory where the music file would go: it cannot be replaced.
    ASSERT_EQ(mkdir(game.file("tmp.mus").c_str(), 0755), 0);
    game.writeScript("*define\ngame\n*start\nplay \"m.mid\"\nend\n");
    RunResult r = runKorvane(game.playArgs());
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // One search string covers both lines, so the second message must follow the first directly
    // and name the script's file, not the temporary one.
    EXPECT_NE(r.err.find("can't open temporaly MIDI file tmp.mus\ncan't play MIDI file m.mid\n"), std::string::npos)
        << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(game.file("tmp.mus")));
    // rfind with position 0 is a prefix test. The directory tmp.mus itself does not match because
    // it lacks the trailing dot; a leftover such as tmp.mus.abc would.
    for (const auto& entry : std::filesystem::directory_iterator(game.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("tmp.mus.", 0), std::string::npos) << entry.path();
}
