// Menus given settings and input no game should give: each still opens,
// answers its input and gives the game back, without unbounded work.
#include <gtest/gtest.h>

#include <vector>

#include "run/run_observer.h"
#include "tests/input/virtual_game.h"

namespace {

using namespace korvane_test;

// The number of buttons at the start of every wait.
class ButtonWatch : public RunObserver {
public:
    explicit ButtonWatch(VirtualGame& game) {
        game.configure = [this](KorvaneLabel& e) { engine = &e; };
        setRunObserver(this);
    }
    ~ButtonWatch() override { setRunObserver(nullptr); }
    void waitStarted(int mode, int) override {
        if (engine && (mode & BUTTON_WAIT)) counts.push_back(engine->buttonCount());
    }
    KorvaneLabel* engine = nullptr;
    std::vector<int> counts;
};

TEST(MenuBounds, SlotListsOfAnySavenumberOfferAtMostNinetyNineSlots) {
    const struct {
        const char* savenumber;
        int buttons;
    } cases[] = {
        {"2147483647", 99},  // the list's line count would overflow, two thousand million entries
        {"1000", 99},
        {"99", 99},
        {"10", 10},
        {"0", 0},
        {"-5", 0},
    };
    for (const auto& c : cases) {
        for (const char* list : {"save", "load"}) {
            VirtualGame game;
            ButtonWatch watch(game);
            game.clickAt(1000, SDL_BUTTON_RIGHT);  // leaves the list
            game.run(std::string("savenumber ") + c.savenumber + "\n",
                     std::string("systemcall ") + list + "\nmov %0,1\n");
            EXPECT_EQ(game.number(0), 1) << c.savenumber << " " << list;
            EXPECT_EQ(watch.counts, std::vector<int>{c.buttons}) << c.savenumber << " " << list;
        }
    }
}

}  // namespace
