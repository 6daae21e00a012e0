/*
 * Builds a standalone novel program by appending an archive of a folder's files, holding a
 * scrambled scenario, to a copy of the player, and it reads such archives back to list or unpack
 * them. PackNovel cuts any earlier archive off the player and checks and scrambles the scenario.
 * It then gathers the folder's files and the sound engine and refuses an output that is one of its
 * inputs. Only then does it write the player plus BuildPackage's archive, and it re-reads that
 * archive for its report. ListArchive finds the archive at the start of a bare file or through
 * LocateArchive, and ReadListing parses its directory. UnpackNovel gets its entries from
 * PlanUnpack, checks every placement before the first write, then writes in archive order with the
 * scenario descrambled.
 */
#include "Packager.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "ArchiveLocator.h"
#include "Crypt.h"
#include "ScenarioFile.h"
#include "ScenarioSource.h"
#include "Startup.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/NovelPath.h"
#include "platform/SafeOutput.h"
#include "platform/TextEncoding.h"

namespace tavri::tool {

namespace {

using platform::TMemoryStream;

// Turns a failed read into an EToolError that names the path, so callers can use the returned
// bytes without checking.
std::vector<uint8_t> ReadFileOrThrow(const std::string& path) {
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        throw EToolError("cannot read " + path);
    }
    return *std::move(bytes);
}

std::string FolderOrDot(const std::string& path) {
    std::string folder = platform::NativeFolderOf(path);
    return folder.empty() ? "." : folder;
}

// Compared upper-cased, so any casing of autorun.qke matches. Only a top-level name matches, since
// a nested one still carries its folder prefix.
bool IsScenarioEntry(const std::string& relative) {
    return platform::AnsiUpperCase(relative) == "AUTORUN.QKE";
}

// Relative paths of every regular file below folder, sorted; names starting with "." are
// left out (editor and system droppings).
void CollectFiles(const std::string& folder, const std::string& prefix,
                  std::vector<std::string>& out) {
    // Recurses with the prefix growing by "name/", so a file two folders down comes out as
    // "a/b/c.png".
    for (const std::string& name : platform::ListDirectory(folder + prefix)) {
        if (name.empty() || name[0] == '.') {
            continue;
        }
        std::string relative = prefix + name;
        // Anything that tests as neither a folder nor a file is left out.
        if (platform::DirectoryExists(folder + relative)) {
            CollectFiles(folder, relative + "/", out);
        } else if (platform::FileExists(folder + relative)) {
            out.push_back(relative);
        }
    }
}

// Converts a UTF-8 relative path to its archive form: cp932 bytes with "\" separators. Strict
// conversion makes a character cp932 lacks an error instead of a lossy name.
std::string ArchiveName(const std::string& relative) {
    auto cp932 = platform::Utf8ToCp932Strict(relative);
    if (!cp932) {
        throw EToolError("the file name " + relative + " has characters cp932 cannot hold");
    }
    // Replacing '/' byte by byte is sound because cp932 trail bytes never fall as low as '/'. The
    // backslash can be a trail byte, which is why ArchiveNameComponents steps over whole
    // characters.
    std::replace(cp932->begin(), cp932->end(), '/', '\\');
    // Checked after conversion, so the 255 counts cp932 bytes, not UTF-8 ones.
    if (cp932->size() > 255) {
        throw EToolError("the archive name of " + relative + " is longer than 255 bytes");
    }
    return *cp932;
}

// The scenario the package will carry, checked the way the player will load it; `path` is set
// to the file it was read from.
std::vector<uint8_t> ScenarioBytes(const TPackOptions& options, std::string& path) {
    path = options.ScenarioPath;
    if (path.empty()) {
        // When the file is absent, value_or("") folds that case into the empty check below.
        path = platform::ResolveNovelPath(options.Folder, "autorun.qke").value_or("");
        if (path.empty()) {
            throw EToolError("no scenario: " + options.Folder +
                             " has no autorun.qke and no --scenario was given");
        }
    }
    std::vector<uint8_t> bytes = ReadFileOrThrow(path);
    // Only a ".qke" suffix, in any case, is loaded as a compiled file. Any other file is compiled
    // from source here, and bytes is then replaced by the compiled form, so the package never
    // carries source text.
    bool compiled =
        path.size() >= 4 && platform::AnsiLowerCase(path.substr(path.size() - 4)) == ".qke";
    TScenarioFile file;
    if (compiled) {
        try {
            file = TScenarioFile::FromBytes(bytes);
        } catch (const EScenarioError& e) {
            throw EToolError(path + ": not a scenario file (" + e.what() + ")");
        }
    } else {
        TCompileChecks checks;
        checks.PlayableVersionOnly = true;
        checks.Warning = options.Notice;
        file = CompileSource(std::string(bytes.begin(), bytes.end()), path, checks);
        bytes = file.ToBytes();
    }
    // These checks run on both paths, so a .qke that loads but breaks the player's limits is
    // refused too.
    if (file.Header.Version != kScenarioVersion) {
        throw EToolError(path + ": version " + std::to_string(file.Header.Version) +
                         "; the player plays only version 8");
    }
    if (file.Items.empty() || file.Items.size() > kMaxItems) {
        throw EToolError(path + ": a playable scenario has 1 to 2048 items");
    }
    if (file.Counters.size() > kMaxCounters) {
        throw EToolError(path + ": a playable scenario has at most 256 counters");
    }
    return bytes;
}

// TReadPackageFile reports trouble through a message box service rather than by throwing. The
// recording service keeps those reports silent, and any record at all counts as a damaged header.
TArchiveListing ReadListing(platform::TStream& s, int64_t start) {
    platform::RecordingMessageBoxService quiet;
    TReadPackageFile reader(quiet);
    // Positioned at start before OpenStream reads the header.
    s.Seek(start, platform::SeekOrigin::Begin);
    reader.OpenStream(s);
    if (!quiet.records.empty()) {
        throw EToolError("the archive's header is damaged");
    }
    TArchiveListing listing;
    listing.ArchiveStart = start;
    listing.DataBase = reader.DataBase;
    // FileSize is the whole stream's size, not the archive's. Readable uses it to bound entries
    // measured from DataBase.
    listing.FileSize = s.Size();
    listing.Entries = reader.Entries;
    return listing;
}

}  // namespace

