/*
 * Plays the display against a VirtualClock for tests: frames are copied into a buffer, window and
 * cursor state is only recorded, and input comes from two queues. WaitEvent takes work handed over
 * by PostEvent first, under a mutex so other threads may post, and then the scripted queue, which
 * Schedule keeps sorted and Click and Key fill with press-release pairs. Waiting never sleeps; it
 * moves the clock to the next due event or by the whole timeout.
 */
#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "platform/Display.h"

namespace tavri::platform {

namespace {

// One row of the picture without padding: 640 pixels of 3 bytes, 1920 bytes.
constexpr size_t kRowBytes = static_cast<size_t>(kCanvasWidth) * 3;

// A scripted event with the virtual time at which it becomes due.
struct TScripted {
    uint32_t at = 0;
    TInputEvent event;
};

}  // namespace

struct HeadlessDisplay::Impl {
    explicit Impl(VirtualClock& c) : clock(c) {}

    VirtualClock& clock;
    std::deque<TScripted> scripted;  // ordered by due time, then by scheduling order
    bool fullScreen = false;
    bool shown = false;
    int windowScale = 0;  // 0 until chosen: the largest that fits
    CursorKind cursor = CursorKind::Default;

    std::mutex postedMutex;
    std::deque<std::function<void()>> posted;
};

HeadlessDisplay::HeadlessDisplay(VirtualClock& clock) : impl_(std::make_unique<Impl>(clock)) {}

HeadlessDisplay::~HeadlessDisplay() = default;

void HeadlessDisplay::SetTitle(std::string_view cp932) {
    title.assign(cp932);
}

std::vector<TDisplayMode> HeadlessDisplay::DisplayModes() {
    return modes;
}

bool HeadlessDisplay::EnterFullScreen(const TDisplayMode& mode) {
    fullScreenRequests.push_back(mode);
    // Each request is recorded, failed or not; with failFullScreen at 2 the next two calls return
    // false and leave the state alone, and the third succeeds.
    if (failFullScreen > 0) {
        --failFullScreen;
        return false;
    }
    impl_->fullScreen = true;
    impl_->shown = true;
    return true;
}

bool HeadlessDisplay::EnterWindowMode() {
    impl_->fullScreen = false;
    impl_->shown = true;
    return true;
}

int HeadlessDisplay::WindowScale() const {
    // Until SetWindowScale stores a choice, the scale follows largestWindowScale (at least 1), so
    // a test changing that field changes the current scale too.
    return impl_->windowScale > 0 ? impl_->windowScale : std::max(1, largestWindowScale);
}

int HeadlessDisplay::LargestWindowScale() {
    return std::max(1, largestWindowScale);
}

bool HeadlessDisplay::SetWindowScale(int factor) {
    // Example: with largestWindowScale 2 and no scale chosen, SetWindowScale(5) clamps to 2, which
    // is already the current scale, so it returns false and stores nothing; SetWindowScale(1) then
    // stores 1 and returns true.
    const int chosen = std::clamp(factor, 1, LargestWindowScale());
    if (chosen == WindowScale()) {
        return false;
    }
    impl_->windowScale = chosen;
    return true;
}

bool HeadlessDisplay::IsFullScreen() const {
    return impl_->fullScreen;
}

bool HeadlessDisplay::IsShown() const {
    return impl_->shown;
}

bool HeadlessDisplay::IsActive() const {
    return active;
}

void HeadlessDisplay::Present(const uint8_t* bgr, size_t stride) {
    // Only the first 1920 bytes of each row are copied, so `stride` may include padding but must
    // be at least that.
    frame.resize(kRowBytes * kCanvasHeight);
    for (int y = 0; y < kCanvasHeight; ++y) {
        std::memcpy(frame.data() + kRowBytes * y, bgr + stride * y, kRowBytes);
    }
    ++presentCount;
}

bool HeadlessDisplay::WaitEvent(TInputEvent& event, uint32_t timeoutMs) {
    {
        std::lock_guard<std::mutex> lock(impl_->postedMutex);
        // Posted work goes before any scripted event, whatever its due time, and does not move the
        // clock.
        if (!impl_->posted.empty()) {
            event = TInputEvent{};
            event.kind = TInputEvent::Kind::Posted;
            event.posted = std::move(impl_->posted.front());
            impl_->posted.pop_front();
            return true;
        }
    }
    VirtualClock& clock = impl_->clock;
    std::deque<TScripted>& scripted = impl_->scripted;
    uint32_t now = clock.Now();
    // Worked out in 64 bits so that a long timeout near the top of the range cannot wrap
    // below an event that is not due yet.
    uint64_t limit = static_cast<uint64_t>(now) + timeoutMs;
    // Nothing due within the timeout: with now 100, timeout 50 and the next event at 200, the
    // clock moves to 150 and the call returns false.
    if (scripted.empty() || scripted.front().at > limit) {
        clock.Advance(timeoutMs);
        return false;
    }
    // An overdue event is delivered without moving the clock back; one due inside the timeout sets
    // the clock to its time, e.g. due 120 from now 100 gives 120.
    if (scripted.front().at > now) {
        clock.Set(scripted.front().at);
    }
    event = std::move(scripted.front().event);
    scripted.pop_front();
    return true;
}

void HeadlessDisplay::PostEvent(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(impl_->postedMutex);
    impl_->posted.push_back(std::move(work));
}

void HeadlessDisplay::SetCursor(CursorKind kind) {
    impl_->cursor = kind;
}

CursorKind HeadlessDisplay::Cursor() const {
    return impl_->cursor;
}

void HeadlessDisplay::SetFastForwardCursor(const TCursorImage& image) {
    fastForwardCursor = image;
}

void HeadlessDisplay::WarpPointer(int x, int y) {
    pointerX = x;
    pointerY = y;
}

uint32_t HeadlessDisplay::WindowId() const {
    return 1;
}

void HeadlessDisplay::Schedule(uint32_t at, TInputEvent event) {
    std::deque<TScripted>& scripted = impl_->scripted;
    // upper_bound places the event after every one with the same due time, so events due together
    // come out in scheduling order.
    auto pos = std::upper_bound(scripted.begin(), scripted.end(), at,
                                [](uint32_t due, const TScripted& s) { return due < s.at; });
    scripted.insert(pos, TScripted{at, std::move(event)});
}

void HeadlessDisplay::Click(int x, int y, MouseButton button) {
    // The press carries the pressed button's state bit; the release carries none, as the button is
    // up by then.
    uint8_t held = button == MouseButton::Left    ? SsLeft
                   : button == MouseButton::Right ? SsRight
                                                  : SsMiddle;
    TInputEvent down;
    down.kind = TInputEvent::Kind::MouseDown;
    down.x = x;
    down.y = y;
    down.button = button;
    down.shift = held;
    TInputEvent up = down;
    up.kind = TInputEvent::Kind::MouseUp;
    up.shift = 0;
    uint32_t now = impl_->clock.Now();
    // Both are due now and queue behind every event already due by then; delivering them does not
    // move the clock.
    Schedule(now, std::move(down));
    Schedule(now, std::move(up));
}

void HeadlessDisplay::Key(int key) {
    TInputEvent down;
    down.kind = TInputEvent::Kind::KeyDown;
    down.key = key;
    TInputEvent up = down;
    up.kind = TInputEvent::Kind::KeyUp;
    uint32_t now = impl_->clock.Now();
    Schedule(now, std::move(down));
    Schedule(now, std::move(up));
}

size_t HeadlessDisplay::PendingScripted() const {
    return impl_->scripted.size();
}

}  // namespace tavri::platform
