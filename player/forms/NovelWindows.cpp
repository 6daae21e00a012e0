/*
 * Builds and wires every form of a running novel and routes the main window's requests to them.
 * TNovelWindows creates the application and state, then each form in dependency order, recording
 * its class name. TFormServices is the bridge through which the main window opens the menu, the
 * bookmarks, the history and the debug forms. The main window is handed to the application only
 * once all links exist, and teardown undoes that first, then frees the forms in reverse.
 */
#include "forms/NovelWindows.h"

#include <utility>

#include "base/Runtime.h"

namespace tavri {

void TFormServices::ShowSystemMenu() {
    menu_.Show();
}

void TFormServices::ShowTextHistory() {
    history_.ShowHistory();
}

void TFormServices::ShowCounterEditor() {
    if (counters_ != nullptr) {
        counters_->ShowModal();
    }
}

void TFormServices::ShowJumpForm() {
    if (jump_ != nullptr) {
        jump_->ShowModal();
    }
}

void TFormServices::ShowBookmarkScreen(const std::string& caption, bool markMode) {
    bookmarks_.ShowScreen(caption, markMode);
}

// The name is recorded only after the constructor returns, so a form whose constructor throws is
// absent from CreationOrder.
template <typename Form, typename... Args>
std::unique_ptr<Form> TNovelWindows::Create(const char* name, Args&&... args) {
    auto form = std::make_unique<Form>(std::forward<Args>(args)...);
    created_.emplace_back(name);
    return form;
}

TNovelWindows::TNovelWindows(TNovelSession& session, platform::IDisplay& display,
                             platform::IClock& clock, platform::IMessageBoxService& messages,
                             TMidiSetup midi)
    : application_(std::make_unique<ui::TApplication>(display, clock, messages)),
      state_(std::make_unique<TRunCommon>(session, messages)) {
    application_->Title = session.Header->NovelTitle.empty() ? std::string(kRuntimeCaption)
                                                             : session.Header->NovelTitle;
    // Order matters: later forms take references to main_ and yesNo_, so those two are built
    // first.
    main_ = Create<TMainForm>("TMainForm", *application_, *state_, midi);
    yesNo_ = Create<ui::TYesNoForm>("TYesNoForm", *application_);
    // The fades run on timer threads of their own, except where a test moves the clock.
    menu_ = Create<TMenuForm>("TMenuForm", *application_, *main_, *yesNo_,
                              clock.IsVirtual() ? TFadeDrive::Loop : TFadeDrive::Thread);
    bookmarks_ = Create<TBookmarkForm>("TBookmarkForm", *application_, *main_, *yesNo_);
    bookmarkMenu_ = Create<TBookmarkMenuForm>("TBookmarkMenuForm", *application_);
    about_ = Create<TAboutForm>("TAboutForm", *application_, *main_);
    if (session.DebugMode) {
        counters_ = Create<TDebugCounterForm>("TDebugCounterForm", *application_, *state_);
        jump_ = Create<TDebugJumpForm>("TDebugJumpForm", *application_, *main_);
    }
    history_ = Create<THistoryForm>("THistoryForm", *application_, *state_);
    bookmarks_->Connect(*bookmarkMenu_);
    menu_->Connect(*bookmarks_, *about_);
    // Built after every form it refers to. counters_ and jump_ are null outside debug mode, which
    // the Show methods above check.
    services_ = std::make_unique<TFormServices>(*menu_, *bookmarks_, *history_, counters_.get(),
                                                jump_.get());
    main_->Connect(*yesNo_, *services_);
    application_->SetMainWindow(main_.get());
}

// Detaching the main window first leaves the application no pointer to a dying form. The resets
// then run in reverse of creation, with services_ before the forms it references and application_
// last.
TNovelWindows::~TNovelWindows() {
    application_->SetMainWindow(nullptr);
    services_.reset();
    history_.reset();
    jump_.reset();
    counters_.reset();
    about_.reset();
    bookmarkMenu_.reset();
    bookmarks_.reset();
    menu_.reset();
    yesNo_.reset();
    main_.reset();
    state_.reset();
    application_.reset();
}

// Null restores the forms' own services_.
void TNovelWindows::ReplaceServices(IMainWindowServices* services) {
    main_->Connect(*yesNo_, services != nullptr ? *services : *services_);
}

void TNovelWindows::Show() {
    main_->FormShow();
}

int TNovelWindows::Run() {
    application_->Run();
    return main_->ExitStatus();
}

}  // namespace tavri
