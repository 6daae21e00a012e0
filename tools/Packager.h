#pragma once

// Packing a novel into a copy of the player, and reading such packages back.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "PackageFile2.h"
#include "ToolError.h"

namespace tavri::tool {

struct TPackOptions {
    std::string Folder;            // the novel's files; names become cp932 paths with "\"
    std::string OutputPath;        // the finished program
    std::string PlayerPath;        // the player to copy
    std::string ScenarioPath;      // optional: a .qke or a source; otherwise Folder's autorun.qke
    std::optional<uint32_t> Seed;  // the scramble seed; random when not given
    // Packing is refused when no QKSound.qkx would travel with the novel (it would play without
    // its Ogg and WAV sound), unless this says the novel is meant to be without one.
    bool WithoutSoundEngine = false;
    TNotice Notice = {};  // optional
};

struct TPackReport {
    std::vector<TPackageEntry> Entries;
    int64_t ArchiveStart = 0;
};

// Throws EToolError with a message fit for the user. The output is never one of the files read
// (the player, the scenario, the sound engine or a file of the folder), and it is replaced as a
// whole or not at all; a program that was there before keeps its permission bits.
TPackReport PackNovel(const TPackOptions& options);

struct TArchiveListing {
    int64_t ArchiveStart = 0;
    int64_t DataBase = 0;
    int64_t FileSize = 0;
    std::vector<TPackageEntry> Entries;
    bool Readable(const TPackageEntry& e) const {
        return e.Offset >= 0 && e.Size >= 0 && DataBase + e.Offset + e.Size <= FileSize;
    }
};

// A packaged program, or a bare archive file. Throws EToolError when neither.
TArchiveListing ListArchive(const std::string& path);

struct TUnpackOptions {
    bool Force = false;  // replace files that exist (never a symbolic link or the program)
};

struct TSkippedEntry {
    std::string Name;    // UTF-8
    std::string Reason;  // "its name would leave the folder", ...
};

struct TUnpackReport {
    std::vector<TSkippedEntry> Skipped;
    std::vector<std::string> Written;  // the files' paths, FOLDER as given
};

// A failure after some files were written: they are named, and each is complete.
class EUnpackError : public EToolError {
  public:
    EUnpackError(const std::string& message, std::vector<std::string> written)
        : EToolError(message), Written(std::move(written)) {}
    std::vector<std::string> Written;
};

// Writes every entry below `folder` (the scenario descrambled). Entries whose names would leave
// the folder, whose bytes lie outside the file, or that repeat a name already taken, are
// skipped and named. Nothing is written through a symbolic link or outside `folder`, over the
// program itself, or over an existing file unless `Force`. Every entry is checked before the
// first is written, so a refusal writes nothing; a later failure throws EUnpackError.
TUnpackReport UnpackNovel(const std::string& path, const std::string& folder,
                          const TUnpackOptions& options = {});
// UnpackNovel's skipped names.
std::vector<std::string> UnpackArchive(const std::string& path, const std::string& folder);

// "a\b.png" with double-byte characters stepped over, as UTF-8 path components.
std::vector<std::string> ArchiveNameComponents(const std::string& cp932Name);

}  // namespace tavri::tool
