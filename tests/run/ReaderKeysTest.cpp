// The keys and the wheel beside the original ones, on the headless display at virtual times:
// Ctrl held to skip, the choices by keyboard, the wheel at a click wait, and the window's scale.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/TestBitmaps.h"
#include "platform/TextEncoding.h"
#include "run/RunFixture.h"

namespace tavri::test {
namespace {

using platform::Cp932;
using Kind = platform::TInputEvent::Kind;

std::string Novel(int skipSetting, int numbering = 1) {
    char header[160];
    std::snprintf(header, sizeof header, "SkipSetting = %d\nChoiceNumbering = %d\n", skipSetting,
                  numbering);
    return std::string(R"(
[header]
NovelTitle = "Keys test"
StartItemName = "start"
TextSpeed = 10
DefaultTransitionName = "NONE"
FontSize = -27
)") + header +
           R"(
[item "start"]
LinkKind = auto
Link = "" -> "menu"
Text:
| one@
| two@
| three@
| four@
| five@
| six@

[item "menu"]
Link = "a" -> "a"
Link = disabled "x" -> "b"
Link = "c" -> "c"
Link = "b" -> "b"
Text:
| seven@

[item "a"]
LinkKind = ending
Text:
| a@

[item "b"]
LinkKind = ending
Text:
| b@

[item "c"]
LinkKind = ending
Text:
| c@
)";
}

void Send(RunFixture& f, Kind kind, int key, uint8_t shift = 0) {
    platform::TInputEvent event;
    event.kind = kind;
    event.key = key;
    event.shift = shift;
    f.display.Schedule(f.clock.Now(), event);
}

void Wheel(RunFixture& f, int notches, int x = 320, int y = 240) {
    platform::TInputEvent event;
    event.kind = Kind::MouseWheel;
    event.wheel = notches;
    event.x = x;
    event.y = y;
    f.display.Schedule(f.clock.Now(), event);
}

bool AtClickWait(RunFixture& f) {
    return f.RunUntil(
        [&] { return f.state->RunMode == RmClickWait && !f.main->IsTransitionActive(); }, 5000);
}

// Clicks through the waits of the first item, leaving the menu offered.
void ReachMenu(RunFixture& f) {
    for (int i = 0; i < 16 && f.main->OfferedChoiceCount() == 0; ++i) {
        if (f.state->RunMode == RmClickWait) {
            f.Click(320, 460);
        }
        f.RunFor(100);
    }
    ASSERT_EQ(f.main->OfferedChoiceCount(), 3);
}

std::string ItemName(RunFixture& f) {
    const CNovelItem* item = f.state->Items().ItemOrNull(f.state->CurrentItem);
    return item != nullptr ? item->Name : std::string();
}

// ----- Choices by keyboard -----

struct ChoiceCase {
    const char* name;
    int numbering;
    std::vector<int> keys;
    const char* chosen;  // the item read next, or "menu" when nothing was chosen
};

class KeyboardChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(KeyboardChoiceTest, ReachesOnlyValidRows) {
    const ChoiceCase& c = GetParam();
    RunFixture f(Novel(2, c.numbering));
    f.StartReading();
    ReachMenu(f);
    for (int key : c.keys) {
        f.Key(key);
        f.RunFor(30);
    }
    f.RunFor(100);
    EXPECT_EQ(ItemName(f), Cp932(c.chosen));
    if (std::string(c.chosen) == "menu") {
        EXPECT_EQ(f.state->RunMode, RmLinks);
    }
}

using platform::VkDown;
using platform::VkReturn;
using platform::VkSpace;
using platform::VkUp;

INSTANTIATE_TEST_SUITE_P(
    ReaderKeys, KeyboardChoiceTest,
    ::testing::Values(ChoiceCase{"DownPicksTheFirst", 1, {VkDown, VkReturn}, "a"},
                      // The disabled link is no row: the second row leads to "c".
                      ChoiceCase{"DownTwiceSkipsNothing", 1, {VkDown, VkDown, VkSpace}, "c"},
                      ChoiceCase{"UpStartsAtTheLast", 1, {VkUp, VkReturn}, "b"},
                      ChoiceCase{
                          "AroundAtTheEnd", 1, {VkDown, VkDown, VkDown, VkDown, VkReturn}, "a"},
                      ChoiceCase{"DigitPicksItsRow", 1, {'2'}, "c"},
                      ChoiceCase{"NumericPadDigit", 1, {0x63}, "b"},
                      ChoiceCase{"DigitPastTheRows", 1, {'4', '9'}, "menu"},
                      ChoiceCase{"DigitsNeedNumbering", 0, {'1', '2'}, "menu"},
                      ChoiceCase{"LettersWhenLettered", 2, {'B'}, "c"},
                      // As before: Enter and Space alone choose nothing.
                      ChoiceCase{"EnterAloneChoosesNothing", 1, {VkReturn, VkSpace}, "menu"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(ReaderKeys, TheKeysBandIsTheHoverBandAndThePointerTakesItBack) {
    RunFixture keys(Novel(2));
    keys.StartReading();
    ReachMenu(keys);
    keys.Key(VkDown);
    keys.Key(VkDown);
    keys.RunFor(50);
    ASSERT_EQ(keys.main->HighlightedChoice(), 1);

    RunFixture mouse(Novel(2));
    mouse.StartReading();
    ReachMenu(mouse);
    platform::TInputEvent move;
    move.kind = Kind::MouseMove;
    move.x = 300;
    move.y = 26 + 39 + 20;  // the middle of the second row
    mouse.display.Schedule(mouse.clock.Now(), move);
    mouse.RunFor(50);
    ASSERT_EQ(mouse.main->HighlightedChoice(), 1);
    EXPECT_TRUE(SameImage(keys.state->ScreenImage, mouse.state->ScreenImage));

    // Moving the pointer gives the band back to it; Enter then chooses nothing, a click does.
    move.y = 26 + 2 * 39 + 20;
    keys.display.Schedule(keys.clock.Now(), move);
    keys.RunFor(50);
    EXPECT_EQ(keys.main->HighlightedChoice(), 2);
    keys.Key(VkReturn);
    keys.RunFor(100);
    EXPECT_EQ(ItemName(keys), "menu");
    keys.Click(300, move.y);
    keys.RunFor(100);
    EXPECT_EQ(ItemName(keys), "b");
}

// ----- Ctrl held -----

TEST(ReaderKeys, CtrlHeldSkipsUntilReleasedWhereTheNovelAllowsIt) {
    for (int skipSetting : {0, 1, 2}) {
        SCOPED_TRACE(skipSetting);
        RunFixture f(Novel(skipSetting));
        f.StartReading();
        ASSERT_TRUE(AtClickWait(f));
        const TTextCursor first = f.state->TextCursor;
        Send(f, Kind::KeyDown, platform::VkControl, platform::SsCtrl);
        // A Ctrl on its way to another key skips nothing.
        f.RunFor(kHeldSkipDelayMs - 20);
        EXPECT_FALSE(f.main->IsSkipMode());
        EXPECT_EQ(f.state->TextCursor, first);
        if (skipSetting == 0) {
            f.RunFor(1000);
            EXPECT_FALSE(f.main->IsSkipMode());
            EXPECT_EQ(f.state->TextCursor, first);
            continue;
        }
        ASSERT_TRUE(f.RunUntil([&] { return f.main->IsHeldSkip(); }, 100));
        EXPECT_EQ(f.main->TimerInterval(), 1);
        // Through the click waits up to the menu, which it never answers, however long held.
        ASSERT_TRUE(f.RunUntil([&] { return f.main->OfferedChoiceCount() == 3; }, 2000));
        f.RunFor(1000);
        EXPECT_EQ(ItemName(f), "menu");
        EXPECT_EQ(f.state->RunMode, RmLinks);
        EXPECT_FALSE(f.main->IsSkipMode());
        Send(f, Kind::KeyUp, platform::VkControl);
        f.RunFor(40);
        EXPECT_FALSE(f.main->IsHeldSkip());
    }
}

TEST(ReaderKeys, ReleasingCtrlEndsTheSkipAtTheNextWait) {
    RunFixture f(Novel(2));
    f.StartReading();
    ASSERT_TRUE(AtClickWait(f));
    Send(f, Kind::KeyDown, platform::VkControl, platform::SsCtrl);
    // Released while a form has the keys: the release still reaches the reading.
    ASSERT_TRUE(f.RunUntil([&] { return f.main->IsHeldSkip(); }, 1000));
    f.RunFor(3);
    f.yesNo->Show();
    Send(f, Kind::KeyUp, platform::VkControl);
    f.RunFor(5);
    f.yesNo->Hide();
    EXPECT_FALSE(f.main->IsSkipMode());
    EXPECT_EQ(f.main->TimerInterval(), 10);
    ASSERT_TRUE(AtClickWait(f));
    const TTextCursor waiting = f.state->TextCursor;
    f.RunFor(500);
    EXPECT_EQ(f.state->TextCursor, waiting);

    // Losing the focus releases it too; Ctrl with another key is no skip at all.
    Send(f, Kind::KeyDown, platform::VkControl, platform::SsCtrl);
    ASSERT_TRUE(f.RunUntil([&] { return f.main->IsHeldSkip(); }, 1000));
    f.display.active = false;
    f.RunFor(5);
    EXPECT_FALSE(f.main->IsSkipMode());
    f.display.active = true;
    ASSERT_TRUE(AtClickWait(f));
    const TTextCursor before = f.state->TextCursor;
    Send(f, Kind::KeyDown, platform::VkControl, platform::SsCtrl);
    f.RunFor(100);
    Send(f, Kind::KeyDown, platform::VkOemMinus, platform::SsCtrl);
    f.RunFor(1000);
    EXPECT_FALSE(f.main->IsSkipMode());
    EXPECT_EQ(f.state->TextCursor, before);
}

// ----- The wheel -----

TEST(ReaderKeys, TheWheelAtAClickWait) {
    RunFixture f(Novel(2));
    f.StartReading();
    ASSERT_TRUE(AtClickWait(f));
    const TTextCursor first = f.state->TextCursor;
    Wheel(f, -1);  // towards the reader: on
    ASSERT_TRUE(f.RunUntil([&] { return f.state->TextCursor != first; }, 1000));
    ASSERT_TRUE(AtClickWait(f));
    bool opened = false;
    When(
        f, [&] { return f.app->Host().ModalForm() == &f.windows->History(); },
        [&] {
            opened = true;
            EXPECT_FALSE(f.main->IsTimerRunning());
            f.Key(platform::VkEscape);
        },
        2000);
    Wheel(f, 1);  // away: the history
    f.RunFor(300);
    EXPECT_TRUE(opened);
    EXPECT_EQ(f.state->RunMode, RmClickWait);

    // At the menu the wheel does nothing.
    ReachMenu(f);
    Wheel(f, -1);
    Wheel(f, 1);
    f.RunFor(200);
    EXPECT_EQ(f.state->RunMode, RmLinks);
    EXPECT_EQ(f.app->Host().ModalForm(), nullptr);
}

// ----- The window's scale -----

TEST(ReaderKeys, CtrlPlusAndMinusStepTheWindowScale) {
    RunFixture f(Novel(2));
    f.display.largestWindowScale = 3;
    f.StartReading();
    ASSERT_FALSE(f.display.IsFullScreen());
    ASSERT_EQ(f.display.WindowScale(), 3);  // the largest that fits, at first
    const std::vector<std::pair<int, int>> steps{
        {platform::VkOemMinus, 2}, {platform::VkSubtract, 1}, {platform::VkOemMinus, 1},
        {platform::VkOemPlus, 2},  {platform::VkAdd, 3},      {platform::VkOemPlus, 3}};
    for (const auto& [key, scale] : steps) {
        Send(f, Kind::KeyDown, key, platform::SsCtrl);
        f.RunFor(20);
        EXPECT_EQ(f.display.WindowScale(), scale) << key;
    }
    // The keys without Ctrl are not the scale's; in full screen the scale waits.
    Send(f, Kind::KeyDown, platform::VkOemMinus);
    f.RunFor(20);
    EXPECT_EQ(f.display.WindowScale(), 3);
    f.Key(platform::VkF11);
    f.RunFor(20);
    ASSERT_TRUE(f.display.IsFullScreen());
    Send(f, Kind::KeyDown, platform::VkOemMinus, platform::SsCtrl);
    f.RunFor(20);
    EXPECT_EQ(f.display.WindowScale(), 3);
}

TEST(ReaderKeys, FullScreenIsSharpOnlyAtAWholeNumberFit) {
    struct Case {
        int width, height;
        bool sharp;
    };
    for (const Case& c : {Case{640, 480, true}, Case{1280, 960, true}, Case{1280, 1024, true},
                          Case{1920, 960, true}, Case{1920, 1080, false}, Case{1366, 768, false},
                          Case{800, 600, false}, Case{320, 240, false}, Case{0, 0, false}}) {
        EXPECT_EQ(platform::WholeNumberFit(c.width, c.height), c.sharp)
            << c.width << " x " << c.height;
    }
}

}  // namespace
}  // namespace tavri::test
