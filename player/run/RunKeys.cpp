// The keys and the wheel today's readers expect beside the original ones: Ctrl held to skip,
// the choices by keyboard, the wheel at a click wait, the text history, the screenshot key and
// the window's scale. None of them changes what a click, Space, Enter or Escape does.

#include "run/RunMain.h"

namespace tavri {

namespace {

bool IsPlus(int key) {
    return key == platform::VkOemPlus || key == platform::VkAdd;
}

bool IsMinus(int key) {
    return key == platform::VkOemMinus || key == platform::VkSubtract;
}

// The row a digit (top row or numeric pad) or a letter names, or −1.
int RowOfKey(int key, uint8_t numbering) {
    constexpr int kPad1 = 0x61, kPad9 = 0x69;
    if (numbering == 1) {
        if (key >= '1' && key <= '9') {
            return key - '1';
        }
        if (key >= kPad1 && key <= kPad9) {
            return key - kPad1;
        }
    }
    if (numbering == 2 && key >= 'A' && key <= 'Z') {
        return key - 'A';
    }
    return -1;
}

}  // namespace

bool TMainForm::ReaderKey(int key, uint8_t shift) {
    if (key == platform::VkControl) {
        HoldSkip(true);
        return true;
    }
    if ((shift & platform::SsCtrl) != 0) {
        // Ctrl as a modifier of another key is no held skip.
        HoldSkip(false);
        if (IsPlus(key) || IsMinus(key)) {
            StepWindowScale(IsPlus(key) ? 1 : -1);
            return true;
        }
        return false;
    }
    if (key == platform::VkF12) {
        SaveScreenshot();
        return true;
    }
    if (ChoiceKey(key)) {
        return true;
    }
    if ((key == platform::VkPrior || key == platform::VkUp) && State.RunMode == RmClickWait) {
        OpenTextHistory();
        return true;
    }
    return false;
}

bool TMainForm::ChoiceKey(int key) {
    if (State.RunMode != RmLinks || !ChoicesBuilt || ChoiceCount <= 0) {
        return false;
    }
    switch (key) {
        case platform::VkUp:
        case platform::VkDown: {
            // From where the highlight is, the pointer's included; around at the ends.
            const int32_t current = KeyHighlight ? KeyRow : HighlightedChoice();
            const bool down = key == platform::VkDown;
            if (current < 0 || current >= ChoiceCount) {
                KeyRow = down ? 0 : ChoiceCount - 1;
            } else {
                KeyRow = (current + (down ? 1 : ChoiceCount - 1)) % ChoiceCount;
            }
            KeyHighlight = true;
            return true;
        }
        case platform::VkReturn:
        case platform::VkSpace:
            if (!KeyHighlight) {
                return false;  // as before: a click above the rows, which chooses nothing
            }
            KeyPick = true;
            return true;
        default:
            break;
    }
    const int row = RowOfKey(key, State.Header().ChoiceNumbering);
    if (row < 0) {
        return false;
    }
    if (row < ChoiceCount) {
        KeyRow = row;
        KeyHighlight = true;
        KeyPick = true;
    }
    // A number past the rows names no choice; it means nothing else either.
    return true;
}

void TMainForm::HoldSkip(bool held) {
    if (held) {
        // Key repeats say it is still down; the hold counts from the first press.
        if (!CtrlHeld) {
            CtrlHeld = true;
            CtrlDownAt = Application.Clock().Now();
        }
        return;
    }
    CtrlHeld = false;
    if (!HeldSkip) {
        return;
    }
    HeldSkip = false;
    if (SkipMode) {
        SkipMode = false;
        SetTimerInterval(NormalTimerInterval);
        Application.Display().SetCursor(IsFullScreen() && State.RunMode == RmTyping
                                            ? platform::CursorKind::Hidden
                                            : platform::CursorKind::Default);
    }
}

void TMainForm::ApplyHeldSkip() {
    // Only a Ctrl held on its own skips: on the way to Ctrl+Plus it must not pass a click wait.
    const bool heldLongEnough =
        CtrlHeld && Application.Clock().Now() - CtrlDownAt >= uint32_t(kHeldSkipDelayMs);
    if (!heldLongEnough || SkipMode || State.Header().SkipSetting == 0 ||
        (State.RunMode != RmTyping && State.RunMode != RmClickWait)) {
        // A skip that ended by itself (at a menu, at the end of an item) is no longer the key's.
        HeldSkip = HeldSkip && SkipMode;
        return;
    }
    SkipMode = true;
    HeldSkip = true;
    SetTimerInterval(1);
}

void TMainForm::KeyUp(int key, uint8_t) {
    if (key == platform::VkControl) {
        HoldSkip(false);
    }
}

void TMainForm::Activated(bool active) {
    if (!active) {
        // The release goes to whichever window has the keys then.
        HoldSkip(false);
    }
}

void TMainForm::MouseWheel(int notches, uint8_t shift, int x, int y) {
    if (State.RunMode != RmClickWait || TransitionActive || notches == 0) {
        return;
    }
    if (notches < 0) {
        MouseDown(ui::MouseButton::Left, shift, x, y);
    } else {
        OpenTextHistory();
    }
}

void TMainForm::OpenTextHistory() {
    if (State.RunMode != RmClickWait || State.History.Empty()) {
        return;
    }
    TTimerPause pause(*this);
    Services->ShowTextHistory();
}

void TMainForm::StepWindowScale(int step) {
    platform::IDisplay& display = Application.Display();
    if (display.IsFullScreen()) {
        return;
    }
    if (display.SetWindowScale(display.WindowScale() + step)) {
        Application.Invalidate();
    }
}

}  // namespace tavri
