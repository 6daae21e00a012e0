/*
 * Implements the file-system helpers with POSIX calls and stdio: existence and permission tests
 * through stat, lstat and access, the XDG data and pictures folders from the environment and the
 * user-dirs.dirs file, whole-file reading and writing, and string helpers for "/"-separated paths.
 * UserPicturesFolder reads its file through ReadWholeFile and parses it with PicturesSetting.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace tavri::platform {

bool FileExists(const std::string& nativePath) {
    struct stat st {};
    return !nativePath.empty() && stat(nativePath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& nativePath) {
    struct stat st {};
    return !nativePath.empty() && stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsWritableLocation(const std::string& nativePath) {
    if (nativePath.empty()) {
        return false;
    }
    const std::string folder = NativeFolderOf(nativePath);
    struct stat st {};
    // lstat only asks whether an entry is there, even a dangling link; an existing one must then
    // pass access, which follows links, while a missing one needs only its folder.
    if (lstat(nativePath.c_str(), &st) == 0 && access(nativePath.c_str(), W_OK) != 0) {
        return false;
    }
    // A new name needs write and search permission on its folder; a bare name such as "notes.txt"
    // checks the current folder.
    return access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

std::string UserDataFolder() {
    const auto withSlash = [](const char* path) {
        std::string folder(path);
        if (folder.back() != '/') {
            folder.push_back('/');
        }
        return folder;
    };
    // Only an absolute path counts, as the base-directory rules say.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') {
        return withSlash(data);
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return withSlash(home).append(".local/share/");
    }
    return {};
}

namespace {

// The value of XDG_PICTURES_DIR in a user-dirs.dirs text: "$HOME/…" or an absolute path, in
// double quotes, with backslash escapes; anything else is not a setting.
std::string PicturesSetting(const std::string& text, const std::string& home) {
    std::string found;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        // Leading blanks are skipped, so an indented line still counts; any other text before the
        // key, such as "export", makes the line no setting.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            line.remove_prefix(1);
        }
        constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
        if (line.substr(0, kKey.size()) != kKey) {
            continue;
        }
        line.remove_prefix(kKey.size());
        if (line.size() < 2 || line.front() != '"') {
            continue;
        }
        // The value ends at the last double quote, text after it is ignored, and a line holding
        // only the opening quote is skipped.
        const size_t close = line.find_last_of('"');
        if (close == 0) {
            continue;
        }
        std::string value;
        for (size_t i = 1; i < close; ++i) {
            // A backslash is dropped and the character after it kept as it is; a backslash just
            // before the closing quote stays itself.
            if (line[i] == '\\' && i + 1 < close) {
                ++i;
            }
            value.push_back(line[i]);
        }
        constexpr std::string_view kHome = "$HOME";
        // Only "$HOME" alone or followed by "/" is replaced: with home "/home/me", "$HOME/Photos"
        // becomes "/home/me/Photos", while "$HOMEDIR/x" stays and, not starting with "/", is
        // ignored.
        if (value.compare(0, kHome.size(), kHome) == 0 &&
            (value.size() == kHome.size() || value[kHome.size()] == '/')) {
            value = home + value.substr(kHome.size());
        }
        // The last setting wins, as the shell that reads the file would have it.
        if (!value.empty() && value[0] == '/') {
            found = value;
        }
    }
    return found;
}

}  // namespace

std::string UserPicturesFolder() {
    const char* homeVariable = std::getenv("HOME");
    std::string home =
        homeVariable != nullptr && homeVariable[0] == '/' ? homeVariable : std::string();
    // Trailing slashes go so that the joins below give one slash: "/home/me/" becomes "/home/me";
    // a lone "/" is kept.
    while (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string dirsFile;
    if (config != nullptr && config[0] == '/') {
        dirsFile = std::string(config) + "/user-dirs.dirs";
    } else if (!home.empty()) {
        dirsFile = home + "/.config/user-dirs.dirs";
    }
    std::string folder;
    if (!dirsFile.empty()) {
        if (const auto bytes = ReadWholeFile(dirsFile)) {
            folder = PicturesSetting(std::string(bytes->begin(), bytes->end()), home);
        }
    }
    if (folder.empty()) {
        if (home.empty()) {
            return {};
        }
        folder = home + "/Pictures";
    }
    if (folder.back() != '/') {
        folder.push_back('/');
    }
    return folder;
}

std::string CurrentDirectory() {
    std::string buf(PATH_MAX, '\0');
    if (getcwd(buf.data(), buf.size()) == nullptr) {
        return ".";
    }
    buf.resize(std::char_traits<char>::length(buf.c_str()));
    return buf;
}

std::string MakeAbsolute(const std::string& path, const std::string& base) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    std::string folder = base.empty() ? CurrentDirectory() : base;
    // One "/" joins the two unless the folder already ends in one: "a/b" with base "/srv" gives
    // "/srv/a/b".
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder + path;
}

std::string ExecutablePath() {
    std::string buf(PATH_MAX, '\0');
    // readlink does not terminate the text, so its returned length sets the string's size; an
    // error or an empty result gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) {
        return {};
    }
    buf.resize(static_cast<size_t>(n));
    return buf;
}

std::vector<std::string> ListDirectory(const std::string& nativePath) {
    std::vector<std::string> names;
    DIR* dir = opendir(nativePath.empty() ? "." : nativePath.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") {
            names.push_back(std::move(name));
        }
    }
    closedir(dir);
    // std::string compares through char_traits<char>, which orders as unsigned bytes, so the order
    // does not depend on the locale.
    std::sort(names.begin(), names.end());
    return names;
}

bool CreateDirectories(const std::string& nativePath) {
    if (nativePath.empty() || DirectoryExists(nativePath)) {
        return true;
    }
    std::string trimmed = nativePath;
    // Trailing slashes are trimmed so that rfind finds the parent's separator: "a/b/c/" makes "a",
    // then "a/b", then "a/b/c".
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    size_t slash = trimmed.rfind('/');
    // slash > 0 stops the recursion at the root, so "/x" makes only "/x".
    if (slash != std::string::npos && slash > 0 && !CreateDirectories(trimmed.substr(0, slash))) {
        return false;
    }
    return mkdir(trimmed.c_str(), 0755) == 0 || DirectoryExists(trimmed);
}

bool WriteWholeFile(const std::string& nativePath, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(nativePath.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    // No bytes skips fwrite and leaves an empty file; fclose must succeed too, since buffered
    // bytes reach the file only then.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& nativePath) {
    if (!FileExists(nativePath)) {
        return std::nullopt;
    }
    FILE* f = std::fopen(nativePath.c_str(), "rb");
    if (f == nullptr) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    // Read in 64 KiB blocks on the stack; the loop ends at end of file or at an error, which
    // ferror tells apart afterwards.
    uint8_t block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        bytes.insert(bytes.end(), block, block + n);
    }
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) {
        return std::nullopt;
    }
    return bytes;
}

bool SetExecutable(const std::string& nativePath) {
    return chmod(nativePath.c_str(), 0755) == 0;
}

bool RemoveFile(const std::string& nativePath) {
    return unlink(nativePath.c_str()) == 0;
}

std::string NativeFolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NativeFileNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NativeChangeExt(const std::string& path, const std::string& ext) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot counts only inside the last component: "v1.2/readme" with ".txt" gives
    // "v1.2/readme.txt", and "a/b.tar.gz" gives "a/b.tar.txt".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path + ext;
    }
    return path.substr(0, dot) + ext;
}

}  // namespace tavri::platform
