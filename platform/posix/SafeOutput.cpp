/*
 * Writes files so that a reader finds either the old contents or the new ones: WriteFileAt checks
 * the entry with Inspect, fills a TTemporary beside it, gives it the old file's mode and owner,
 * syncs it, renames it into place with MoveIntoPlace and then syncs the folder. Names are looked
 * up relative to a TDirectory's open descriptor, and TTemporary removes its file on any exception
 * until Committed. WriteOutputFile turns a plain path into such a folder and name; FileIdOf and
 * SameEntry compare files by device and inode.
 */
#include "platform/SafeOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include "platform/FileSystem.h"

namespace tavri::platform {

namespace {

std::string SystemError(int error) {
    return std::strerror(error);
}

std::string FolderOrDot(const std::string& path) {
    std::string folder = platform::NativeFolderOf(path);
    return folder.empty() ? "." : folder;
}

// Loops because write may take only part of the bytes; EINTR is retried, and a write of zero
// bytes, which sets no errno, is reported as EIO.
void WriteAll(int fd, std::span<const uint8_t> bytes, const std::string& shown) {
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw EOutputError("cannot write " + shown + ": " + SystemError(n < 0 ? errno : EIO));
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
}

// The temporary a file is written to before it takes the old one's place. Unless Committed,
// it is closed and removed when it goes, so a failure at any step leaves nothing behind.
class TTemporary {
  public:
    TTemporary(const TDirectory& dir, const std::string& target, mode_t mode) : dir_(dir) {
        // The target's own name keeps the temporary recognisable; it is shortened so that the
        // whole still fits a file name.
        constexpr size_t kSuffix = sizeof(".tmp-XXXXXX") - 1;
        // With NAME_MAX 255 the target's name keeps at most 243 characters: one dot, 243, ".tmp-"
        // and 6 letters make 255.
        std::string stem = "." + target.substr(0, NAME_MAX - 1 - kSuffix) + ".tmp-";
        static const char kLetters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        static std::mt19937 random{std::random_device{}()};
        std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = stem;
            for (int i = 0; i < 6; ++i) {
                name += kLetters[pick(random)];
            }
            // O_EXCL fails on any existing name, a planted link included, which O_NOFOLLOW also
            // refuses; only EEXIST leads to another random name, up to 100 tries, and any other
            // error ends the loop.
            fd_ = openat(dir.Fd(), name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd_ >= 0) {
                name_ = std::move(name);
                return;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        throw EOutputError("cannot write " + dir.ShownChild(target) +
                           ": no temporary file can be made beside it (" + SystemError(errno) +
                           ")");
    }
    TTemporary(const TTemporary&) = delete;
    TTemporary& operator=(const TTemporary&) = delete;
    ~TTemporary() {
        // An unfinished temporary is closed and its name removed, so an exception at any step
        // before Committed leaves no file behind.
        if (fd_ >= 0) {
            close(fd_);
        }
        if (!name_.empty()) {
            unlinkat(dir_.Fd(), name_.c_str(), 0);
        }
    }

    int Fd() const { return fd_; }
    const std::string& Name() const { return name_; }

    // The bytes must be on the disk before the rename makes them the file: otherwise a crash
    // could leave an empty file where the old one was.
    void Finish(const std::string& shown) {
        if (fsync(fd_) != 0) {
            throw EOutputError("cannot write " + shown + ": " + SystemError(errno));
        }
        // fd_ is cleared before close so that the destructor never closes the descriptor again,
        // even when close fails; the name stays, so that case still removes the file.
        int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) {
            throw EOutputError("cannot write " + shown + ": " + SystemError(errno));
        }
    }
    // After the rename the name belongs to the real file, so the destructor must not unlink it.
    void Committed() { name_.clear(); }

