// tavri-tool never costs an author a file: no output over an input, no half-written output, no
// write through a symbolic link, no silent overwrite when unpacking, and no novel packed
// without its sound engine by accident. The commands run as the built program, as an author
// runs them; the tests may run as root, so every failure is one that permission bits cannot
// hide (a file-size limit, a file where a folder should be).

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Packager.h"
#include "ScenarioSource.h"
#include "platform/FileSystem.h"
#include "platform/SafeOutput.h"
#include "support/TestSupport.h"

namespace tavri::tool {
namespace {

namespace fs = std::filesystem;
using test::RunResult;
using test::TempDir;

std::string Tool() {
    return test::BinDir() + "/tavri-tool";
}
std::string Player() {
    return test::BinDir() + "/TavriNovelRun";
}

// Runs the built tool directly; a non-empty `workDir` becomes its working directory, so relative
// paths in `args` resolve there.
RunResult RunTool(const std::vector<std::string>& args, const std::string& workDir = {}) {
    return test::RunProgram(Tool(), args, workDir);
}

// The tool under a shell's limits: `setup` runs first ("ulimit -f 8", "umask 027").
RunResult RunToolUnder(const std::string& setup, const std::vector<std::string>& args,
                       const std::string& workDir = {}) {
    // The shell applies `setup` and then execs the tool in its own place, so the limit or umask
    // holds for the tool itself; the tool's path becomes "$0" and the arguments "$@", which keeps
    // each argument whole even with spaces.
    std::vector<std::string> shellArgs{"-c", setup + " && exec \"$0\" \"$@\"", Tool()};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return test::RunProgram("/bin/sh", shellArgs, workDir);
}

std::string Contents(const std::string& path) {
    auto bytes = platform::ReadWholeFile(path);
    // An absent file reads as "(missing)", so a file that vanished differs from one that was
    // emptied.
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(missing)");
}

// Whether the file still holds `before`; a failure names the sizes only, as the files may be
// whole programs.
testing::AssertionResult Holds(const std::string& path, const std::string& before) {
    const std::string now = Contents(path);
    if (now == before) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << path << " changed: " << before.size() << " bytes before, " << now.size() << " now";
}

// Every name below `folder`, hidden ones included, so that a temporary left behind shows.
std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> names;
    // Errors are swallowed, so a folder that does not exist yields an empty list rather than
    // throwing.
    std::error_code ignored;
    for (const auto& e : fs::recursive_directory_iterator(folder, ignored)) {
        // Names are relative to `folder`, so two snapshots of the same root compare equal whenever
        // nothing was added or removed.
        names.push_back(fs::relative(e.path(), folder).string());
    }
    // Directory iteration order is unspecified, so the names are sorted before two snapshots are
    // compared.
    std::sort(names.begin(), names.end());
    return names;
}

bool HasTemporary(const std::string& folder) {
    std::vector<std::string> names = Tree(folder);
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& n) { return n.find(".tmp-") != std::string::npos; });
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    // The mask keeps the permission bits plus setuid, setgid and sticky, dropping the file-type
    // bits; a failed stat yields 0, which no case expects.
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

void HardLink(const std::string& from, const std::string& to) {
    // A fatal assertion in a void helper only returns from the helper, so the calling test carries
    // on after a failed link.
    ASSERT_EQ(link(from.c_str(), to.c_str()), 0) << to;
}

void SymLink(const std::string& target, const std::string& at) {
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
}

std::string SampleSource() {
    return DecompileToSource(test::SampleScenario());
}

// A source whose compiled file (and whose decompiled text) is far past a few kilobytes.
std::string LargeSource() {
    // Two thousand lines of about 38 bytes each add some 75 KB, far past the "ulimit -f 8" limit
    // used below when compiling and when turning a scenario back into source.
    std::string source = SampleSource() + "\n[item \"long\"]\nLinkKind = ending\nText:\n";
    for (int i = 0; i < 2000; ++i) {
        source += "| a line of the long item, number " + std::to_string(i) + "\n";
    }
    return source;
}

