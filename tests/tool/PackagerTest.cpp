/*
 * Drives packaging end to end: a sample novel folder is packed onto the built player, and the
 * result is listed, run without a display, unpacked and compared with its sources, then packed
 * again from itself. Further tests check that the scenario entry is stored scrambled with the pack
 * seed, that unplayable inputs raise EToolError with a telling message, that unpacking skips names
 * leaving the target, and how the command-line tool and the player answer. Each test builds its
 * own temporary folder, so no state is shared.
 */
#include <gtest/gtest.h>

#include "Crypt.h"
#include "Packager.h"
#include "platform/FileSystem.h"
#include "platform/TextEncoding.h"
#include "support/TestSupport.h"

namespace tavri::tool {
namespace {

using platform::Cp932;
using test::TempDir;

std::string Player() {
    return test::BinDir() + "/TavriNovelRun";
}
std::string Tool() {
    return test::BinDir() + "/tavri-tool";
}

// Members are built in declaration order, so `dir` exists before `folder` is formed from its path;
// the hidden file written here never shows up among the packed names checked below.
struct Novel {
    TempDir dir;
    std::string folder = dir.path() + "novel/";
    Novel() {
        dir.Write("novel/autorun.qke", test::SampleScenario().ToBytes());
        dir.Write("novel/画像/表示.png", std::string("png bytes"));
        dir.Write("novel/sound/se.wav", std::string("RIFF"));
        dir.Write("novel/.hidden", std::string("x"));
    }
};

TEST(Packager, PackedNovelPlaysListsAndUnpacks) {
    Novel n;
    std::string out = n.dir.path() + "Finished";
    // The options are, in order, the novel folder, the output, the player, an empty scenario
    // override and the scramble seed; the archive follows the player's own bytes, so it starts at
    // the player file's size.
    TPackReport report = PackNovel({n.folder, out, Player(), {}, 42u});
    auto size = platform::ReadWholeFile(Player())->size();
    EXPECT_EQ(report.ArchiveStart, int64_t(size));

    TArchiveListing listing = ListArchive(out);
    EXPECT_EQ(listing.ArchiveStart, int64_t(size));
    // Entry names use backslashes, with non-ASCII text in CP932 as the player reads it, and the
    // engine found beside the player comes after the folder's files.
    std::vector<std::string> names;
    for (const TPackageEntry& e : listing.Entries) {
        names.push_back(e.Name);
        EXPECT_TRUE(listing.Readable(e));
    }
    // The sound engine beside the player travels with the novel.
    EXPECT_EQ(names, (std::vector<std::string>{"autorun.qke", "sound\\se.wav",
                                               Cp932("画像\\表示.png"), "QKSound.qkx"}));

    // With no display the packed player reads its novel through without a window and ends.
    test::RunResult run = test::RunProgram(out, {"/DEBUG"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("so the novel was read without a window"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("pages and 1 ending read\n"), std::string::npos) << run.err;

    std::string back = n.dir.path() + "back/";
    // UnpackArchive returns the names it skipped, so an empty list means every entry was written;
    // backslash names come back as nested folders under their UTF-8 names.
    EXPECT_TRUE(UnpackArchive(out, back).empty());
    EXPECT_EQ(platform::ReadWholeFile(back + "autorun.qke"),
              platform::ReadWholeFile(n.folder + "autorun.qke"));
    EXPECT_EQ(platform::ReadWholeFile(back + "画像/表示.png"),
              platform::ReadWholeFile(n.folder + "画像/表示.png"));

    // Packing again from the finished program drops its old archive, and says so. (The engine
    // it carried goes with it: none lies beside this "player".)
    std::string again = n.dir.path() + "Again";
    std::vector<std::string> notices;
    // The finished program `out` serves as the player here, so the tool meets an archive already
    // appended to it.
    TPackOptions repack{n.folder, again, out, {}, 7u};
    repack.WithoutSoundEngine = true;
    repack.Notice = [&](const std::string& line) { notices.push_back(line); };
    PackNovel(repack);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind(out + " already carries ", 0), 0u) << notices[0];
    // The new archive starts where the first one did, so only the bare player was copied and the
    // old archive left out.
    EXPECT_EQ(ListArchive(again).ArchiveStart, int64_t(size));
    EXPECT_NE(platform::ReadWholeFile(again), platform::ReadWholeFile(out));  // another seed
}

TEST(Packager, ScenarioIsStoredScrambled) {
    Novel n;
    std::string out = n.dir.path() + "Finished";
    PackNovel({n.folder, out, Player(), {}, 0x01020304u});
    TArchiveListing listing = ListArchive(out);
    auto bytes = *platform::ReadWholeFile(out);
    const TPackageEntry& e = listing.Entries[0];
    // DataBase plus the entry's Offset locates its first byte in the whole file; entry 0 is the
    // scenario, the first name in the listing order checked above.
    std::vector<uint8_t> stored(bytes.begin() + listing.DataBase + e.Offset,
                                bytes.begin() + listing.DataBase + e.Offset + e.Size);
    EXPECT_EQ(stored, Scramble(test::SampleScenario().ToBytes(), 0x01020304u));
}

TEST(Packager, RefusesWhatThePlayerCouldNotPlay) {
    Novel n;
    tool::TScenarioFile old = test::SampleScenario();
    old.Header.Version = 7;
    std::string oldPath = n.dir.Write("old.qke", old.ToBytes());
    std::string out = n.dir.path() + "x";
    struct Case {
        const char* what;
        TPackOptions options;
        const char* message;
    } cases[] = {
        {"old version", {n.folder, out, Player(), oldPath, {}}, "plays only version 8"},
        {"no scenario", {n.folder + "sound", out, Player(), {}, {}}, "no scenario"},
        {"not a player", {n.folder, out, n.folder + "sound/se.wav", {}, {}}, "not a player"},
        {"no folder", {n.dir.path() + "none", out, Player(), {}, {}}, "is not a folder"},
    };
    // Each case must throw EToolError with the expected phrase in its message; returning normally
    // counts as a failure of its own.
    for (const Case& c : cases) {
        try {
            PackNovel(c.options);
            ADD_FAILURE() << c.what;
        } catch (const EToolError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

TEST(Packager, UnpackSkipsNamesThatLeaveTheFolder) {
    TempDir dir;
    // BuildPackage yields a bare archive with no player before it; three names would climb out of
    // the target, start at its root, or name a drive.
    std::vector<uint8_t> archive = BuildPackage(
        {{"..\\escape.txt", {1}}, {"ok\\file.txt", {2}}, {"\\rooted", {3}}, {"C:\\drive", {4}}});
    std::string path = dir.Write("archive.bin", archive);
    std::vector<std::string> skipped = UnpackArchive(path, dir.path() + "out");
    EXPECT_EQ(skipped, (std::vector<std::string>{"..\\escape.txt", "\\rooted", "C:\\drive"}));
    EXPECT_TRUE(platform::FileExists(dir.path() + "out/ok/file.txt"));
    EXPECT_FALSE(platform::FileExists(dir.path() + "escape.txt"));
}

TEST(Packager, CommandLineTool) {
    Novel n;
    std::string out = n.dir.path() + "Game";
    test::RunResult pack = test::RunProgram(Tool(), {"pack", n.folder, out, "--player", Player()});
    ASSERT_EQ(pack.status, 0) << pack.err;
    test::RunResult list = test::RunProgram(Tool(), {"list", out});
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("画像\\表示.png"), std::string::npos) << list.out;
    test::RunResult unpack = test::RunProgram(Tool(), {"unpack", out, n.dir.path() + "u"});
    EXPECT_EQ(unpack.status, 0) << unpack.err;
    test::RunResult decompile =
        test::RunProgram(Tool(), {"decompile", n.dir.path() + "u/autorun.qke"});
    EXPECT_EQ(decompile.status, 0) << decompile.err;
    EXPECT_NE(decompile.out.find("見本の物語"), std::string::npos);

    // No arguments, or pack without its output, end with status 2; a command that runs but fails
    // ends with status 1.
    EXPECT_EQ(test::RunProgram(Tool(), {}).status, 2);
    EXPECT_EQ(test::RunProgram(Tool(), {"pack", n.folder}).status, 2);
    test::RunResult bad = test::RunProgram(Tool(), {"list", n.folder + "sound/se.wav"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("holds no novel archive"), std::string::npos);
}

TEST(Packager, PlayerAnswersHelpAndVersion) {
    const test::RunResult help = test::RunProgram(Player(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage:"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Alt+Enter"), std::string::npos);
    const test::RunResult version = test::RunProgram(Player(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("Tavri! Novel R.9.61\nSDL2 ", 0), 0u) << version.out;
    EXPECT_NE(version.out.find("FluidSynth "), std::string::npos);
    EXPECT_NE(version.out.find("sound engine: "), std::string::npos);
}

TEST(Packager, PlayerReportsStartupMessagesOnStderrWithoutADisplay) {
    TempDir dir;
    test::RunResult missing = test::RunProgram(Player(), {dir.path() + "gone.qke"});
    EXPECT_EQ(missing.status, 1);
    // The message carries the program's name as a prefix and gives only the file's base name, not
    // the full path passed in.
    EXPECT_EQ(missing.err,
              "TavriNovelRun: Tavri! Novel Runtime: ファイル gone.qke を開けません。\n"
              "実行を中止します。\n");
    std::string ok = dir.Write("ok.qke", test::SampleScenario().ToBytes());
    EXPECT_EQ(test::RunProgram(Player(), {ok}).status, 0);
    // A relative scenario path is taken from the directory the player was started in.
    EXPECT_EQ(test::RunProgram(Player(), {"ok.qke"}, dir.path()).status, 0);
}

}  // namespace
}  // namespace tavri::tool
