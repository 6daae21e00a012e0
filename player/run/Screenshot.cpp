// The picture saved as a PNG in the reader's pictures folder, named after the novel and the time.

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "graphics/PictureEncode.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/TextEncoding.h"
#include "run/RunMain.h"

namespace tavri {

namespace {

// The novel's title as a file name: what a file system or a file manager would trip over
// becomes "_", and a long title is cut at a character boundary.
std::string FileNameOfTitle(const std::string& cp932Title) {
    std::string utf8 = platform::Cp932ToUtf8(cp932Title);
    std::string name;
    for (const char c : utf8) {
        const unsigned char u = static_cast<unsigned char>(c);
        name.push_back(u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' ||
                               c == '"' || c == '<' || c == '>' || c == '|' || u == 0x7F
                           ? '_'
                           : c);
    }
    constexpr size_t kLongest = 100;
    if (name.size() > kLongest) {
        size_t cut = kLongest;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        name.resize(cut);
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) {
        name.pop_back();
    }
    while (!name.empty() && (name.front() == ' ' || name.front() == '.')) {
        name.erase(0, 1);
    }
    return name.empty() ? std::string("TavriNovelRun") : name;
}

bool Exists(const std::string& path) {
    return platform::FileExists(path) || platform::DirectoryExists(path);
}

}  // namespace

std::string TMainForm::SaveScreenshot() {
    const std::string pictures = platform::UserPicturesFolder();
    if (pictures.empty()) {
        platform::Report("screenshot not saved: no home folder is known (HOME is not set)");
        return {};
    }
    const std::string folder = pictures + "TavriNovelRun/";
    if (!platform::CreateDirectories(folder)) {
        platform::Report("screenshot not saved: cannot create " + folder + " (" +
                         std::strerror(errno) + ")");
        return {};
    }
    // What the reader sees: the forms over the picture, never the pointer.
    TImage shot;
    Application.Host().Composite(State.ScreenImage, shot);
    const std::vector<uint8_t> png = EncodePngRgb(shot);

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H.%M.%S", &local);
    const std::string base = folder + FileNameOfTitle(State.Header().NovelTitle) + " " + stamp;
    std::string path = base + ".png";
    // Two shots in one second keep both.
    for (int n = 2; Exists(path); ++n) {
        path = base + " (" + std::to_string(n) + ").png";
    }
    std::string error;
    if (!platform::ReplaceFileContents(path, png, &error)) {
        platform::Report("screenshot not saved to " + path + ": " + error);
        return {};
    }
    platform::Report("screenshot saved to " + path);
    return path;
}

}  // namespace tavri