// Splits only at a '\' or '/' that is a whole single-byte character, because a double-byte cp932
// character may end in the backslash byte. A doubled separator yields an empty part between the
// two, and an empty name yields one empty part. PlanUnpack uses those empty parts to reject such
// names.
std::vector<std::string> ArchiveNameComponents(const std::string& cp932Name) {
    std::vector<std::string> parts;
    std::string current;
    for (size_t i = 0; i < cp932Name.size();) {
        size_t n = platform::CharLength(cp932Name, i);
        if (n == 1 && (cp932Name[i] == '\\' || cp932Name[i] == '/')) {
            parts.push_back(platform::Cp932ToUtf8(current));
            current.clear();
        } else {
            // Copies the n bytes of the whole character, so a trail byte is never read as a
            // separator.
            current.append(cp932Name, i, n);
        }
        i += n;
    }
    parts.push_back(platform::Cp932ToUtf8(current));
    return parts;
}

TPackReport PackNovel(const TPackOptions& options) {
    // Lets the steps below report without checking whether a sink was given.
    auto notice = [&](const std::string& line) {
        if (options.Notice) {
            options.Notice(line);
        }
    };
    std::string folder = options.Folder;
    if (!platform::DirectoryExists(folder)) {
        throw EToolError(folder + " is not a folder");
    }
    // With the trailing '/', folder + relative is a usable path.
    if (folder.back() != '/') {
        folder += '/';
    }
    std::vector<uint8_t> player = ReadFileOrThrow(options.PlayerPath);
    TMemoryStream playerStream(player);
    // Anything past imageEnd follows the program itself; a negative result means the bytes are not
    // a player.
    int64_t imageEnd = ImageEnd(playerStream);
    if (imageEnd < 0) {
        throw EToolError(options.PlayerPath + " is not a player executable");
    }
    // A player that already carries a novel is copied without it.
    if (static_cast<size_t>(imageEnd) < player.size()) {
        notice(options.PlayerPath + " already carries " +
               std::to_string(player.size() - static_cast<size_t>(imageEnd)) +
               " bytes after its program (an earlier novel's archive); " + options.OutputPath +
               " is made without them");
    }
    // Cutting the tail means that packing an already packed program does not stack two archives.
    player.resize(static_cast<size_t>(imageEnd));
    std::vector<TInputFile> inputs{{"the player", options.PlayerPath}};

    std::string scenarioPath;
    // A given seed makes the scrambled scenario reproducible; otherwise a fresh random_device
    // value is used.
    uint32_t seed = options.Seed ? *options.Seed : std::random_device{}();
    std::vector<uint8_t> scenario = Scramble(ScenarioBytes(options, scenarioPath), seed);
    inputs.push_back({"the scenario", scenarioPath});

    std::vector<std::string> files;
    CollectFiles(folder, "", files);
    // An earlier build of the output inside the folder is what gets replaced, not a file of
    // the novel.
    const std::optional<TFileId> outputId = FileIdOf(options.OutputPath);
    std::vector<std::string> packed;
    bool haveEngine = false;
    for (const std::string& relative : files) {
        const std::string path = folder + relative;
        // The output is matched by file identity and confirmed with SameEntry rather than by
        // comparing path strings. A previous build inside the folder is skipped however its path
        // is spelled.
        if (IsScenarioEntry(relative) ||
            (outputId && FileIdOf(path) == outputId && SameEntry(path, options.OutputPath))) {
            continue;
        }
        // A QKSound.qkx in the folder, in any case, travels as a normal entry, so the one beside
        // the player is then not added.
        haveEngine |= platform::AnsiUpperCase(relative) == "QKSOUND.QKX";
        packed.push_back(relative);
        inputs.push_back({"the novel's file", path});
    }
    std::string engine = platform::NativeFolderOf(options.PlayerPath) + "QKSound.qkx";
    bool engineBeside = !haveEngine && platform::FileExists(engine);
    if (engineBeside) {
        inputs.push_back({"the sound engine", engine});
    } else if (!haveEngine && !options.WithoutSoundEngine) {
        throw EToolError("the novel would carry no sound engine, so it would play without its " +
                         std::string("Ogg and WAV sound: neither ") + options.Folder +
                         " nor the player's folder (" + FolderOrDot(options.PlayerPath) +
                         ") holds QKSound.qkx; put one in either, or give --no-sound-engine "
                         "to pack the novel without it");
    }
    // Each input gathered above is checked against the output before the folder's files are read
    // into entries or anything is written.
    RefuseOutputOverInputs(options.OutputPath, inputs);

    std::vector<TPackageWriterEntry> entries;
    // The scrambled scenario is always the first entry, under kScenarioEntryName, whatever its
    // source file was called.
    entries.push_back({kScenarioEntryName, std::move(scenario)});
    for (const std::string& relative : packed) {
        // ArchiveName can still throw for a bad name here, and it does so before anything is
        // written.
        entries.push_back({ArchiveName(relative), ReadFileOrThrow(folder + relative)});
    }
    if (engineBeside) {
        entries.push_back({"QKSound.qkx", ReadFileOrThrow(engine)});
    }

    std::vector<uint8_t> archive;
    try {
        // Rewraps BuildPackage's invalid_argument so callers only ever see EToolError.
        archive = BuildPackage(entries);
    } catch (const std::invalid_argument& e) {
        throw EToolError(e.what());
    }
    TPackReport report;
    // The cut player's length, which is where the archive begins in the output.
    report.ArchiveStart = imageEnd;
    player.insert(player.end(), archive.begin(), archive.end());
    TOutputMode mode;
    // 0755 applies when the output file is new.
    mode.NewFile = 0755;
    mode.Program = true;
    WriteOutputFile(options.OutputPath, player, mode);
    // The report's entries come from re-parsing the built archive in memory from offset 0, so they
    // show what a reader sees.
    TMemoryStream check(std::move(archive));
    report.Entries = ReadListing(check, 0).Entries;
    return report;
}

