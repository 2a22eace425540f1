#include "core/Tools.hpp"

#include <gtest/gtest.h>

#include "support/TempFolder.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

using Common::Tools;

TEST(Tools, SongAuthorString) {
    EXPECT_EQ(Tools::GetSongAuthorString("Song;Artist"), "Artist\nSong");
    EXPECT_EQ(Tools::GetSongAuthorString("A;B;C"), "A;B;C\n");
    EXPECT_EQ(Tools::GetSongAuthorString("Plain"), "Plain\n");
    EXPECT_EQ(Tools::GetSongAuthorString(";"), "\n");
    EXPECT_EQ(Tools::GetSongAuthorString(""), "\n");
}

TEST(Tools, FileName) {
    EXPECT_EQ(Tools::GetFileName("/storage/music/my.song.mp3"), "my");
    EXPECT_EQ(Tools::GetFileName("track"), "track");
    EXPECT_EQ(Tools::GetFileName("dir.with.dots/name"), "name");
    EXPECT_EQ(Tools::GetFileName("/music/"), "");
    EXPECT_EQ(Tools::GetFileName(".hidden"), "");
}

TEST(Tools, Percent) {
    EXPECT_FLOAT_EQ(Tools::Percent01(5, 4), 1.0f);
    EXPECT_FLOAT_EQ(Tools::Percent(5, 4), 1.25f);
    EXPECT_FLOAT_EQ(Tools::Percent01(-1, 4), 0.0f);
    EXPECT_FLOAT_EQ(Tools::Percent01(1, 4), 0.25f);
    // A level of no length has made no progress instead of dividing by zero.
    EXPECT_EQ(Tools::Percent(3, 0), 0.0f);
    EXPECT_EQ(Tools::Percent01(0, 0), 0.0f);
    EXPECT_EQ(Tools::Percent01(std::numeric_limits<float>::quiet_NaN(), 4), 0.0f);
}

TEST(Tools, VectorHelpers) {
    const Engine::Vector3 v{1, 2, 3};
    EXPECT_EQ(Tools::ChangeX(v, 9), (Engine::Vector3{9, 2, 3}));
    EXPECT_EQ(Tools::ChangeY(v, 9), (Engine::Vector3{1, 9, 3}));
    EXPECT_EQ(Tools::ChangeZ(v, 9), (Engine::Vector3{1, 2, 9}));
    EXPECT_EQ(Tools::ScaleVector(0.5f), (Engine::Vector3{0.5f, 0.5f, 0.5f}));
}

TEST(Tools, IsTrackLoaded) {
    // A track is loaded when a readable file is there: a folder or a dangling link is not one.
    TestSupport::TempFolder dir;
    std::ofstream(dir / "present.mp3") << "x";
    std::filesystem::create_directory(dir / "folder.mp3");
    std::filesystem::create_symlink(dir / "present.mp3", dir / "link.mp3");
    std::filesystem::create_symlink(dir / "folder.mp3", dir / "folder-link.mp3");
    std::filesystem::create_symlink(dir / "gone.mp3", dir / "dangling.mp3");
    const struct {
        std::string path;
        bool loaded;
    } cases[] = {
        {(dir / "present.mp3").string(), true},
        {(dir / "link.mp3").string(), true},
        {(dir / "folder.mp3").string(), false},
        {(dir / "folder-link.mp3").string(), false},
        {(dir / "dangling.mp3").string(), false},
        {(dir / "absent.mp3").string(), false},
        {dir.Path().string(), false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tools::IsTrackLoaded(c.path), c.loaded) << c.path;
    }
}
