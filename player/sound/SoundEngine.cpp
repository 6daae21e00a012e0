/*
 * Loads the QKSound library at run time and reaches it only through function pointers bound by
 * export name. The constructor works in a fixed order: load, bind and call the revision query,
 * compare with kQKSoundRevision, bind the remaining exports, then initialise for the window. Any
 * failure before initialisation goes through Unload, which nulls every pointer and releases the
 * library. loaded_ turns true only when initialisation returns nonzero, and each playback wrapper
 * checks it first, so an engine that failed anywhere turns those calls into nothing.
 * DescribeSoundEngine loads the library on its own, asks only for the revision and unloads it
 * again.
 */
#include "sound/SoundEngine.h"

#include <cstdio>
#include <string>

#include "platform/TextEncoding.h"

namespace tavri {

using platform::Cp932;

// Independent of any engine object: it never initialises the library and leaves nothing loaded
// when it returns.
std::string DescribeSoundEngine(const std::string& libraryPath) {
    std::string error;
    platform::LibraryHandle library = platform::LoadDynamicLibrary(libraryPath, &error);
    if (library == nullptr) {
        return "cannot be loaded: " + error;
    }
    using GetRevisionFn = int32_t (*)();
    const auto getRevision =
        reinterpret_cast<GetRevisionFn>(platform::FindLibraryExport(library, "QKSoundGetRevision"));
    std::string text = getRevision != nullptr
                           ? "revision " + std::to_string(getRevision())
                           : std::string("not a sound engine (no QKSoundGetRevision)");
    // The revision has already been read into `text`, so the library can go before the string is
    // returned.
    platform::UnloadDynamicLibrary(library);
    return text;
}

TQKSoundEngine::TQKSoundEngine(uint32_t window, const std::string& libraryPath,
                               platform::IMessageBoxService& messages)
    : messages_(messages), window_(window) {
    library_ = platform::LoadDynamicLibrary(libraryPath);
    // Nothing was loaded, so there is nothing to unload; loaded_ keeps its false default.
    if (library_ == nullptr) {
        messages_.Show(Cp932("QKSound をロードできません."), "Error", platform::MsgIcon::Error,
                       platform::MsgButtons::Ok);
        return;
    }
    // The revision is asked before anything else is bound: another revision may lay out its
    // exports differently.
    if (!GetExport("QKSoundGetRevision", getRevision_)) {
        Unload();
        return;
    }
    const int32_t revision = getRevision_();
    // For example, a library reporting 2 gets a box saying 1 was required and 2 was loaded, and is
    // then unloaded.
    if (revision != kQKSoundRevision) {
        // snprintf truncates a longer message to 255 bytes plus the terminator.
        char text[256];
        std::snprintf(text, sizeof text,
                      Cp932("対応していないサウンドエンジン(QKSound)がロードされました.\r\n"
                            "(要求リビジョン = %d, ロードされたDLLのリビジョン = %d)")
                          .c_str(),
                      int(kQKSoundRevision), int(revision));
        messages_.Show(text, "Error", platform::MsgIcon::Error, platform::MsgButtons::Ok);
        Unload();
        return;
    }
    if (!BindExports()) {
        Unload();
        return;
    }
    // When the device cannot open the library stays loaded, but nothing calls into it again.
    loaded_ = initialize_(window_) != 0;
}

TQKSoundEngine::~TQKSoundEngine() {
    // Finalize is called only after initialisation succeeded; Unload still releases a library that
    // stayed loaded when initialisation alone failed.
    if (loaded_) {
        finalize_();
        loaded_ = false;
    }
    Unload();
}

template <typename F>
bool TQKSoundEngine::GetExport(const char* name, F& slot) {
    slot = reinterpret_cast<F>(platform::FindLibraryExport(library_, name));
    if (slot == nullptr) {
        messages_.Show(Cp932("関数 ") + name + Cp932("() をインポートできません."),
                       Cp932("QKSound ロードエラー"), platform::MsgIcon::Error,
                       platform::MsgButtons::Ok);
        return false;
    }
    return true;
}

// In the library's own order; the first missing export is the one the user hears of.
bool TQKSoundEngine::BindExports() {
    return GetExport("QKSoundInitialize", initialize_) && GetExport("QKSoundFinalize", finalize_) &&
           GetExport("QKSoundPlay", play_) &&
           GetExport("QKSoundPlayFromFilePartition", playFromFilePartition_) &&
           GetExport("QKSoundSetLooping", setLooping_) &&
           GetExport("QKSoundSetVolume", setVolume_) && GetExport("QKSoundStop", stop_) &&
           GetExport("QKSoundFadeOut", fadeOut_) && GetExport("QKSoundIsPlaying", isPlaying_);
}

// The handle is cleared at once, so no later path can unload the library a second time.
void TQKSoundEngine::Unload() {
    loaded_ = false;
    platform::LibraryHandle library = library_;
    library_ = nullptr;
    getRevision_ = nullptr;
    initialize_ = nullptr;
    finalize_ = nullptr;
    play_ = nullptr;
    playFromFilePartition_ = nullptr;
    setLooping_ = nullptr;
    setVolume_ = nullptr;
    stop_ = nullptr;
    fadeOut_ = nullptr;
    isPlaying_ = nullptr;
    // After a failed load this is reached from the destructor with a null handle.
    platform::UnloadDynamicLibrary(library);
}

void TQKSoundEngine::Play(const std::string& track, const std::string& fileName, int32_t fadeInMs) {
    if (loaded_) {
        // The c_str pointers are valid only for the duration of this call.
        play_(track.c_str(), fileName.c_str(), fadeInMs);
    }
}

void TQKSoundEngine::PlayFromFilePartition(const std::string& track, const std::string& fileName,
                                           int32_t fadeInMs, int32_t offset, int32_t size) {
    if (loaded_) {
        playFromFilePartition_(track.c_str(), fileName.c_str(), fadeInMs, offset, size);
    }
}

void TQKSoundEngine::SetLooping(const std::string& track, int32_t loop) {
    if (loaded_) {
        setLooping_(track.c_str(), loop);
    }
}

void TQKSoundEngine::FadeOut(const std::string& track, int32_t ms) {
    if (loaded_) {
        fadeOut_(track.c_str(), ms);
    }
}

bool TQKSoundEngine::IsPlaying(const std::string& track) const {
    // The short circuit keeps the null isPlaying_ of an unloaded engine from being called.
    return loaded_ && isPlaying_(track.c_str()) != 0;
}

}  // namespace tavri
