/*
 * Tests the settings object and two word lookups directly, without running a script. A
 * DefineSettings is changed by hand and reset, or given effects to search, while systemCallNumber
 * and transmodeValue turn script words into numbers and answer -1 for a word they do not know.
 */
#include "commands/define_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/game_fixture.h"

namespace {

TEST(DefineSettings, ResetRestoresEveryDefault) {
    DefineSettings s;
    s.nsa_variant = 2;
    s.nsa_directory = "d\\";
    s.default_speed[1] = 99;
    s.window_chip_sprite = 5;
    s.effect_list.push_back({5, 10, 500, ""});
    s.rmenu.push_back({"x", 1});
    s.rmenu_enabled = false;
    s.max_kaisou_page = 3;
    s.kidoku_skip = true;
    s.window_effect.kind = 10;
    // The argument feeds the underline default, which ends up one less: 317. The fields changed
    // above must all lose their values, the lists included.
    s.reset(318);

    EXPECT_EQ(s.nsa_variant, 0);
    EXPECT_FALSE(s.nsa_directory.has_value());
    EXPECT_EQ(s.default_speed[0], 40);
    EXPECT_EQ(s.default_speed[1], 20);
    EXPECT_EQ(s.default_speed[2], 10);
    EXPECT_EQ(s.underline_position, 317);
    EXPECT_EQ(s.shade_distance_x, 1);
    EXPECT_EQ(s.window_chip_sprite, -1);
    EXPECT_EQ(s.figure_z, 499);
    EXPECT_EQ(s.default_transparency, TRANSMODE_LEFTUP);
    EXPECT_TRUE(s.rmenu.empty());
    EXPECT_TRUE(s.rmenu_enabled);
    EXPECT_EQ(s.save_slot_count, 9);
    EXPECT_EQ(korvane_test::utf8(s.save_menu_text), "＜セーブ＞");
    EXPECT_EQ(korvane_test::utf8(s.load_menu_text), "＜ロード＞");
    EXPECT_EQ(korvane_test::utf8(s.save_slot_text), "しおり");
    EXPECT_EQ(s.menu_window.pitch_x, 26);
    EXPECT_EQ(s.menu_window.pitch_y, 28);
    EXPECT_EQ(s.menu_window.window_color, (RgbColor{204, 204, 204}));
    EXPECT_EQ(s.lookback_color, (RgbColor{255, 255, 0}));
    EXPECT_EQ(s.lookback_sprite_up, -1);
    EXPECT_EQ(s.max_kaisou_page, 17);
    EXPECT_EQ(s.menu_select_voices.size(), 7u);
    EXPECT_TRUE(s.effect_list.empty());
    EXPECT_EQ(s.window_effect.kind, 1);
    EXPECT_EQ(s.window_effect.duration, 0);
    EXPECT_EQ(s.effect_blank, 10);
    EXPECT_FALSE(s.kidoku_skip);
    EXPECT_NE(s.version_text.find('\n'), std::string::npos);
}

TEST(DefineSettings, FindEffectGivesTheFirstDefinition) {
    DefineSettings s;
    s.effect_list.push_back({7, 10, 100, ""});
    s.effect_list.push_back({7, 12, 200, ""});
    // An ASSERT, because the next line dereferences the result and findEffect gives null for an
    // unknown number, as it does for 8.
    ASSERT_NE(s.findEffect(7), nullptr);
    EXPECT_EQ(s.findEffect(7)->kind, 10);
    EXPECT_EQ(s.findEffect(8), nullptr);
}

TEST(SystemCallNumber, NamesAndTheUnknownMessage) {
    const struct {
        const char* name;
        int number;
    } known[] = {{"skip", 1},        {"reset", 2}, {"save", 3},     {"load", 4},   {"lookback", 5},
                 {"windowerase", 6}, {"rmenu", 7}, {"automode", 9}, {"end", 10}};
    for (const auto& k : known) EXPECT_EQ(systemCallNumber(k.name), k.number) << k.name;

    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    EXPECT_EQ(systemCallNumber("quit", out), -1);
    // The stream has to be closed before text and size are read, since only a flush or close
    // brings them up to date. The buffer then belongs to the caller, hence the free.
    fclose(out);
    EXPECT_EQ(std::string(text, size), "Unsupported system call quit\n");
    free(text);
}

TEST(Transmode, WordsAndTheirModes) {
    EXPECT_EQ(transmodeValue("leftup"), 2);
    EXPECT_EQ(transmodeValue("copy"), 3);
    EXPECT_EQ(transmodeValue("alpha"), 1);
    // The word for mode 7 is spelled with a double t; with one t it is unknown.
    EXPECT_EQ(transmodeValue("righttup"), 7);
    EXPECT_EQ(transmodeValue("rightup"), -1);
}

}  // namespace
