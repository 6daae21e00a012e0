// The authoring side's command-line tool: compile and decompile scenarios, pack a novel into a
// copy of the player, and list or unpack a packaged novel.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "Packager.h"
#include "ScenarioFile.h"
#include "ScenarioSource.h"
#include "platform/FileSystem.h"
#include "platform/SafeOutput.h"
#include "platform/TextEncoding.h"

namespace {

using namespace tavri;
using namespace tavri::tool;

const char kUsage[] =
    "usage:\n"
    "  tavri-tool compile SOURCE OUTPUT.qke\n"
    "  tavri-tool decompile INPUT.qke [OUTPUT]      (standard output without OUTPUT)\n"
    "  tavri-tool pack FOLDER OUTPUT [--player PATH] [--scenario FILE] [--seed N]\n"
    "                  [--no-sound-engine]\n"
    "  tavri-tool list PROGRAM\n"
    "  tavri-tool unpack PROGRAM FOLDER [--force]\n"
    "\n"
    "An output is written whole or not at all, and never over one of the command's inputs.\n"
    "pack refuses a novel without QKSound.qkx unless --no-sound-engine is given; unpack\n"
    "replaces existing files only with --force and never writes through a symbolic link.\n";

// Exit status 2 is reserved for wrong usage; failures that main catches return 1.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// Serves both as the compiler's warning callback and as the packer's notice callback, so both
// write one prefixed line each to standard error.
void Notice(const std::string& line) {
    std::fprintf(stderr, "tavri-tool: %s\n", line.c_str());
}

// A read failure becomes an EToolError, which main reports with exit status 1.
std::vector<uint8_t> ReadOrThrow(const std::string& path) {
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        throw EToolError("cannot read " + path);
    }
    return *std::move(bytes);
}

int Compile(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        return Usage();
    }
    RefuseOutputOverInputs(args[1], {{"the source", args[0]}});
    std::vector<uint8_t> source = ReadOrThrow(args[0]);
    TCompileChecks checks;
    checks.PlayableVersionOnly = true;
    checks.Warning = Notice;
    TScenarioFile file = CompileSource(std::string(source.begin(), source.end()), args[0], checks);
    WriteOutputFile(args[1], file.ToBytes());
    return 0;
}

int Decompile(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) {
        return Usage();
    }
    if (args.size() == 2) {
        RefuseOutputOverInputs(args[1], {{"the scenario", args[0]}});
    }
    TScenarioFile file;
    try {
        file = TScenarioFile::FromBytes(ReadOrThrow(args[0]));
    } catch (const EScenarioError& e) {
        throw EToolError(args[0] + ": not a scenario file (" + e.what() + ")");
    }
    std::string text = DecompileToSource(file);
    if (args.size() == 1) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    WriteOutputFile(args[1], std::vector<uint8_t>(text.begin(), text.end()));
    return 0;
}

// Options may come in any order among the two positional arguments; a valued option with nothing
// after it is a usage error.
int Pack(const std::vector<std::string>& args) {
    TPackOptions options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool valued = a == "--player" || a == "--scenario" || a == "--seed";
        if (valued && i + 1 >= args.size()) {
            return Usage();
        }
        if (a == "--player") {
            options.PlayerPath = args[++i];
        } else if (a == "--scenario") {
            options.ScenarioPath = args[++i];
        } else if (a == "--seed") {
            try {
                // Base 0 lets stoul take decimal, 0x hex or octal with a leading 0; a non-number
                // or a value too large for unsigned long throws and is reported as an EToolError.
                options.Seed = static_cast<uint32_t>(std::stoul(args[++i], nullptr, 0));
            } catch (const std::exception&) {
                throw EToolError("--seed takes a number");
            }
        } else if (a == "--no-sound-engine") {
            options.WithoutSoundEngine = true;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        return Usage();
    }
    options.Folder = positional[0];
    options.OutputPath = positional[1];
    if (options.PlayerPath.empty()) {
        // Without --player, the player is taken from the folder of this tool's own executable.
        options.PlayerPath = platform::NativeFolderOf(platform::ExecutablePath()) + "TavriNovelRun";
    }
    options.Notice = Notice;
    TPackReport report = PackNovel(options);
    std::printf("%s: %zu entries after byte %lld\n", options.OutputPath.c_str(),
                report.Entries.size(), static_cast<long long>(report.ArchiveStart));
    return 0;
}

int List(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        return Usage();
    }
    TArchiveListing listing = ListArchive(args[0]);
    std::printf("archive at byte %lld, %zu entries\n", static_cast<long long>(listing.ArchiveStart),
                listing.Entries.size());
    for (const TPackageEntry& e : listing.Entries) {
        // Names are stored in cp932 and converted for the terminal; entries whose range lies
        // outside the file are flagged rather than skipped.
        std::printf("%12d %12d  %s%s\n", e.Offset, e.Size, platform::Cp932ToUtf8(e.Name).c_str(),
                    listing.Readable(e) ? "" : "  (outside the file)");
    }
    return 0;
}

// --force may appear anywhere; besides it, exactly the program and the folder are required.
int Unpack(const std::vector<std::string>& args) {
    TUnpackOptions options;
    std::vector<std::string> positional;
    for (const std::string& a : args) {
        if (a == "--force") {
            options.Force = true;
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 2) {
        return Usage();
    }
    TUnpackReport report;
    try {
        report = UnpackNovel(positional[0], positional[1], options);
    } catch (const EUnpackError& e) {
        // A stopped unpack lists the files already written in full, so they can be found and
        // removed.
        Notice(e.what());
        Notice(e.Written.size() == 1 ? std::string("1 file was written in full before it stopped:")
                                     : std::to_string(e.Written.size()) +
                                           " files were written in full before it stopped:");
        for (const std::string& path : e.Written) {
            std::fprintf(stderr, "  %s\n", path.c_str());
        }
        return 1;
    }
    for (const TSkippedEntry& skipped : report.Skipped) {
        Notice("skipped \"" + skipped.Name + "\": " + skipped.Reason);
    }
    // Skipped entries still give exit status 1, even though every other entry was written.
    return report.Skipped.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit then fails like any other, and is reported and undone,
    // instead of killing the tool with a temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
    if (argc < 2) {
        return Usage();
    }
    std::string command = argv[1];
    // Everything after the command name goes to the command's handler.
    std::vector<std::string> args(argv + 2, argv + argc);
    try {
        if (command == "compile") {
            return Compile(args);
        }
        if (command == "decompile") {
            return Decompile(args);
        }
        if (command == "pack") {
            return Pack(args);
        }
        if (command == "list") {
            return List(args);
        }
        if (command == "unpack") {
            return Unpack(args);
        }
        if (command == "--help" || command == "-h" || command == "help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // An unknown command prints the usage to standard error with status 2, while help goes to
        // standard output with status 0.
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavri-tool: %s\n", e.what());
        return 1;
    }
}