// A scenario, its source, and a novel folder; a copy of the player with the sound engine
// beside it in bin/, so that no test can touch the build's own programs.
struct Workbench {
    // Members initialise in declaration order: `dir` first, then `root` from it, then the paths
    // built on `root`; `source` and `scenario` are written as the object is built.
    TempDir dir;
    std::string root = dir.path();
    std::string source = dir.Write("story.src", SampleSource());
    std::string scenario = dir.Write("story.qke", test::SampleScenario().ToBytes());
    std::string novel = root + "novel";
    std::string player = root + "bin/TavriNovelRun";
    std::string engine = root + "bin/QKSound.qkx";

    Workbench() {
        dir.Write("novel/autorun.qke", test::SampleScenario().ToBytes());
        dir.Write("novel/sound/se.wav", std::string("RIFF"));
        fs::create_directories(root + "bin");
        fs::copy_file(Player(), player);
        dir.Write("bin/QKSound.qkx", std::string("a sound engine"));
    }
};

TEST(ToolSafety, RefusesAnOutputThatIsOneOfItsInputs) {
    Workbench w;
    const std::string& r = w.root;
    fs::create_directories(r + "sub");
    // Hard links give one file two names, so only comparing the files themselves, not their paths,
    // can show that an output is an input.
    HardLink(w.source, r + "source-link");
    HardLink(w.scenario, r + "scenario-link");
    HardLink(w.player, r + "player-link");
    HardLink(r + "novel/sound/se.wav", r + "sound-link");
    // The archive holds an entry named like itself, so unpacking it into its own folder would land
    // on the archive file.
    std::string archive = w.dir.Write("archive.bin", BuildPackage({{"archive.bin", {1, 2}}}));
    std::string copyArchive = w.dir.Write("copy.bin", BuildPackage({{"copy.bin", {3}}}));
    fs::create_directories(r + "out");
    // out/copy.bin is the same file as copy.bin, and the archive's only entry unpacks onto it.
    HardLink(copyArchive, r + "out/copy.bin");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string input;   // the file that must stay as it is
        std::string output;  // as the command names it
    } cases[] = {
        {"compile over ./source", {"compile", "story.src", "./story.src"}, w.source, "./story.src"},
        {"compile over a hard link of the source",
         {"compile", w.source, r + "source-link"},
         w.source,
         r + "source-link"},
        {"decompile over sub/../input",
         {"decompile", "story.qke", "sub/../story.qke"},
         w.scenario,
         "sub/../story.qke"},
        {"decompile over a hard link of the input",
         {"decompile", w.scenario, r + "scenario-link"},
         w.scenario,
         r + "scenario-link"},
        {"pack over the player",
         {"pack", w.novel, r + "bin/../bin/TavriNovelRun", "--player", w.player},
         w.player,
         r + "bin/../bin/TavriNovelRun"},
        {"pack over a hard link of the player",
         {"pack", w.novel, r + "player-link", "--player", w.player},
         w.player,
         r + "player-link"},
        {"pack over the --scenario file",
         {"pack", w.novel, "./story.src", "--player", w.player, "--scenario", "story.src"},
         w.source,
         "./story.src"},
        {"pack over the folder's scenario",
         {"pack", w.novel, r + "novel/./autorun.qke", "--player", w.player},
         r + "novel/autorun.qke",
         r + "novel/./autorun.qke"},
        {"pack over a hard link of a folder's file",
         {"pack", w.novel, r + "sound-link", "--player", w.player},
         r + "novel/sound/se.wav",
         r + "sound-link"},
        {"pack over the sound engine beside the player",
         {"pack", w.novel, w.engine, "--player", w.player},
         w.engine,
         w.engine},
        {"unpack over the program itself",
         {"unpack", "archive.bin", ".", "--force"},
         archive,
         "./archive.bin"},
        {"unpack over a hard link of the program",
         {"unpack", copyArchive, r + "out", "--force"},
         copyArchive,
         r + "out/copy.bin"},
    };
    // Contents and tree are taken before each run; a refused run must leave both exactly as they
    // were.
    for (const Case& c : cases) {
        const std::string before = Contents(c.input);
        const std::vector<std::string> names = Tree(r);
        RunResult run = RunTool(c.args, r);
        EXPECT_EQ(run.status, 1) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find("same file as"), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.output), std::string::npos) << c.what << ": " << run.err;
        // The message must name the input by its base name; for r + "novel/sound/se.wav" the part
        // after the last slash is "se.wav".
        EXPECT_NE(run.err.find(c.input.substr(c.input.rfind('/') + 1)), std::string::npos)
            << c.what << ": " << run.err;
        EXPECT_TRUE(Holds(c.input, before)) << c.what;
        EXPECT_EQ(Tree(r), names) << c.what << ": something was written";
    }
    // The output inside the novel's folder is an earlier build, replaced and not packed.
    std::string inside = r + "novel/Game";
    for (int round = 0; round < 2; ++round) {
        // Two rounds: the second meets the Game written by the first, which by then lies inside
        // the folder being packed.
        RunResult run = RunTool({"pack", w.novel, inside, "--player", w.player});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    EXPECT_EQ(ListArchive(inside).Entries.size(), 3u);  // scenario, se.wav, the engine
}