TArchiveListing ListArchive(const std::string& path) {
    std::unique_ptr<platform::TStream> s;
    try {
        s = platform::OpenFileStream(path, platform::FileMode::Read);
    } catch (const platform::EStreamError& e) {
        throw EToolError(e.what());
    }
    // A bare archive starts with the package magic. A short read or any other bytes hand the
    // search to LocateArchive, which returns a negative value when it finds nothing.
    uint8_t head[kPackageMagicSize] = {};
    int64_t start = -1;
    if (s->Read(head, sizeof head) == sizeof head &&
        std::equal(head, head + kPackageMagicSize, kPackageMagic)) {
        start = 0;
    } else {
        start = LocateArchive(*s);
    }
    if (start < 0) {
        throw EToolError(path + " holds no novel archive");
    }
    return ReadListing(*s, start);
}

namespace {

// Entry points into the listing's Entries, so the listing must outlive the plan, as it does in
// UnpackNovel.
struct TPlannedEntry {
    const TPackageEntry* Entry;
    std::vector<std::string> Parts;  // folders, then the file's name
};

// For example, root "out" and parts {"bg","a.png"} give "out/bg/a.png".
std::string ShownPath(const std::string& root, const std::vector<std::string>& parts) {
    std::string shown = root;
    for (const std::string& part : parts) {
        shown += "/" + part;
    }
    return shown;
}

// The same join without a root, used as the key for duplicate names. "a\b" and "a/b" both give
// "a/b".
std::string JoinedPath(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        joined += (joined.empty() ? "" : "/") + part;
    }
    return joined;
}

