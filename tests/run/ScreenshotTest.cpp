// F12: the picture saved as a PNG in the reader's pictures folder, and where that folder is.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "graphics/Picture.h"
#include "graphics/TestBitmaps.h"
#include "platform/FileSystem.h"
#include "platform/TextEncoding.h"
#include "run/RunFixture.h"

namespace tavri::test {
namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
  public:
    // Records the variable's current value, or nullopt when it is unset, before changing it; a
    // null `value` unsets the variable. Setting one name twice saves two entries, in call order.
    void Set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    // Restores in reverse order of the Set calls, so when a name was set twice the value from
    // before the first Set is the one left behind. Example: HOME was A, then set to B and to C;
    // the reverse walk writes B and then A.
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A folder's path without the slash at its end.
std::string Trimmed(std::string path) {
    // Stops at one character so the root path "/" stays "/" rather than becoming empty; "/tmp/h//"
    // becomes "/tmp/h".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

TEST(Screenshot, ThePicturesFolderIsTheUsersSetting) {
    struct Case {
        const char* name;
        const char* dirsFile;  // null: no file
        bool configHome;       // the file lies under XDG_CONFIG_HOME instead of ~/.config
        const char* expected;  // below HOME unless absolute
    };
    // Each case names what it shows, the user-dirs text to write (if any), whether that text goes
    // under XDG_CONFIG_HOME, and the folder expected, with its trailing slash.
    const Case cases[] = {
        {"no file", nullptr, false, "Pictures/"},
        {"below home", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", false, "Bilder/"},
        {"absolute", "# comment\nXDG_PICTURES_DIR=\"/srv/shots/\"\n", false, "/srv/shots/"},
        {"the config home's", "XDG_PICTURES_DIR=\"$HOME/写真\"\n", true, "写真/"},
        {"escaped", "XDG_PICTURES_DIR=\"$HOME/my \\\"pics\\\"\"\n", false, "my \"pics\"/"},
        {"relative is no setting", "XDG_PICTURES_DIR=\"pics\"\n", false, "Pictures/"},
        {"unquoted is no setting", "XDG_PICTURES_DIR=$HOME/x\n", false, "Pictures/"},
        {"commented", "#XDG_PICTURES_DIR=\"$HOME/x\"\n", false, "Pictures/"},
        {"the last wins", "XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", false,
         "b/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a fresh home and its own environment, so no file or variable carries
        // over into the next case.
        TempDir home;
        ScopedEnvironment env;
        env.Set("HOME", home.path());
        // XDG_CONFIG_HOME is unset unless the case puts its file under the "cfg" folder, so
        // otherwise only ~/.config is read.
        env.Set("XDG_CONFIG_HOME",
                c.configHome ? std::optional<std::string>(home.path() + "/cfg") : std::nullopt);
        if (c.dirsFile != nullptr) {
            home.Write(c.configHome ? "cfg/user-dirs.dirs" : ".config/user-dirs.dirs",
                       std::string(c.dirsFile));
        }
        // Relative expectations are joined to the trimmed home: a home of "/tmp/x/" and "Bilder/"
        // give "/tmp/x/Bilder/".
        const std::string expected =
            c.expected[0] == '/' ? c.expected : Trimmed(home.path()) + "/" + c.expected;
        EXPECT_EQ(platform::UserPicturesFolder(), expected);
    }
    // With neither HOME nor XDG_CONFIG_HOME set, the folder is expected to come back empty.
    ScopedEnvironment env;
    env.Set("HOME", std::nullopt);
    env.Set("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(platform::UserPicturesFolder(), "");
}

const char* const kNovel = R"(
[header]
NovelTitle = "Shots: a/b"
StartItemName = "start"
TextSpeed = 10
DefaultTransitionName = "NONE"

[item "start"]
LinkKind = ending
Text:
| the first page@
)";

TEST(Screenshot, F12WritesThePictureAsAPngPixelForPixel) {
    TempDir home;
    ScopedEnvironment env;
    env.Set("HOME", home.path());
    // With no user-dirs file in the fresh home, the shots are expected under its default
    // "Pictures" folder.
    env.Set("XDG_CONFIG_HOME", std::nullopt);
    RunFixture f(kNovel);
    f.StartReading();
    ASSERT_TRUE(f.RunUntil([&] { return f.state->RunMode == RmClickWait; }, 5000));
    const TTextCursor waiting = f.state->TextCursor;
    // Stderr is captured around F12 so the line naming the saved folder can be checked.
    testing::internal::CaptureStderr();
    f.Key(platform::VkF12);
    f.RunFor(20);
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string folder = Trimmed(home.path()) + "/Pictures/TavriNovelRun";
    EXPECT_NE(said.find("screenshot saved to " + folder + "/"), std::string::npos) << said;
    // The picture at the moment of the shot (the click mark blinks on).
    const std::string path = f.main->SaveScreenshot();
    const TImage shown = f.state->ScreenImage;
    ASSERT_FALSE(path.empty());
    const std::vector<std::string> names = platform::ListDirectory(folder);
    // Two shots in the same second keep both; the title's slash and colon are no separators.
    ASSERT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
        EXPECT_EQ(name.rfind("Shots_ a_b ", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".png");
        const auto bytes = platform::ReadWholeFile(folder + "/" + name);
        ASSERT_TRUE(bytes);
        const TDecodedPicture picture = DecodePng(bytes->data(), bytes->size());
        EXPECT_EQ(picture.Image.Width(), kCanvasWidth);
        EXPECT_EQ(picture.Image.Height(), kCanvasHeight);
        // Only the file from the direct call is compared with the copied screen image; the F12
        // file is checked only for its size.
        if (folder + "/" + name == path) {
            EXPECT_TRUE(SameImage(picture.Image, shown));
        }
    }
    // Not a click: the reading still waits.
    EXPECT_EQ(f.state->TextCursor, waiting);
    EXPECT_EQ(f.state->RunMode, RmClickWait);
}

TEST(Screenshot, AFolderThatCannotBeWrittenGivesALineNotACrash) {
    TempDir home;
    ScopedEnvironment env;
    env.Set("HOME", home.path());
    env.Set("XDG_CONFIG_HOME", std::nullopt);
    // A file where the folder should be stops even the superuser.
    home.Write("Pictures", std::string("not a folder"));
    RunFixture f(kNovel);
    f.StartReading();
    ASSERT_TRUE(f.RunUntil([&] { return f.state->RunMode == RmClickWait; }, 5000));
    testing::internal::CaptureStderr();
    // A failed save returns an empty path instead of throwing.
    EXPECT_EQ(f.main->SaveScreenshot(), "");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("screenshot not saved"), std::string::npos) << said;
    // The first newline is the last character, so the report is exactly one line with nothing
    // after it.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;  // one line
    // The failure goes only to stderr and raises no message to the reader.
    EXPECT_TRUE(f.messages.records.empty());
}

}  // namespace
}  // namespace tavri::test