TEST(ToolSafety, AFailedWriteLeavesTheOldOutputAndNoTemporary) {
    Workbench w;
    const std::string& r = w.root;
    std::string large = w.dir.Write("large.src", LargeSource());
    // The large scenario is compiled in-process so that turning it back into source has a big file
    // to write.
    std::string largeQke =
        w.dir.Write("large.qke", CompileSource(LargeSource(), "large.src").ToBytes());
    const std::string old = "the author's earlier output";
    struct Case {
        const char* what;
        std::string setup;  // shell limits the write runs under
        std::vector<std::string> args;
        std::string output;  // what must stay as it was: an earlier output, or what is in the way
        const char* message;
    } cases[] = {
        {"compile past the file-size limit",
         "ulimit -f 8",
         {"compile", large, r + "out.qke"},
         r + "out.qke",
         "File too large"},
        {"decompile past the file-size limit",
         "ulimit -f 8",
         {"decompile", largeQke, r + "out.src"},
         r + "out.src",
         "File too large"},
        {"pack past the file-size limit",
         "ulimit -f 64",
         {"pack", w.novel, r + "Game", "--player", w.player},
         r + "Game",
         "File too large"},
        {"compile into a folder that is a file",
         "true",
         {"compile", w.source, r + "story.qke/out.qke"},
         r + "story.qke",
         "Not a directory"},
        {"compile over a folder",
         "true",
         {"compile", w.source, r + "novel"},
         r + "novel",
         "is a folder"},
    };
    for (const Case& c : cases) {
        // An output not there yet is created with a known text, so each case has earlier contents
        // to check; story.qke and the novel folder already exist and are left as they are.
        if (!fs::exists(c.output)) {
            // fs::relative turns the absolute output back into the name Write takes below the
            // temporary root.
            w.dir.Write(fs::relative(c.output, r).string(), old);
        }
        const std::string before = Contents(c.output);
        const std::vector<std::string> names = Tree(r);
        RunResult run = RunToolUnder(c.setup, c.args);
        EXPECT_EQ(run.status, 1) << c.what << ": " << run.err;
        // In every case args[2] is the output path as given, so the message must name exactly
        // that.
        EXPECT_NE(run.err.find("cannot write " + c.args[2]), std::string::npos)
            << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_TRUE(Holds(c.output, before)) << c.what;
        // An unchanged tree shows no temporary was left beside the output.
        EXPECT_EQ(Tree(r), names) << c.what << ": a file was left behind";
    }
}

