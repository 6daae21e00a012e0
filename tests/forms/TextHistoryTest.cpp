// The text history on the headless display: what it keeps of a long reading, how it scrolls,
// each way of closing it, and that the reading waits where it was meanwhile.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "run/RunFixture.h"

namespace tavri::test {
namespace {

using platform::Cp932;
using Kind = platform::TInputEvent::Kind;

constexpr int kPages = 250;

// Page n reads "page n", in another colour from page 3 on; a few pages more than are read.
std::string LongNovel() {
    std::string source = R"(
[header]
NovelTitle = "History test"
StartItemName = "start"
TextSpeed = 10
DefaultTransitionName = "NONE"
SkipSetting = 2

[item "start"]
LinkKind = ending
Text:
)";
    for (int page = 1; page <= kPages + 20; ++page) {
        if (page == 3) {
            source += "| .FONTCOLOR 255 0 0\n";
        }
        source += "| page " + std::to_string(page) + "@\n| .NEXTPAGE\n";
    }
    return source;
}

struct HistoryFixture {
    HistoryFixture() : f(LongNovel()) {
        f.StartReading();
        CancelStrandedModals(f, 60000, alive);
    }
    ~HistoryFixture() { *alive = false; }
    THistoryForm& history() { return f.windows->History(); }
    bool AtClickWait() {
        return f.RunUntil(
            [&] { return f.state->RunMode == RmClickWait && !f.main->IsTransitionActive(); }, 5000);
    }
    // The number of the page the reading waits on.
    int WaitingPage() {
        const auto& pages = f.state->History.Pages();
        if (pages.empty() || pages.back().Lines.empty()) {
            return 0;
        }
        const std::string& text = pages.back().Lines[0].Spans[0].Text;
        return text.rfind("page ", 0) == 0 ? std::atoi(text.c_str() + 5) : 0;
    }
    // Held Ctrl reads on to page `page` at least; released, the reading stops at the next wait,
    // whose page number is given.
    int SkipTo(int page) {
        platform::TInputEvent ctrl;
        ctrl.kind = Kind::KeyDown;
        ctrl.key = platform::VkControl;
        ctrl.shift = platform::SsCtrl;
        f.display.Schedule(f.clock.Now(), ctrl);
        EXPECT_TRUE(f.RunUntil([&] { return WaitingPage() >= page; }, 600000));
        ctrl.kind = Kind::KeyUp;
        f.display.Schedule(f.clock.Now(), ctrl);
        EXPECT_TRUE(AtClickWait());
        EXPECT_FALSE(f.main->IsSkipMode());
        return WaitingPage();
    }
    // Opens the history by `open`, runs `inside` with it on top, then closes it with `close`.
    void WithHistory(const std::function<void()>& open, const std::function<void()>& inside,
                     const std::function<void()>& close) {
        bool reached = false;
        When(
            f, [&] { return f.app->Host().ModalForm() == &history(); },
            [&] {
                reached = true;
                inside();
                close();
            },
            5000, alive);
        open();
        f.RunFor(300);
        EXPECT_TRUE(reached);
        EXPECT_NE(f.app->Host().ModalForm(), &history());
    }
    void Event(Kind kind, int key = 0, int wheel = 0,
               platform::MouseButton button = platform::MouseButton::Left) {
        platform::TInputEvent event;
        event.kind = kind;
        event.key = key;
        event.wheel = wheel;
        event.button = button;
        event.x = 320;
        event.y = 240;
        f.display.Schedule(f.clock.Now(), event);
        if (kind == Kind::MouseDown) {
            event.kind = Kind::MouseUp;
            f.display.Schedule(f.clock.Now(), event);
        }
    }
    // Delivers one event inside the modal loop.
    void Deliver(Kind kind, int key = 0, int wheel = 0) {
        Event(kind, key, wheel);
        f.app->HandleMessage();
    }

