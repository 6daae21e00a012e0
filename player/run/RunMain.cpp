/*
 * Builds the player's main window and drives the novel from its idle timer. The constructor wires
 * the timers, the fade effector and the MIDI drive, then FormCreate loads the built-in pictures,
 * the title, the sound engine and the MIDI device, and scans the display modes. The first tick
 * only picks full screen or a window; each later tick goes to a running transition, else a pending
 * wait, else one step of the current run mode. Presenting invalidates the whole picture and
 * reapplies the cursor rule, while input mostly records a pending click or opens modal forms under
 * a paused timer.
 */
#include "run/RunMain.h"

#include <algorithm>
#include <climits>

#include "assets/Assets.h"
#include "graphics/Picture.h"
#include "platform/TextEncoding.h"
#include "ui/Cursors.h"

namespace tavri {

using platform::Cp932;

namespace {

// Height of the debug strip; the panel sits on the canvas's bottom rows and both labels take this
// full height.
constexpr int kDebugPanelHeight = 13;

}  // namespace

TDebugPanel::TDebugPanel(ui::TApplication& application)
    : TForm(application), DebugLabel1(*this), DebugLabel2(*this) {
    CanActivate = false;
    ClientWidth = kCanvasWidth;
    ClientHeight = kDebugPanelHeight;
    Left = 0;
    // Anchored so the strip covers exactly the last kDebugPanelHeight rows of the canvas.
    Top = kCanvasHeight - kDebugPanelHeight;
    Color = RGB(192, 192, 192);
    for (ui::TLabel* label : {&DebugLabel1, &DebugLabel2}) {
        label->Font.Face = Cp932("ＭＳ Ｐゴシック");
        label->Font.Height = -12;
        label->Transparent = true;
        label->FontColor = 0;
    }
    // The labels lie side by side: the first spans x 2–438, the second x 440–638, with a 2-pixel
    // gap between them.
    DebugLabel1.SetBounds(2, 0, 436, kDebugPanelHeight);
    DebugLabel2.SetBounds(440, 0, 198, kDebugPanelHeight);
}

// Dib is declared before Effector in the class, so it is already constructed when the effector is
// given it; the MIDI drive's posted work runs later on the application loop through Post.
TMainForm::TMainForm(ui::TApplication& application, TRunCommon& state, TMidiSetup midi)
    : Application(application),
      State(state),
      Timer(application),
      DebugPanel(application),
      Effector(application.Clock(), Dib),
      MidiDrive(
          application.Clock(), midi.System,
          [&application](std::function<void()> work) { application.Post(std::move(work)); },
          midi.Mode),
      MidiTimer(application) {
    MidiTimer.SetInterval(TMidiDrive::Period);
    // Unlike the main Timer, which runs only while the application is active, MIDI keeps stepping
    // in the background.
    MidiTimer.ActiveOnlyWhenAppActive = false;
    // Only the Stepped mode needs this timer; in the other modes it stays disabled.
    MidiTimer.SetEnabled(midi.Mode == TMidiDriveMode::Stepped);
    MidiTimer.OnTimer = [this](int) { MidiDrive.Step(); };
    Caption = kRuntimeCaption;
    Timer.SetInterval(30);
    Timer.OnTimer = [this](int elapsed) { TimerTimer(elapsed); };
    // Runs last, once both timers are configured, because FormCreate and DXDrawInitialize read the
    // state set above.
    FormCreate();
}

TMainForm::~TMainForm() {
    FormDestroy();
}

void TMainForm::Connect(ui::TYesNoForm& yesNo, IMainWindowServices& services) {
    YesNoForm = &yesNo;
    Services = &services;
}

// ----- Creation -----

// The click marker and the logo are compiled into the program.
void TMainForm::LoadCarriedPictures() {
    // The marker is a BMP, and its decoded image alone is kept; the logo is a PNG, whose alpha
    // becomes a separate mask.
    const std::vector<uint8_t>& marker = assets::ClickMarkBmp();
    KeyWaitImages = DecodeBmp(marker.data(), marker.size()).Image;
    const std::vector<uint8_t>& logo = assets::LogoPng();
    TDecodedPicture decoded = DecodePng(logo.data(), logo.size());
    PowerdByImage = std::move(decoded.Image);
    PowerdByMask = std::move(decoded.AlphaMask);
}

void TMainForm::FormCreate() {
    LoadCarriedPictures();
    CNovelFileHeader& header = State.Header();
    // An empty title falls back to the runtime caption, so neither the window title nor the
    // application title is ever empty.
    if (header.NovelTitle.empty()) {
        header.NovelTitle = kRuntimeCaption;
    }
    Caption = header.NovelTitle;
    Application.Title = header.NovelTitle;
    Application.Display().SetTitle(Caption);

    Application.Display().SetFastForwardCursor(ui::FastForwardCursorImage());

    // The window stays hidden until the first tick chooses the display.
    ModesScanned = false;
    FirstTickDone = false;

    // The sound engine takes its audio device before the synthesiser does: on an output that
    // plays one device at a time (SDL's dummy and disk drivers) the engine, which carries the
    // music and effects files and says so when it cannot start, keeps its sound, and MIDI goes
    // quiet with one line on standard error. Where both fit, the order changes nothing.
    LoadSoundEngine();

    try {
        MidiDrive.OpenDevice(-1);
    } catch (const EmidioutputError& error) {
        // The window still opens; the novel reads on without music.
        Application.ShowException(error);
    }
    // The header stores these as bytes; any nonzero value turns the option on.
    MidiDrive.SkipLeadingSilence = header.SkipLeadingSilence != 0;
    MidiDrive.SendGMReset = header.SendGMReset != 0;
    MidiDrive.SendGSReset = header.SendGSReset != 0;

    SkipMode = false;
    // The effector draws straight into the shared State images, so a transition's output is the
    // screen itself.
    Effector.Target = &State.ScreenImage;
    Effector.OldImage = &State.PreviousFrameImage;
    Effector.NewImage = &State.NextFrameImage;

    DXDrawInitialize();
}

void TMainForm::FormShow() {
    State.ClickMarkImage = KeyWaitImages;
    // Only a picture that is actually present is converted to 24 bits.
    if (!State.ClickMarkImage.Empty()) {
        State.ClickMarkImage.SetPixelFormat(TPixelFormat::Pf24bit);
    }
    if (State.Session.DebugMode) {
        DebugPanel.DebugLabel1.SetCaption(
            Cp932("デバッグモード  [F5:カウンタ操作] [F6:ジャンプ] [F7:パニック停止] "
                  "[F8:フェードスキップ]"));
        // Cleared here; TimerTimer refills this label on every tick while debug mode is on.
        DebugPanel.DebugLabel2.SetCaption("");
        DebugPanel.Show();
    }
}

void TMainForm::DXDrawInitialize() {
    // Guarded so the scan runs at most once however often it is called.
    if (ModesScanned) {
        return;
    }
    ModesScanned = true;
    const bool only16 = State.Session.Only16BitModes || State.Header().Only16BitColor != 0;
    // Each matching mode overwrites the last, so when several qualify, the one listed last wins.
    for (const platform::TDisplayMode& mode : Application.Display().DisplayModes()) {
        if (mode.width == kCanvasWidth && mode.height == kCanvasHeight && mode.bitCount > 0 &&
            (!only16 || mode.bitCount <= 16)) {
            DisplayWidth = mode.width;
            DisplayHeight = mode.height;
            DisplayBitCount = mode.bitCount;
        }
    }
    // With no match DisplayBitCount stays 0 and this message appears; creation still goes on, and
    // the first tick's EnterFullScreen then fails its attempts.
    if (DisplayBitCount < 15) {
        Application.Messages().Show(
            Cp932("ビデオカードがハイカラーに対応していません。\r\n実行を中止します。"),
            Application.Title, platform::MsgIcon::Error, platform::MsgButtons::Ok);
    }
}

// ----- The timer -----

void TMainForm::TimerTimer(int elapsed) {
    // The first tick only chooses the display, as the header asks, and returns without advancing
    // the novel.
    if (!FirstTickDone) {
        FirstTickDone = true;
        if (State.Header().StartWindowed != 0) {
            EnterWindowMode();
        } else {
            EnterFullScreen();
        }
        return;
    }
    if (TransitionActive) {
        TransitionTick();
        return;
    }
    // Runs before the typing check so that a Ctrl hold starting this tick already types at 1 ms.
    ApplyHeldSkip();
    if (SkipMode && State.RunMode == RmTyping) {
        SetTimerInterval(1);
    }
    if (Waiting) {
        // Formed in 64 bits and saturated, so a long wait at a long interval cannot wrap.
        const int64_t interval = std::max(1, TimerInterval());
        // Example: WaitElapsed 100, elapsed 2, interval 30 gives 160; a sum past INT32_MAX is
        // clamped rather than wrapped.
        const int64_t total = int64_t(WaitElapsed) + int64_t(elapsed) * interval;
        WaitElapsed = int32_t(std::min<int64_t>(total, INT32_MAX));
        if (WaitElapsed >= WaitDuration) {
            Waiting = false;
        }
        // A wait uses up the whole tick: no run-mode step, and TickTotal does not grow.
        return;
    }
    switch (State.RunMode) {
        case RmTyping:
            TypeCharacters(elapsed);
            break;
        case RmLinks:
            FollowLinks();
            break;
        case RmClickWait:
            WaitForClick();
            break;
        case RmTitle:
            TitleTick();
            break;
        default:
            break;
    }
    // Grows by elapsed only on ticks that step the run mode; being uint32_t, it wraps on overflow.
    State.TickTotal += uint32_t(elapsed);
    if (State.Session.DebugMode) {
        // Example label: " 12. name", or just " 12" when CurrentItem names no item.
        std::string label = " " + std::to_string(State.CurrentItem);
        if (const CNovelItem* item = CurrentItemOrNull()) {
            label += ". " + item->Name;
        }
        DebugPanel.DebugLabel2.SetCaption(label);
    }
}

void TMainForm::Yield() {
    if (SkipMode) {
        // Only fast-forward yields; at normal speed the tick returns at once.
        Application.Clock().Sleep(0);
    }
}

const CNovelItem* TMainForm::CurrentItemOrNull() const {
    return State.Session.Items->ItemOrNull(State.CurrentItem);
}

// ----- Run modes -----

void TMainForm::SetRunMode(uint8_t mode) {
    platform::IDisplay& display = Application.Display();
    const auto hiddenOrDefault = [&] {
        display.SetCursor(display.IsFullScreen() ? platform::CursorKind::Hidden
                                                 : platform::CursorKind::Default);
    };
    const auto resetRenderer = [&] {
        const CNovelFileHeader& header = State.Header();
        TAntiAliasTextout& renderer = State.TextRenderer;
        renderer.Font = FontOf(State.Session.DefaultFont);
        // A header TextDecoration of 0 maps to renderer decoration 1; any other value maps to 2.
        renderer.Factor = 3;
        renderer.TextColor = header.DefaultTextColor;
        renderer.Decoration = header.TextDecoration == 0 ? 1 : 2;
        renderer.EdgeColor = header.DefaultEdgeColor;
    };
    switch (mode) {
        case RmTyping:
            State.RunMode = RmTyping;
            hiddenOrDefault();
            resetRenderer();
            break;
        case RmLinks: {
            State.RunMode = RmLinks;
            resetRenderer();
            const CNovelItem* item = CurrentItemOrNull();
            const uint8_t kind = item ? item->LinkKind : 255;
            // A menu is rebuilt from scratch: with ChoicesBuilt false, HighlightedChoice gives -1,
            // and an earlier pending click is dropped so it cannot pick a row.
            if (kind == LinkMenu) {
                ChoicesBuilt = false;
                HoverChoice = 65535;
                State.PendingClick.Pending = false;
                display.SetCursor(platform::CursorKind::Default);
                PresentPage();
                PresentScreen();
            }
            // Skipping always stops at a menu, and at any links when SkipSetting is 1, bringing
            // the timer back to its normal rate.
            if (kind == LinkMenu || State.Header().SkipSetting == 1) {
                SkipMode = false;
                SetTimerInterval(NormalTimerInterval);
            }
            break;
        }
        case RmClickWait:
            State.RunMode = RmClickWait;
            // A click made before the wait began is discarded, so the wait needs a fresh one.
            State.PendingClick.Pending = false;
            hiddenOrDefault();
            break;
        case RmTitle:
            hiddenOrDefault();
            State.RunMode = RmTitle;
            // Restarting at frame 0 also closes the click window until TitleFrame passes
            // kTitleClickFrame again.
            TitleFrame = 0;
            SkipMode = false;
            break;
        default:
            break;
    }
}

// ----- Presenting -----

void TMainForm::ApplyCursorRule() {
    platform::IDisplay& display = Application.Display();
    // Fast-forward's cursor wins; otherwise the cursor is hidden only in full-screen typing, and
    // any other case keeps whatever cursor is already set.
    if (SkipMode) {
        display.SetCursor(platform::CursorKind::FastForward);
    } else if (display.IsFullScreen() && State.RunMode == RmTyping) {
        display.SetCursor(platform::CursorKind::Hidden);
    }
}

void TMainForm::PresentScreen() {
    Application.Invalidate();
    ApplyCursorRule();
}

void TMainForm::PresentRect(TRect rect) {
    // The loop hands the whole picture over once per turn; a rectangle that lies wholly outside
    // the picture changes nothing there.
    rect.Left = std::max(rect.Left, 0);
    // Example: {-10, 5, 50, 20} becomes {0, 5, 50, 20} and invalidates; a Left at or beyond
    // kCanvasWidth leaves Left ≥ Right, so nothing is invalidated.
    rect.Top = std::max(rect.Top, 0);
    rect.Right = std::min(rect.Right, kCanvasWidth);
    rect.Bottom = std::min(rect.Bottom, kCanvasHeight);
    if (rect.Left < rect.Right && rect.Top < rect.Bottom) {
        Application.Invalidate();
    }
    ApplyCursorRule();
}

void TMainForm::PresentPage() {
    State.ScreenImage = State.NextFrameImage;
    State.History.EndPage();
    State.PenPosition = TPoint{State.TextArea.Left, State.TextArea.Top};
    State.PageNumber += 1;
    TPageSnapshot& snapshot = State.PageSnapshot;
    snapshot.SnapshotMidi = State.CurrentMidiName;
    // The sound name is kept only while the "sound" track still plays, so a finished effect is not
    // restored with a bookmark.
    snapshot.SnapshotSound =
        SoundEngine && SoundEngine->IsPlaying("sound") ? State.CurrentSoundName : std::string();
    snapshot.SnapshotBgm = State.CurrentBgmName;
    snapshot.SnapshotCursor = State.TextCursor;
    snapshot.SnapshotCounters = State.Counters();
}

void TMainForm::ResetPageState() {
    State.CurrentBackgroundName.clear();
    State.CurrentMidiName.clear();
    State.CurrentSoundName.clear();
    TPageSnapshot& snapshot = State.PageSnapshot;
    // Copied after the clears, so three names are snapshotted empty; the BGM name is not cleared
    // and keeps its current value.
    snapshot.SnapshotBackground = State.CurrentBackgroundName;
    snapshot.SnapshotMidi = State.CurrentMidiName;
    snapshot.SnapshotSound = State.CurrentSoundName;
    snapshot.SnapshotBgm = State.CurrentBgmName;
}

// ----- Display modes -----

void TMainForm::EnterFullScreen() {
    platform::IDisplay& display = Application.Display();
    display.SetCursor(State.RunMode == RmLinks ? platform::CursorKind::Default
                                               : platform::CursorKind::Hidden);
    auto attempt = [&] {
        // A mode below high colour is no usable mode: the switch fails.
        return DisplayBitCount >= 15 && display.EnterFullScreen(platform::TDisplayMode{
                                            DisplayWidth, DisplayHeight, DisplayBitCount});
    };
    bool ok = attempt();
    // Example: a 32-bit switch that fails is retried once at 16 bits; a mode at 16 bits or less
    // gets no retry.
    if (!ok && DisplayBitCount > 16) {
        DisplayBitCount = 16;
        ok = attempt();
    }
    if (!ok) {
        Application.Messages().Show(Cp932("画面モードを変更できません。\r\n実行を中止します。"),
                                    Application.Title, platform::MsgIcon::Error,
                                    platform::MsgButtons::Ok);
        // Marks the failed display switch for ExitStatus before closing.
        exitStatus_ = 1;
        Close();
        return;
    }
    Application.Invalidate();
}

void TMainForm::EnterWindowMode() {
    Application.Display().EnterWindowMode();
    Application.Display().SetCursor(platform::CursorKind::Default);
    Application.Invalidate();
}

// ----- Input -----

void TMainForm::MouseDown(ui::MouseButton button, uint8_t, int x, int y) {
    // Any click ends skipping; only the first click is kept until the run mode consumes it.
    SkipMode = false;
    TPendingClick& click = State.PendingClick;
    if (!click.Pending) {
        click = TPendingClick{true, x, y, uint8_t(button)};
    }
}

void TMainForm::MouseMove(uint8_t shift, int x, int y) {
    // Only real movement returns the highlight to the pointer; a same-position move event leaves
    // the keys' row alone.
    if (x != State.MousePosition.X || y != State.MousePosition.Y) {
        // The pointer takes the choices' highlight back from the keys.
        KeyHighlight = false;
    }
    State.MousePosition = TPoint{x, y};
    // A move without Ctrl in `shift` means Ctrl is no longer down.
    if ((shift & platform::SsCtrl) == 0) {
        HoldSkip(false);  // released while another window had the keys
    }
}

void TMainForm::KeyDown(int& key, uint8_t shift) {
    // The desktop's own keys for full screen; Alt+Enter is not the Enter that reads on.
    if (key == platform::VkF11 || (key == platform::VkReturn && (shift & platform::SsAlt) != 0)) {
        ToggleDisplayMode();
        return;
    }
    // The reader keys take precedence, so Ctrl combinations, F12 and the menu keys never reach the
    // switch below.
    if (ReaderKey(key, shift)) {
        return;
    }
    switch (key) {
        case platform::VkEscape: {
            // Before Connect there is no dialog, so Escape does nothing.
            if (YesNoForm == nullptr) {
                return;
            }
            YesNoForm->Caption = Cp932("本を閉じる");
            YesNoForm->MessageLabel.SetCaption(Cp932("終了してよろしいですか？"));
            TTimerPause pause(*this);
            if (YesNoForm->ShowModal() == ui::mrOk) {
                Close();
            }
            return;
        }
        case platform::VkSpace:
        case platform::VkReturn:
            // While a click is pending, Space and Enter add nothing; the key's click records
            // position 0,0 and button 0.
            if (State.PendingClick.Pending) {
                return;
            }
            State.PendingClick = TPendingClick{true, 0, 0, 0};
            // Above the text area, so that a choice menu takes the key for nothing.
            State.MousePosition = TPoint{4, 4};
            Application.Display().WarpPointer(4, 4);
            SkipMode = false;
            return;
        default:
            break;
    }
    // F5–F8 act only in debug mode.
    if (!State.Session.DebugMode) {
        return;
    }
    switch (key) {
        case platform::VkF5:
            // The counter editor opens only when there are counters to edit.
            if (State.Counters().Count > 0) {
                TTimerPause pause(*this);
                Services->ShowCounterEditor();
            }
            break;
        case platform::VkF6: {
            TTimerPause pause(*this);
            Services->ShowJumpForm();
            break;
        }
        case platform::VkF7:
            // A full stop: MIDI and both tracks end, the sprites are cleared, and the background
            // alone is presented as a new page.
            MidiDrive.Stop();
            FadeOutSoundTrack("sound");
            FadeOutSoundTrack("bgm");
            State.SpriteLayer.Clear();
            State.NextFrameImage = State.BackgroundImage;
            PresentPage();
            PresentScreen();
            break;
        case platform::VkF8:
            if (TransitionActive) {
                SkipTransition();
            }
            break;
        default:
            break;
    }
}

// ----- Closing -----

void TMainForm::Close() {
    // Closed makes FormClose run only once, while Terminate is requested on every call.
    if (!Closed) {
        FormClose();
    }
    Application.Terminate();
}

void TMainForm::FormClose() {
    Closed = true;
    MidiDrive.Stop();
    FadeOutSoundTrack("sound");
    FadeOutSoundTrack("bgm");
}

void TMainForm::FormDestroy() {
    // Both timers stop first so no tick or MIDI step runs during teardown; the engine is released
    // before its private copy is deleted, as DeleteSoundEngineFile requires.
    Timer.SetEnabled(false);
    MidiTimer.SetEnabled(false);
    MidiDrive.Shutdown();
    SoundEngine.reset();
    DeleteSoundEngineFile();
}

}  // namespace tavri