  private:
    const TDirectory& dir_;
    int fd_ = -1;
    std::string name_;
};

// Puts the temporary in place of `name`; without `replace`, a file that appeared there
// meanwhile is kept and the write refused.
void MoveIntoPlace(const TDirectory& dir, TTemporary& temporary, const std::string& name,
                   bool replace) {
    const std::string shown = dir.ShownChild(name);
    const char* from = temporary.Name().c_str();
    // renameat replaces an existing target in one step, so readers see the old file or the new
    // one.
    if (replace) {
        if (renameat(dir.Fd(), from, dir.Fd(), name.c_str()) != 0) {
            throw EOutputError("cannot write " + shown + ": " + SystemError(errno));
        }
        temporary.Committed();
        return;
    }
    // RENAME_NOREPLACE fails with EEXIST when a file has appeared at the name since Inspect,
    // instead of overwriting it.
    if (renameat2(dir.Fd(), from, dir.Fd(), name.c_str(), RENAME_NOREPLACE) == 0) {
        temporary.Committed();
        return;
    }
    int error = errno;
    // File systems without the no-replace rename still refuse to link over an existing name.
    if (error == EINVAL || error == ENOSYS) {
        // linkat adds the target name only when it is free; Committed is not called, so the
        // destructor unlinks the temporary name and only the target name remains.
        if (linkat(dir.Fd(), from, dir.Fd(), name.c_str(), 0) == 0) {
            return;  // the temporary's own name goes with it
        }
        error = errno;
    }
    if (error == EEXIST) {
        throw EOutputError(shown + " already exists; it is replaced only with --force");
    }
    throw EOutputError("cannot write " + shown + ": " + SystemError(error));
}

}  // namespace

std::optional<TFileId> FileIdOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return TFileId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

bool SameEntry(const std::string& a, const std::string& b) {
    const std::string name = platform::NativeFileNameOf(a);
    // Last names are compared as spelled and folders by id: "x" and "./x" both use ".", so they
    // match, while "a/x" and "b/x" match only when a and b are one folder.
    if (name.empty() || name != platform::NativeFileNameOf(b)) {
        return false;
    }
    auto folder = FileIdOf(FolderOrDot(a));
    return folder && folder == FileIdOf(FolderOrDot(b));
}

void RefuseOutputOverInputs(const std::string& output, const std::vector<TInputFile>& inputs) {
    const std::optional<TFileId> out = FileIdOf(output);
    if (!out) {
        return;
    }
    for (const TInputFile& input : inputs) {
        if (FileIdOf(input.Path) == out) {
            throw EOutputError("refusing to write " + output + ": it is the same file as " +
                               input.Role + " " + input.Path + " (nothing was written)");
        }
    }
}

void WriteOutputFile(const std::string& path, std::span<const uint8_t> bytes,
                     const TOutputMode& mode) {
    if (path.empty()) {
        throw EOutputError("no output file was named");
    }
    std::string target = path;
    struct stat st {};
    // realpath resolves the whole chain of links to the final file; a dangling link makes it fail
    // and the write is refused.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = realpath(path.c_str(), nullptr);
        if (real == nullptr) {
            throw EOutputError("cannot write " + path + ": it is a symbolic link to " +
                               "nothing that can be written (" + SystemError(errno) + ")");
        }
        target = real;
        std::free(real);
    }
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            throw EOutputError("cannot write " + path + ": it is a folder");
        }
        // Devices, pipes and the like are opened without O_CREAT and written in place, since no
        // temporary could replace them; the descriptor is closed whether WriteAll throws or not.
        if (!S_ISREG(st.st_mode)) {
            int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                throw EOutputError("cannot write " + path + ": " + SystemError(errno));
            }
            try {
                WriteAll(fd, bytes, path);
            } catch (...) {
                close(fd);
                throw;
            }
            close(fd);
            return;
        }
    }
    const std::string name = platform::NativeFileNameOf(target);
    // A path ending in "/" leaves an empty name, and "." or ".." name folders, so none of them is
    // replaced.
    if (name.empty() || name == "." || name == "..") {
        throw EOutputError("cannot write " + path + ": it names a folder, not a file");
    }
    const std::string folder = platform::NativeFolderOf(target);
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw EOutputError("cannot write " + path + ": " + SystemError(errno));
    }
    // The shown folder drops its trailing "/" unless it is the root: "out/" shows as "out", which
    // ShownChild turns back into "out/x.bin".
    TDirectory dir(fd, folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder);
    TPlacement rules;
    rules.ReplaceExisting = true;
    rules.Mode = mode;
    WriteFileAt(dir, name, bytes, rules);
}

TDirectory TDirectory::Open(const std::string& path, const std::string& shown) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw EOutputError("cannot open the folder " + (shown.empty() ? path : shown) + ": " +
                           SystemError(errno));
    }
    return TDirectory(fd, shown);
}

TDirectory::TDirectory(TDirectory&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), shown_(std::move(other.shown_)) {}

TDirectory& TDirectory::operator=(TDirectory&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        shown_ = std::move(other.shown_);
    }
    return *this;
}

TDirectory::~TDirectory() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

std::string TDirectory::ShownChild(const std::string& name) const {
    // An empty shown name gives the bare name, and one already ending in "/" is not doubled: "/"
    // and "x" give "/x".
    return shown_.empty() || shown_.back() == '/' ? shown_ + name : shown_ + "/" + name;
}