// The entries to write, in archive order, and those left out with the reason.
std::vector<TPlannedEntry> PlanUnpack(const TArchiveListing& listing, TUnpackReport& report) {
    std::vector<TPlannedEntry> candidates;
    for (const TPackageEntry& e : listing.Entries) {
        std::vector<std::string> parts = ArchiveNameComponents(e.Name);
        // A name is unsafe if it is empty or if any part is empty, ".", ".." or holds ':' or NUL.
        // So "..\x", "\x" (empty first part), "a\\b" and "C:\x" are all skipped.
        bool safe =
            !e.Name.empty() && std::none_of(parts.begin(), parts.end(), [](const std::string& p) {
                return p.empty() || p == "." || p == ".." || p.find(':') != p.npos ||
                       p.find('\0') != p.npos;
            });
        if (!safe) {
            report.Skipped.push_back(
                {platform::Cp932ToUtf8(e.Name), "its name would leave the folder"});
        } else if (!listing.Readable(e)) {
            report.Skipped.push_back(
                {platform::Cp932ToUtf8(e.Name), "its bytes lie outside the file"});
        } else {
            candidates.push_back({&e, std::move(parts)});
        }
    }
    // Of two entries with one name the player reads the last, so that is the one written.
    std::map<std::string, size_t> last;
    // Later indices overwrite earlier ones. If entries 0 and 3 are both "a/b", then last["a/b"] is
    // 3 and entry 0 is skipped below.
    for (size_t i = 0; i < candidates.size(); ++i) {
        last[JoinedPath(candidates[i].Parts)] = i;
    }
    std::vector<TPlannedEntry> plan;
    // Names are compared byte for byte, so names that differ only in case count as different.
    std::set<std::string> files, folders;
    for (size_t i = 0; i < candidates.size(); ++i) {
        TPlannedEntry& c = candidates[i];
        const std::string name = platform::Cp932ToUtf8(c.Entry->Name);
        if (last[JoinedPath(c.Parts)] != i) {
            report.Skipped.push_back({name, "a later entry of the same name replaces it"});
            continue;
        }
        // A file where another entry needs a folder, or the other way round: the first keeps
        // the name.
        std::string joined;
        bool clash = false;
        // Every prefix is tested against files, so "a/b" is refused when "a" was planned as a
        // file. Only the full path is tested against folders, so a file "a" is refused after an
        // earlier "a/b" made "a" a folder.
        for (size_t k = 0; k < c.Parts.size(); ++k) {
            joined += (k == 0 ? "" : "/") + c.Parts[k];
            clash |=
                files.contains(joined) || (k + 1 == c.Parts.size() && folders.contains(joined));
        }
        if (clash) {
            report.Skipped.push_back(
                {name, "an earlier entry needs its name for a file or folder"});
            continue;
        }
        // Recorded only for planned entries, so a skipped entry never blocks a later one.
        files.insert(joined);
        std::string folder;
        // Every proper prefix becomes a folder: {"x","y","z.png"} adds "x" and "x/y".
        for (size_t k = 0; k + 1 < c.Parts.size(); ++k) {
            folder += (k == 0 ? "" : "/") + c.Parts[k];
            folders.insert(folder);
        }
        plan.push_back(std::move(c));
    }
    return plan;
}

