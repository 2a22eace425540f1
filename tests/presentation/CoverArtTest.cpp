/*
 * Checks how song covers are made: a palette from the song's hue range, marker colours in an SVG
 * template replaced by that palette, and a store that hands out the finished sprites. The first
 * cases call the palette and the replacement directly. The later ones go through a store, with the
 * shipped templates and catalogue or with an empty folder. Covers are compared by pointer where
 * the same sprite must come back and by pixels where separate sprites must look alike or differ.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/CatalogueAssets.hpp"
#include "core/ContentPack.hpp"
#include "platform/engine/FileSystem.hpp"
#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"
#include "platform/ui/Graphic.hpp"
#include "presentation/CoverArt.hpp"
#include "support/TempFolder.hpp"

using namespace Lumenrun;
using namespace Lumenrun::CoverArt;

namespace {

// The id and the two hues are filled in; other fields keep their defaults.
TrackData Song(const std::string& id, int startH, int endH) {
    TrackData t;
    t.SongId = id;
    t.StartH = startH;
    t.EndH = endH;
    return t;
}

float Hue(const Engine::Color& c) {
    float h = 0, s = 0, v = 0;
    Engine::RGBToHSV(c, h, s, v);
    return h * 360;
}

TEST(CoverArt, PaletteFollowsTheHueRangeAndWrapsPast360) {
    struct Case {
        // An end below the start means the range runs on through 360, as 300 to 20 does.
        int startH, endH;
        float lo, hi;  // where the inner hue must lie (degrees, unwrapped)
    };
    for (Case c :
         {Case{190, 260, 190, 260}, Case{300, 20, 300, 380}, Case{0, 50, 0, 50}, Case{120, 120, 120, 120}}) {
        Palette p = PaletteFor(Song("song", c.startH, c.endH));
        EXPECT_NEAR(Hue(p[0]), static_cast<float>(c.startH % 360), 1.5f) << c.startH;
        EXPECT_NEAR(Hue(p[2]), static_cast<float>(c.endH % 360), 1.5f) << c.startH;
        float mid = Hue(p[1]);
        // Brings the hue into the unwrapped range: for 300 to 380 a hue of 10 reads as too low and
        // becomes 370.
        if (mid < c.lo - 1.5f) mid += 360;
        EXPECT_GE(mid, c.lo - 1.5f) << c.startH;
        EXPECT_LE(mid, c.hi + 1.5f) << c.startH;
    }
}

TEST(CoverArt, ColorizeReplacesOnlyTheMarkers) {
    // Markers count from 1 and palette entries from 0, so #000001 takes entry 0 and #000005 takes
    // entry 4.
    Palette p{Engine::Color{1, 0, 0, 1}, Engine::Color{0, 1, 0, 1}, Engine::Color{0, 0, 1, 1},
              Engine::Color{1, 1, 1, 1}, Engine::Color{0, 0, 0, 1}};
    // The value with seven digits begins like a marker but has to stay whole, and #000006 stays
    // because the palette ends at five entries.
    EXPECT_EQ(
        Colorize(R"(<a f="#000001" s="#000003"/><b c="#000005"/><c c="#0000011" d="#000006" e="#000002")", p),
        R"(<a f="#ff0000" s="#0000ff"/><b c="#000000"/><c c="#0000011" d="#000006" e="#00ff00")");
}

// The cover store over the shipped templates and the built-in catalogue.
struct Covers {
    Engine::Resources assets = Engine::Resources::Default();
    std::shared_ptr<ContentCavers> cavers;
    ContentPack content;
    Covers() {
        cavers =
            SettingsAssets::LoadContentCavers([this](const std::string& p) { return assets.LoadText(p); });
        // A missing catalogue becomes empty text, and the later check on the number of tracks
        // reports it.
        content = ContentPack::LoadFromCSV(assets.LoadText("Content").value_or(""));
        // Links the songs to their templates, so the content must be loaded by now.
        cavers->Initialize(content);
    }
};

// Without a cover the result is an empty list, so a missing sprite is never dereferenced.
std::vector<uint32_t> Pixels(const std::shared_ptr<Engine::UI::Sprite>& s) {
    return s ? s->Rasterize(48, 48) : std::vector<uint32_t>{};
}

TEST(CoverArt, CoversAreDeterministicPerSongAndDifferByHue) {
    Covers c;
    ASSERT_GE(c.content.TrackPack.size(), 5u);
    CoverArt::CoverStore store(c.assets, *c.cavers), other(c.assets, *c.cavers);
    TrackData a = c.content.TrackPack[0];
    auto first = store.For(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(store.For(a), first);                  // made once
    EXPECT_EQ(Pixels(other.For(a)), Pixels(first));  // the same picture from another store
    // The song that shares the first one's template (index mod the list's length) but not its hues.
    TrackData b = c.content.TrackPack[c.cavers->CoverSpritesList.size()];
    // With one template for both songs and different start hues, a difference between the pictures
    // comes from the colours.
    ASSERT_EQ(c.cavers->CoverSpritesMap.at(b.SongId), c.cavers->CoverSpritesMap.at(a.SongId));
    ASSERT_NE(a.StartH, b.StartH);
    EXPECT_NE(Pixels(store.For(b)), Pixels(first));
    // Same template, same id, other hues: another picture.
    TrackData shifted = a;
    // Turns both hues by 120 degrees within the circle, so 300 becomes 60.
    shifted.StartH = (a.StartH + 120) % 360;
    shifted.EndH = (a.EndH + 120) % 360;
    // A new store is needed because the id is unchanged and the first store already holds a cover
    // made for it.
    CoverArt::CoverStore fresh(c.assets, *c.cavers);
    EXPECT_NE(Pixels(fresh.For(shifted)), Pixels(first));
}

TEST(CoverArt, OwnTracksShareTheirOwnCoverAndUnknownSongsHaveNone) {
    Covers c;
    CoverArt::CoverStore store(c.assets, *c.cavers);
    auto own = store.For(Song("user_0", 320, 50));
    ASSERT_NE(own, nullptr);
    // Another id and other hues still yield the very same sprite, so own tracks are not coloured
    // by their range.
    EXPECT_EQ(store.For(Song("user_7", 10, 20)), own);
    for (const auto& track : c.content.TrackPack)
        EXPECT_NE(Pixels(store.For(track)), Pixels(own)) << track.SongId;
    EXPECT_EQ(store.For(Song("not_in_the_catalogue", 10, 20)), nullptr);
}

TEST(CoverArt, AMissingTemplateWarnsOnceAndGivesNoCover) {
    TestSupport::TempFolder folder;
    Engine::Resources resources(folder.Path());
    ContentCavers cavers;
    // Both paths point into an empty folder, so neither file can be loaded.
    cavers.CoverSpritesList = {"art/covers/gone.svg"};
    cavers.CoverUserTrack = "art/covers/gone_too.svg";
    ContentPack content;
    // Both songs get the single template in the list, so the second request meets a file already
    // found missing.
    content.TrackPack = {Song("a", 10, 20), Song("b", 100, 200)};
    cavers.Initialize(content);
    CoverArt::CoverStore store(resources, cavers);
    Engine::LogCapture log(true);
    EXPECT_EQ(store.For(content.TrackPack[0]), nullptr);
    EXPECT_EQ(store.For(content.TrackPack[1]), nullptr);
    EXPECT_EQ(store.For(Song("user_0", 0, 0)), nullptr);
    // Three requests fail but name two files between them.
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 2u);  // one per missing file
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "art/covers/gone.svg"));
}

}  // namespace
