#pragma once

// How the authoring tool writes: an author's file is never half replaced and never replaced by
// mistake.
// Every output goes to a temporary file beside it (".NAME.tmp-XXXXXX"), reaches the disk, and
// only then takes the old file's place by a rename, so a full disk, a crash or a refused write
// leaves the old file as it was and no partial file behind.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tavri::platform {

// A write refused or failed; what() is the whole message, naming the file.
class EOutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file as the system knows it: two names with the same id are one file, whatever their
// spelling ("./x" and "x") and whether they are hard links.
struct TFileId {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool operator==(const TFileId&) const = default;
};

// What `path` names, links followed; nullopt when nothing is there.
std::optional<TFileId> FileIdOf(const std::string& path);

// Whether the two paths are one directory entry: the same folder and the same last name (so a
// hard link elsewhere is not the entry, and "dir/./x" is).
bool SameEntry(const std::string& a, const std::string& b);

struct TInputFile {
    std::string Role;  // how the message names it: "the source", "the player", ...
    std::string Path;
};

// Throws EOutputError naming both paths when `output` is the same file as one of the inputs.
void RefuseOutputOverInputs(const std::string& output, const std::vector<TInputFile>& inputs);

struct TOutputMode {
    uint32_t NewFile = 0666;  // for a file that does not exist yet; the umask applies
    bool Program = false;     // keep it runnable: execute is added wherever read is allowed
};

// Replaces the file at `path` with `bytes` through a temporary beside it, keeping an existing
// file's permission bits (and owner, where allowed). A symbolic link at `path` is followed: the
// file it names is replaced and the link stays. A device or a pipe is written to directly, as
// there is no file to keep. Throws EOutputError.
void WriteOutputFile(const std::string& path, std::span<const uint8_t> bytes,
                     const TOutputMode& mode = {});

// An open folder that writes below it are made relative to, so that no name is looked up again
// through a link swapped in meanwhile.
class TDirectory {
  public:
    // `path` is followed as given (the caller named it); `shown` is how messages name it.
    static TDirectory Open(const std::string& path, const std::string& shown);
    TDirectory(TDirectory&& other) noexcept;
    TDirectory& operator=(TDirectory&& other) noexcept;
    TDirectory(const TDirectory&) = delete;
    TDirectory& operator=(const TDirectory&) = delete;
    ~TDirectory();

    // The folder `name` inside this one, made when missing and `create` is set; nullopt when
    // it is missing and not made. A symbolic link or a file in its place is an error.
    std::optional<TDirectory> Child(const std::string& name, bool create) const;

    int Fd() const { return fd_; }
    const std::string& Shown() const { return shown_; }
    std::string ShownChild(const std::string& name) const;

    // Takes `fd`, an open folder, as its own.
    TDirectory(int fd, std::string shown) : fd_(fd), shown_(std::move(shown)) {}

  private:
    int fd_ = -1;
    std::string shown_;
};

struct TPlacement {
    bool ReplaceExisting = false;
    TOutputMode Mode;
    // A file that must never be written over (the program being unpacked), and how messages
    // name it.
    std::optional<TFileId> Protected;
    std::string ProtectedName;
};

// Throws EOutputError when `name` inside `dir` could not be written under `rules`: a symbolic
// link (never followed, even when replacing), a folder or other non-file, the protected file,
// or an existing file that is not to be replaced. Returns whether a file is there.
bool CheckPlacement(const TDirectory& dir, const std::string& name, const TPlacement& rules);

// Writes `name` inside `dir` through a temporary beside it, under `rules`; an existing file's
// permission bits are kept. Throws EOutputError, leaving what was there and no temporary.
void WriteFileAt(const TDirectory& dir, const std::string& name, std::span<const uint8_t> bytes,
                 const TPlacement& rules);

}  // namespace tavri::platform