// Walks down to the entry's folder, making the missing folders when `create`; null when (not
// creating) one is missing, so nothing below it exists yet. The result is `root` or `holder`.
const TDirectory* OpenEntryFolder(const TDirectory& root, const std::vector<std::string>& parts,
                                  bool create, std::optional<TDirectory>& holder) {
    const TDirectory* dir = &root;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        // holder is reassigned at each step, so a result other than root points into the caller's
        // holder. It is valid only while that optional lives unchanged.
        holder = dir->Child(parts[i], create);
        if (!holder) {
            return nullptr;
        }
        dir = &*holder;
    }
    return dir;
}

}  // namespace

TUnpackReport UnpackNovel(const std::string& path, const std::string& folder,
                          const TUnpackOptions& options) {
    if (folder.empty()) {
        throw EToolError("no folder to unpack into was named");
    }
    TArchiveListing listing = ListArchive(path);
    TUnpackReport report;
    std::vector<TPlannedEntry> plan = PlanUnpack(listing, report);

    std::string root = folder;
    // Trailing slashes are trimmed but one character is kept, so "/" stays "/" and "out//" becomes
    // "out".
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    TPlacement rules;
    rules.ReplaceExisting = options.Force;
    // Protects the program's own file identity so that no entry can overwrite the archive being
    // read.
    rules.Protected = FileIdOf(path);
    rules.ProtectedName = path + ", the program being unpacked";

    // Every refusal comes before the first write, so that a refused unpack changes nothing.
    try {
        // A folder that does not exist yet can hold nothing to clash with. A path that exists but
        // is not a folder is refused.
        if (platform::DirectoryExists(folder)) {
            TDirectory top = TDirectory::Open(folder, root);
            for (const TPlannedEntry& p : plan) {
                std::optional<TDirectory> holder;
                if (const TDirectory* dir = OpenEntryFolder(top, p.Parts, false, holder)) {
                    CheckPlacement(*dir, p.Parts.back(), rules);
                }
            }
        } else if (FileIdOf(folder)) {
            throw EToolError(folder + " is not a folder");
        }
    } catch (const EToolError& e) {
        throw EToolError(std::string(e.what()) + " (nothing was unpacked)");
    }

    auto s = platform::OpenFileStream(path, platform::FileMode::Read);
    try {
        if (!platform::CreateDirectories(root)) {
            throw EToolError("cannot make the folder " + root);
        }
        TDirectory top = TDirectory::Open(folder, root);
        for (const TPlannedEntry& p : plan) {
            const TPackageEntry& e = *p.Entry;
            // e.Size was bounded by Readable during planning, so the read stays inside the file.
            std::vector<uint8_t> bytes(static_cast<size_t>(e.Size));
            s->Seek(listing.DataBase + e.Offset, platform::SeekOrigin::Begin);
            s->ReadBuffer(bytes.data(), bytes.size());
            // The scenario entry is stored scrambled; Descramble returns the plain scenario bytes
            // that get written.
            if (IsScenarioEntry(e.Name)) {
                TMemoryStream scrambled(std::move(bytes));
                bytes = std::move(Descramble(scrambled)->Bytes());
            }
            std::optional<TDirectory> holder;
            // Missing folders are made now, as each entry needs them.
            WriteFileAt(*OpenEntryFolder(top, p.Parts, true, holder), p.Parts.back(), bytes, rules);
            report.Written.push_back(ShownPath(root, p.Parts));
        }
    } catch (const std::exception& e) {
        // If nothing was written, the original exception passes on unchanged. Once files exist,
        // EUnpackError lists them so the caller knows what is on disk.
        if (report.Written.empty()) {
            throw;
        }
        throw EUnpackError(e.what(), std::move(report.Written));
    }
    return report;
}

// Uses default options, so existing files are never replaced, and keeps only the skipped names.
std::vector<std::string> UnpackArchive(const std::string& path, const std::string& folder) {
    std::vector<std::string> names;
    for (const TSkippedEntry& skipped : UnpackNovel(path, folder).Skipped) {
        names.push_back(skipped.Name);
    }
    return names;
}

}  // namespace tavri::tool