TEST(ToolSafety, KeepsTheOutputsPermissionBits) {
    Workbench w;
    const std::string& r = w.root;
    // With umask 027 a new data file gets 0666 & ~027 = 0640 and a new program 0777 & ~027 = 0750;
    // an existing output keeps its own bits, except that a packed program that lost its execute
    // bits gets 0750.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string output;
        mode_t existing;  // 0: the output is new
        mode_t expected;
    } cases[] = {
        {"compile over a private file",
         {"compile", w.source, r + "a.qke"},
         r + "a.qke",
         0600,
         0600},
        {"compile to a new file", {"compile", w.source, r + "b.qke"}, r + "b.qke", 0, 0640},
        {"decompile over a read-only file",
         {"decompile", w.scenario, r + "c.src"},
         r + "c.src",
         0444,
         0444},
        {"pack to a new program",
         {"pack", w.novel, r + "New", "--player", w.player},
         r + "New",
         0,
         0750},
        {"pack over a private program",
         {"pack", w.novel, r + "Own", "--player", w.player},
         r + "Own",
         0700,
         0700},
        {"pack over a file that lost its execute bits",
         {"pack", w.novel, r + "Plain", "--player", w.player},
         r + "Plain",
         0640,
         0750},
    };
    for (const Case& c : cases) {
        if (c.existing != 0) {
            // The old file gets a short known text so the check after the run can tell it was
            // replaced.
            w.dir.Write(fs::relative(c.output, r).string(), std::string("old"));
            ASSERT_EQ(chmod(c.output.c_str(), c.existing), 0);
        }
        // The umask makes new-file modes predictable whatever the test runner's own umask is.
        RunResult run = RunToolUnder("umask 027", c.args);
        ASSERT_EQ(run.status, 0) << c.what << ": " << run.err;
        EXPECT_NE(Contents(c.output), "old") << c.what;
        EXPECT_EQ(ModeOf(c.output), c.expected) << c.what;
    }
    // After all six outputs are written, no temporary may remain anywhere under the workbench.
    EXPECT_FALSE(HasTemporary(r));
}

