#include <gtest/gtest.h>

#include "app/ArtSheet.hpp"
#include "platform/engine/Log.hpp"
#include "platform/render/Offscreen.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/UIRenderer.hpp"
#include "support/Headless.hpp"

namespace {

// The sample sheet shows every shipped picture: each icon and cover loads (no warning, no
// sprite-less image besides the backdrop) and the whole sheet draws.
TEST(ArtSheet, EveryPictureLoadsAndDraws) {
    TestSupport::HeadlessEngine engine;
    Engine::LogCapture log(true);
    Glowdash::App::BuildArtSheet(*engine);
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u);
    Engine::GameObject* sheet = engine->Find("ArtSheet");
    ASSERT_NE(sheet, nullptr);
    int pictures = 0, bare = 0;
    for (Engine::Transform* child : sheet->transform().Children())
        if (auto* image = child->gameObject().GetComponent<Engine::UI::Image>()) {
            ++pictures;
            if (image->sprite == nullptr) ++bare;
        }
    EXPECT_EQ(bare, 1);                                                               // the backdrop
    EXPECT_GE(pictures, static_cast<int>(Glowdash::App::ArtIconNames().size()) + 8);  // icons and covers
    Engine::OffscreenTarget target(1280, 720);
    Engine::UI::UIRenderer ui;
    EXPECT_GE(ui.Render(*engine, target.Renderer()), static_cast<std::size_t>(pictures));
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 0u);
    ui.ReleaseTextures();
}

}  // namespace
