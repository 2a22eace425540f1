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
    TestSupport::TempFolder dir;
    const auto file = dir / "present.mp3";
    std::ofstream(file) << "x";
    EXPECT_TRUE(Tools::IsTrackLoaded(file.string()));
    EXPECT_FALSE(Tools::IsTrackLoaded((dir / "absent.mp3").string()));
    EXPECT_FALSE(Tools::IsTrackLoaded(""));
}