TEST(ToolSafety, AnOutputThatIsALinkReplacesTheFileItNames) {
    TempDir dir;
    std::string source = dir.Write("story.src", SampleSource());
    std::string real = dir.Write("real/story.qke", std::string("old"));
    // The link target is relative, so it resolves from the link's own folder to real/story.qke.
    SymLink("real/story.qke", dir.path() + "story.qke");
    RunResult run = RunTool({"compile", source, dir.path() + "story.qke"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The link survives the write and the file it names receives the compiled bytes, with no
    // temporary left anywhere below the temporary root.
    EXPECT_TRUE(fs::is_symlink(dir.path() + "story.qke"));
    const std::vector<uint8_t> compiled = test::SampleScenario().ToBytes();
    EXPECT_EQ(Contents(real), std::string(compiled.begin(), compiled.end()));
    EXPECT_FALSE(HasTemporary(dir.path()));
}

// An archive with the given entries, as a bare archive file.
std::string WriteArchive(const TempDir& dir, const std::vector<TPackageWriterEntry>& entries) {
    return dir.Write("archive.bin", BuildPackage(entries));
}

TEST(ToolSafety, UnpackNeverWritesThroughASymbolicLink) {
    struct Case {
        const char* what;
        const char* entry;  // the entry that meets the link
        const char* link;   // below the target folder
        bool toFolder;      // the link names a folder outside, or a file there
        bool force;
    } cases[] = {
        {"a folder that is a link", "sub\\file.txt", "sub", true, false},
        {"a folder that is a link, with --force", "sub\\file.txt", "sub", true, true},
        {"a deeper folder that is a link", "a\\b\\file.txt", "a/b", true, false},
        {"a file that is a link, with --force", "file.txt", "file.txt", false, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // first.txt comes before the entry that meets the link and last.txt after it; first.txt
        // being absent afterwards shows every entry is checked before any is written.
        std::string archive =
            WriteArchive(dir, {{"first.txt", {'1'}}, {c.entry, {'2'}}, {"last.txt", {'3'}}});
        std::string out = dir.path() + "out";
        fs::create_directories(dir.path() + "outside");
        std::string victim = dir.Write("outside/file.txt", std::string("not the tool's"));
        // The link's parent is created first: for "a/b" that is out/a, for the other cases out
        // itself.
        fs::create_directories(fs::path(out + "/" + c.link).parent_path());
        // The link points at the outside folder, or directly at the outside file, which must keep
        // its text.
        SymLink(c.toFolder ? dir.path() + "outside" : victim, out + "/" + c.link);

        std::vector<std::string> args{"unpack", archive, out};
        if (c.force) {
            args.push_back("--force");
        }
        RunResult run = RunTool(args);
        EXPECT_EQ(run.status, 1) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(out + "/" + c.link + " is a symbolic link"), std::string::npos)
            << c.what << ": " << run.err;
        EXPECT_NE(run.err.find("nothing was unpacked"), std::string::npos) << c.what;
        // The outside folder still holds only its own file, so nothing was created through the
        // link.
        EXPECT_EQ(Tree(dir.path() + "outside"), std::vector<std::string>{"file.txt"}) << c.what;
        EXPECT_EQ(Contents(victim), "not the tool's") << c.what;
        EXPECT_FALSE(fs::exists(out + "/first.txt")) << c.what;
        // The link itself is neither removed nor replaced, even with --force.
        EXPECT_TRUE(fs::is_symlink(out + "/" + c.link)) << c.what;
    }
}

// The write itself, not only the check before it, stops at a link planted in the target.
TEST(ToolSafety, WritesBelowAFolderNeverFollowALink) {
    TempDir dir;
    fs::create_directories(dir.path() + "out");
    fs::create_directories(dir.path() + "outside");
    std::string victim = dir.Write("outside/file.txt", std::string("kept"));
    SymLink(dir.path() + "outside", dir.path() + "out/sub");
    SymLink(victim, dir.path() + "out/file.txt");
    // The write layer is called directly, so the link is met at the moment of writing rather than
    // by a check the command makes first; the second argument of Open is the name used in
    // messages, which is why they read "out/sub".
    TDirectory out = TDirectory::Open(dir.path() + "out", "out");
    TPlacement replace;
    // Replacing existing files is allowed, so the refusal below comes from the link alone, not
    // from the file being there.
    replace.ReplaceExisting = true;
    const std::vector<uint8_t> bytes{'x'};
    try {
        out.Child("sub", true);
        ADD_FAILURE() << "a linked folder was opened";
    } catch (const EToolError& e) {
        EXPECT_STREQ(e.what(), "out/sub is a symbolic link; nothing is written through one");
    }
    try {
        WriteFileAt(out, "file.txt", bytes, replace);
        ADD_FAILURE() << "a linked file was replaced";
    } catch (const EToolError& e) {
        EXPECT_STREQ(e.what(), "out/file.txt is a symbolic link; nothing is written through one");
    }
    EXPECT_EQ(Contents(victim), "kept");
    EXPECT_EQ(Tree(dir.path() + "outside"), std::vector<std::string>{"file.txt"});
    EXPECT_FALSE(HasTemporary(dir.path()));
}

TEST(ToolSafety, UnpackReplacesAnExistingFileOnlyWithForce) {
    TempDir dir;
    // The archive holds one new file and one that already exists in the target.
    std::string archive = WriteArchive(dir, {{"new.txt", {'n'}}, {"sound\\se.wav", {'s', 'e'}}});
    std::string out = dir.path() + "out";
    std::string existing = dir.Write("out/sound/se.wav", std::string("the author's"));
    // A non-default mode on the existing file lets the forced run show that the replaced file
    // keeps it.
    ASSERT_EQ(chmod(existing.c_str(), 0640), 0);

    RunResult refused = RunTool({"unpack", archive, out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(out + "/sound/se.wav already exists"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(Contents(existing), "the author's");
    EXPECT_FALSE(fs::exists(out + "/new.txt"));  // a refused unpack writes nothing

    RunResult forced = RunTool({"unpack", archive, out, "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    // With --force the run writes nothing to stderr.
    EXPECT_EQ(forced.err, "");
    EXPECT_EQ(Contents(existing), "se");
    EXPECT_EQ(Contents(out + "/new.txt"), "n");
    EXPECT_EQ(ModeOf(existing), 0640u);
    EXPECT_FALSE(HasTemporary(out));
}

TEST(ToolSafety, UnpackNamesTheFilesWrittenBeforeAFailure) {
    TempDir dir;
    // Under "ulimit -f 8" the 64 KiB middle entry cannot be written while the one-byte file before
    // it can; the run stops there, so after.txt is never written.
    std::string archive = WriteArchive(dir, {{"small.txt", {'s'}},
                                             {"big.bin", std::vector<uint8_t>(64 * 1024, 7)},
                                             {"after.txt", {'a'}}});
    std::string out = dir.path() + "out";
    RunResult run = RunToolUnder("ulimit -f 8", {"unpack", archive, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot write " + out + "/big.bin: File too large"), std::string::npos)
        << run.err;
    EXPECT_NE(
        run.err.find("1 file was written in full before it stopped:\n  " + out + "/small.txt\n"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(Tree(out), std::vector<std::string>{"small.txt"});  // no temporary, nothing after
}

TEST(ToolSafety, UnpackWritesOneFileForEachNameAsThePlayerReadsIt) {
    TempDir dir;
    // Entry 3 repeats entry 1's name, so entry 1 is skipped and "2" wins; entry 2 writes a file
    // "d", so entry 4, which needs "d" as a folder, is skipped. Any skip makes the exit status 1
    // even though the other files are written.
    std::string archive =
        WriteArchive(dir, {{"a.txt", {'1'}}, {"d", {'f'}}, {"a.txt", {'2'}}, {"d\\x.txt", {'x'}}});
    std::string out = dir.path() + "out";
    RunResult run = RunTool({"unpack", archive, out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tavri-tool: skipped \"a.txt\": a later entry of the same name replaces it\n"
              "tavri-tool: skipped \"d\\x.txt\": an earlier entry needs its name for a file or "
              "folder\n");
    EXPECT_EQ(Contents(out + "/a.txt"), "2");
    EXPECT_EQ(Contents(out + "/d"), "f");
    EXPECT_EQ(Tree(out), (std::vector<std::string>{"a.txt", "d"}));
}

TEST(ToolSafety, PackRefusesANovelWithoutASoundEngineUnlessTold) {
    Workbench w;
    const std::string& r = w.root;
    // The engine beside the player is removed, so only the novel folder itself can supply one.
    fs::remove(w.engine);
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        bool engineInFolder;
        int status;
        bool carriesEngine;
    } cases[] = {
        {"no engine anywhere", {}, false, 1, false},
        {"no engine, --no-sound-engine", {"--no-sound-engine"}, false, 0, false},
        {"the engine in the folder", {}, true, 0, true},
    };
    for (const Case& c : cases) {
        std::string output = r + "Game";
        // Each case starts with no output and no engine in the folder, so earlier cases cannot
        // leak into later ones.
        fs::remove(output);
        fs::remove(r + "novel/QKSound.qkx");
        if (c.engineInFolder) {
            w.dir.Write("novel/QKSound.qkx", std::string("engine"));
        }
        std::vector<std::string> args{"pack", w.novel, output, "--player", w.player};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        RunResult run = RunTool(args);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
        // A refused pack must say why, name the engine file and the flag that lifts the check, and
        // leave no output.
        if (c.status != 0) {
            EXPECT_NE(run.err.find("no sound engine"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("QKSound.qkx"), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("--no-sound-engine"), std::string::npos) << run.err;
            EXPECT_FALSE(fs::exists(output)) << c.what;
            continue;
        }
        EXPECT_EQ(run.err, "") << c.what;
        std::vector<std::string> names;
        for (const TPackageEntry& e : ListArchive(output).Entries) {
            names.push_back(e.Name);
        }
        // An engine from the folder is packed once; without one the archive has none.
        EXPECT_EQ(std::count(names.begin(), names.end(), "QKSound.qkx"), c.carriesEngine ? 1 : 0)
            << c.what;
    }
}

TEST(ToolSafety, PackSaysOnceThatItDropsTheArchiveThePlayerCarries) {
    Workbench w;
    const std::string& r = w.root;
    ASSERT_EQ(RunTool({"pack", w.novel, r + "First", "--player", w.player}).status, 0);
    // The player here is First, which already carries an archive with its engine;
    // --no-sound-engine lets Second be made with neither.
    RunResult again =
        RunTool({"pack", w.novel, r + "Second", "--player", r + "First", "--no-sound-engine"});
    ASSERT_EQ(again.status, 0) << again.err;
    // Exactly one line on stderr: the notice about the dropped archive.
    EXPECT_EQ(std::count(again.err.begin(), again.err.end(), '\n'), 1) << again.err;
    EXPECT_EQ(again.err.rfind("tavri-tool: " + r + "First already carries ", 0), 0u) << again.err;
    EXPECT_NE(again.err.find(r + "Second is made without them"), std::string::npos) << again.err;
    // Both archives start at the same offset, the bare player's size, so Second was built on the
    // player without First's archive.
    EXPECT_EQ(ListArchive(r + "Second").ArchiveStart, ListArchive(r + "First").ArchiveStart);
}

TEST(ToolSafety, CompileRefusesAVersionThePlayerCannotPlay) {
    TempDir dir;
    for (int version : {7, 1, 9}) {
        std::string source = dir.Write(
            "old.src", "[header]\nStartItemName = \"a\"\nVersion = " + std::to_string(version) +
                           "\n\n[item \"a\"]\nLinkKind = ending\n");
        RunResult run = RunTool({"compile", source, dir.path() + "old.qke"});
        EXPECT_EQ(run.status, 1) << version;
        EXPECT_NE(run.err.find(source + ":3: Version " + std::to_string(version) +
                               " is refused: the player plays only version 8"),
                  std::string::npos)
            << run.err;
        // A refused compile leaves no output file.
        EXPECT_FALSE(fs::exists(dir.path() + "old.qke")) << version;
    }
    // Older files stay readable.
    TScenarioFile old = test::SampleScenario();
    old.Header.Version = 7;
    std::string oldFile = dir.Write("seven.qke", old.ToBytes());
    // A version 7 file still turns back into source, with its version written out as it was.
    RunResult decompile = RunTool({"decompile", oldFile});
    EXPECT_EQ(decompile.status, 0) << decompile.err;
    EXPECT_NE(decompile.out.find("\nVersion = 7\n"), std::string::npos);
}

TEST(ToolSafety, CompileWarnsAboutHeaderValuesOutsideTheirRange) {
    struct Case {
        const char* line;
        const char* warning;  // after "FILE:3: warning: "; empty when none is due
    } cases[] = {
        {"BookmarkMode = 3", "BookmarkMode = 3 is outside 0..2 (0 no bookmarks, "},
        {"SkipSetting = 5", "SkipSetting = 5 is outside 0..2 ("},
        {"ChoiceNumbering = 200", "ChoiceNumbering = 200 is outside 0..2 (0 none, "},
        {"StartWindowed = 2", "StartWindowed = 2 is outside 0..1 (0 off, 1 on)"},
        {"DefaultTextColor = 0x1000000",
         "DefaultTextColor = 0x1000000 is outside 0x000000.."
         "0xFFFFFF; it is stored as given"},
        {"FontSize = -12", "FontSize = -12 is outside 0..480 ("},
        {"TextSpeed = -1", "TextSpeed = -1 is below 0 (milliseconds a character)"},
        {"ChoiceNumbering = 2", ""},
        {"ReservedMode = 200", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string source =
            dir.Write("story.src", "[header]\nStartItemName = \"a\"\n" + std::string(c.line) +
                                       "\n\n[item \"a\"]\nLinkKind = ending\n");
        std::string output = dir.path() + "story.qke";
        RunResult run = RunTool({"compile", source, output});
        EXPECT_EQ(run.status, 0) << c.line << ": " << run.err;
        // An empty warning means the value is in range and stderr must stay empty; ReservedMode =
        // 200 draws none.
        if (*c.warning == '\0') {
            EXPECT_EQ(run.err, "") << c.line;
        } else {
            EXPECT_EQ(run.err.rfind("tavri-tool: " + source + ":3: warning: " + c.warning, 0), 0u)
                << c.line << ": " << run.err;
            // A single newline means the warning is the only line written.
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
        // The value is stored as given.
        RunResult back = RunTool({"decompile", output});
        // Turning the output back into source must show the header line exactly as written,
        // out-of-range value included.
        EXPECT_NE(back.out.find(std::string("\n") + c.line + "\n"), std::string::npos)
            << c.line << ": " << back.out;
        // The output is removed so the next case cannot pass on a file left by this one.
        fs::remove(output);
    }
}

}  // namespace
}  // namespace tavri::tool
