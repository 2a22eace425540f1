/*
 * Checks that the cover setup gives each catalogue song and the player's own tracks a picture
 * found in the assets, and that repeating it keeps the same object.
 */
#include <gtest/gtest.h>

#include "app/CoverAssets.hpp"
#include "core/ContentCavers.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "platform/engine/Log.hpp"
#include "support/Headless.hpp"

namespace {

TEST(CoverAssets, EveryCatalogueSongGetsAShippedCoverOnce) {
    TestSupport::HeadlessEngine engine;
    Glowdash::App::EnsureContentCavers(*engine);
    auto covers = Common::InstanceBox::Get<Lumenrun::ContentCavers>();
    ASSERT_NE(covers, nullptr);
    auto settings = Common::InstanceBox::Get<Lumenrun::GameSettings>();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->Content);
    // Without songs the loop below would pass while checking nothing.
    ASSERT_FALSE(settings->Content->TrackPack.empty());
    for (const auto& song : settings->Content->TrackPack) {
        auto it = covers->CoverSpritesMap.find(song.SongId);
        ASSERT_NE(it, covers->CoverSpritesMap.end()) << song.SongId;
        EXPECT_TRUE(engine->Assets().Exists(it->second)) << it->second;
    }
    EXPECT_TRUE(engine->Assets().Exists(covers->CoverUserTrack));
    // Captures from here on, so the warning count concerns the second setup alone.
    Engine::LogCapture log(true);
    Glowdash::App::EnsureContentCavers(*engine);  // a second scene's bootstrap
    EXPECT_EQ(Common::InstanceBox::Get<Lumenrun::ContentCavers>(), covers);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u);
}

}  // namespace