std::optional<TDirectory> TDirectory::Child(const std::string& name, bool create) const {
    const std::string shown = ShownChild(name);
    // EEXIST is accepted because whatever is there already, folder, file or link, is told apart by
    // the open and the fstatat that follow.
    if (create && mkdirat(fd_, name.c_str(), 0777) != 0 && errno != EEXIST) {
        throw EOutputError("cannot make the folder " + shown + ": " + SystemError(errno));
    }
    // O_NOFOLLOW with O_DIRECTORY makes the open fail on a link or a file, so the folder opened is
    // the entry named here and not one reached through a link.
    int fd = openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        return TDirectory(fd, shown);
    }
    int error = errno;
    struct stat st {};
    if (fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        // Missing and not to be made gives nullopt; missing after mkdirat means it vanished
        // between the calls and falls through to the error with the open's saved errno.
        if (errno == ENOENT && !create) {
            return std::nullopt;
        }
    } else if (S_ISLNK(st.st_mode)) {
        throw EOutputError(shown + " is a symbolic link; nothing is written through one");
    } else if (!S_ISDIR(st.st_mode)) {
        throw EOutputError(shown + " is in the way: it should be a folder, but it is a file");
    }
    throw EOutputError("cannot open the folder " + shown + ": " + SystemError(error));
}

namespace {

// What is at `name` now, when `rules` allow writing there.
std::optional<struct stat> Inspect(const TDirectory& dir, const std::string& name,
                                   const TPlacement& rules) {
    const std::string shown = dir.ShownChild(name);
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW looks at the entry itself, so a link is reported as a link and never
    // followed.
    if (fstatat(dir.Fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw EOutputError("cannot write " + shown + ": " + SystemError(errno));
    }
    if (S_ISLNK(st.st_mode)) {
        throw EOutputError(shown + " is a symbolic link; nothing is written through one");
    }
    if (S_ISDIR(st.st_mode)) {
        throw EOutputError("cannot write " + shown + ": it is a folder");
    }
    if (!S_ISREG(st.st_mode)) {
        throw EOutputError("cannot write " + shown + ": it is not a regular file");
    }
    // This test comes before the ReplaceExisting one, so the protected file is refused even when
    // replacing is allowed; matching by device and inode also catches a hard link to it.
    if (rules.Protected && *rules.Protected == TFileId{uint64_t(st.st_dev), uint64_t(st.st_ino)}) {
        throw EOutputError("refusing to write " + shown + ": it is the same file as " +
                           rules.ProtectedName);
    }
    if (!rules.ReplaceExisting) {
        throw EOutputError(shown + " already exists; it is replaced only with --force");
    }
    return st;
}

}  // namespace

bool CheckPlacement(const TDirectory& dir, const std::string& name, const TPlacement& rules) {
    return Inspect(dir, name, rules).has_value();
}

void WriteFileAt(const TDirectory& dir, const std::string& name, std::span<const uint8_t> bytes,
                 const TPlacement& rules) {
    const std::string shown = dir.ShownChild(name);
    const std::optional<struct stat> old = Inspect(dir, name, rules);
    // A new file is made with its final mode under the umask; a replaced one is private until
    // it has the old file's bits.
    TTemporary temporary(dir, name, old ? 0600 : rules.Mode.NewFile);
    WriteAll(temporary.Fd(), bytes, shown);
    if (old) {
        // Only the 0777 bits are kept; with Program each read bit adds the execute bit two places
        // lower, so 0644 becomes 0755 and 0600 becomes 0700.
        mode_t mode = old->st_mode & 0777;
        if (rules.Mode.Program) {
            mode |= (mode & 0444) >> 2;
        }
        if ((old->st_uid != geteuid() || old->st_gid != getegid()) &&
            fchown(temporary.Fd(), old->st_uid, old->st_gid) != 0) {
            // Only a privileged writer may hand the file to its old owner; otherwise it stays
            // the writer's, as any file the writer makes would.
        }
        if (fchmod(temporary.Fd(), mode) != 0) {
            throw EOutputError("cannot write " + shown + ": " + SystemError(errno));
        }
    }
    // Any throw from here through MoveIntoPlace comes before Committed, so the temporary is
    // removed and the old file stays as it was.
    temporary.Finish(shown);
    // ReplaceExisting false means Inspect found nothing there, so the move must not overwrite a
    // file that has appeared since.
    MoveIntoPlace(dir, temporary, name, rules.ReplaceExisting);
    // The rename itself reaches the disk with the folder; where a file system cannot sync a
    // folder, the file is already complete either way.
    fsync(dir.Fd());
}

}  // namespace tavri::platform