    RunFixture f;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

TEST(TextHistory, KeepsTheLast200PagesInOrderAndScrolls) {
    HistoryFixture h;
    const int newest = h.SkipTo(kPages);
    ASSERT_GE(newest, kPages);
    const TTextCursor waiting = h.f.state->TextCursor;
    const uint32_t pageNumber = uint32_t(h.f.state->PageNumber);

    h.WithHistory([&] { h.Event(Kind::KeyDown, platform::VkPrior); },
                  [&] {
                      THistoryForm& form = h.history();
                      // 200 one-line pages, a blank row between each two.
                      ASSERT_EQ(form.RowCount(), 2u * 200 - 1);
                      for (size_t k = 0; k < 200; ++k) {
                          EXPECT_EQ(form.RowText(2 * k),
                                    Cp932("page " + std::to_string(newest - 199 + int(k))));
                          if (k > 0) {
                              EXPECT_EQ(form.RowText(2 * k - 1), "");
                          }
                      }
                      // Newest at the bottom; the arrows, the pages and the wheel move it.
                      const size_t last = form.LastTopRow();
                      ASSERT_GT(last, form.VisibleRows());
                      EXPECT_EQ(form.TopRow(), last);
                      h.Deliver(Kind::KeyDown, platform::VkUp);
                      EXPECT_EQ(form.TopRow(), last - 1);
                      h.Deliver(Kind::KeyDown, platform::VkPrior);
                      EXPECT_EQ(form.TopRow(), last - 1 - form.VisibleRows());
                      h.Deliver(Kind::MouseWheel, 0, 2);
                      EXPECT_EQ(form.TopRow(), last - 1 - form.VisibleRows() - 6);
                      h.Deliver(Kind::KeyDown, platform::VkHome);
                      EXPECT_EQ(form.TopRow(), 0u);
                      h.Deliver(Kind::KeyDown, platform::VkUp);
                      h.Deliver(Kind::MouseWheel, 0, 1);
                      EXPECT_EQ(form.TopRow(), 0u);
                      h.Deliver(Kind::MouseWheel, 0, -1);
                      EXPECT_EQ(form.TopRow(), 3u);
                      h.Deliver(Kind::KeyDown, platform::VkNext);
                      EXPECT_EQ(form.TopRow(), 3u + form.VisibleRows());
                      h.Deliver(Kind::KeyDown, platform::VkEnd);
                      EXPECT_EQ(form.TopRow(), last);
                      h.Deliver(Kind::KeyDown, platform::VkDown);
                      EXPECT_EQ(form.TopRow(), last);
                      // The text is drawn over the dimmed picture (whose own text is dark): the
                      // red pages' ink shows at full strength.
                      const TImage& surface = form.Surface();
                      bool red = false;
                      for (int y = 24; y < 456 && !red; ++y) {
                          for (int x = 26; x < 200 && !red; ++x) {
                              const TColor c = surface.Pixel(x, y);
                              red = RedOf(c) > 200 && GreenOf(c) < 60;
                          }
                      }
                      EXPECT_TRUE(red);
                  },
                  [&] { h.Event(Kind::KeyDown, platform::VkEscape); });
    // The reading waits where it was.
    EXPECT_EQ(h.f.state->RunMode, RmClickWait);
    EXPECT_EQ(h.f.state->TextCursor, waiting);
    EXPECT_EQ(uint32_t(h.f.state->PageNumber), pageNumber);
    EXPECT_TRUE(h.f.main->IsTimerRunning());
    h.f.RunFor(500);
    EXPECT_EQ(h.f.state->TextCursor, waiting);
    h.f.Click(320, 240);
    ASSERT_TRUE(h.f.RunUntil([&] { return h.f.state->TextCursor != waiting; }, 1000));
}

TEST(TextHistory, ClosesEveryWayAndTheReadingGoesOn) {
    HistoryFixture h;
    h.SkipTo(4);
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    const std::vector<Way> ways{
        {"Escape", [&] { h.Event(Kind::KeyDown, platform::VkEscape); }},
        {"Enter", [&] { h.Event(Kind::KeyDown, platform::VkReturn); }},
        {"a click", [&] { h.Event(Kind::MouseDown); }},
        {"a right click", [&] { h.Event(Kind::MouseDown, 0, 0, platform::MouseButton::Right); }},
        {"the wheel past the end", [&] { h.Event(Kind::MouseWheel, 0, -1); }},
    };
    const std::vector<std::function<void()>> opens{
        [&] { h.Event(Kind::KeyDown, platform::VkPrior); },
        [&] { h.Event(Kind::KeyDown, platform::VkUp); },
        [&] { h.Event(Kind::MouseWheel, 0, 1); },
    };
    size_t n = 0;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        const TTextCursor waiting = h.f.state->TextCursor;
        h.WithHistory(
            opens[n++ % opens.size()], [] {}, way.close);
        EXPECT_EQ(h.f.state->RunMode, RmClickWait);
        EXPECT_EQ(h.f.state->TextCursor, waiting);
        EXPECT_EQ(h.f.windows->Menu().Visible(), false);
        h.f.RunFor(200);
        EXPECT_EQ(h.f.state->TextCursor, waiting);
    }
    // No menu came with the right click, no click went through with the left.
    EXPECT_TRUE(h.f.messages.records.empty());
}

TEST(TextHistory, ABookmarkOrANewReadingStartsItAfresh) {
    HistoryFixture h;
    const int page = h.SkipTo(3);
    ASSERT_EQ(h.f.state->History.Pages().size(), size_t(page));
    const TReadingPosition position = h.f.main->TakeReadingPosition();
    ASSERT_TRUE(h.f.main->RestoreReadingPosition(position));
    EXPECT_TRUE(h.f.state->History.Empty());
    ASSERT_TRUE(h.AtClickWait());
    EXPECT_EQ(h.f.state->History.Pages().size(), 1u);
    h.f.main->StartNewReading();
    EXPECT_TRUE(h.f.state->History.Empty());
    // An empty history opens nothing.
    ASSERT_TRUE(h.AtClickWait());
    h.f.state->History.Clear();
    h.Event(Kind::KeyDown, platform::VkPrior);
    h.f.RunFor(100);
    EXPECT_EQ(h.f.app->Host().ModalForm(), nullptr);
}

}  // namespace
}  // namespace tavri::test
