/*
 * Checks that the background themes build hidden and complete, that their pictures can be told
 * apart, and that the command-line tool renders one to a file. The first case builds the whole set
 * in one engine and then wakes the equalizers. The second renders each theme's preview in an
 * engine of its own and compares the pixels pair by pair. The last one runs the tool as a user
 * would and reads its exit code, its output and the picture it wrote.
 */
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/IEqualizer.hpp"
#include "platform/engine/Log.hpp"
#include "platform/render/Offscreen.hpp"
#include "platform/render/ParticleSystem.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "presentation/BackgroundPreview.hpp"
#include "presentation/BackgroundThemes.hpp"
#include "presentation/SpectrumEqualizer.hpp"
#include "support/Headless.hpp"
#include "support/RunTool.hpp"

using namespace Lumenrun;
using TestSupport::HeadlessEngine;

namespace {

constexpr int W = 192, H = 108;

TEST(BackgroundThemes, OneHiddenThemePerTypeThatBuildsWithoutErrors) {
    HeadlessEngine engine(1.0 / 30);
    // Capturing starts before the build, so errors logged while the themes are made are counted
    // too.
    Engine::LogCapture log(true);
    BackgroundThemes themes = BuildBackgroundThemes(*engine);
    ASSERT_EQ(themes.Configs.size(), 7u);
    for (size_t i = 0; i < themes.Configs.size(); ++i) {
        const BackgroundConfig& c = themes.Configs[i];
        // The position in Configs equals the enum value, so a type can serve as an index.
        EXPECT_EQ(c.Type, static_cast<BackgroundType>(i));
        // A theme may lack plain objects or equalizers, but not both.
        EXPECT_FALSE(c.OtherObjects.empty() && c.Equalizers.empty()) << i;
        EXPECT_FALSE(c.ParticleSystems.empty()) << i;
        for (auto* o : c.OtherObjects) EXPECT_FALSE(o->ActiveInHierarchy());
        for (auto* p : c.ParticleSystems) EXPECT_FALSE(p->gameObject().ActiveInHierarchy());
        for (auto* e : c.Equalizers) EXPECT_FALSE(e->gameObject().ActiveInHierarchy());
    }
    EXPECT_FALSE(themes.Materials.empty());
    // Shown, every equalizer sets itself up.
    for (const BackgroundConfig& c : themes.Configs)
        for (IEqualizer* e : c.Equalizers) {
            // Showing the object wakes the equalizer, and its bars are made then, so the column
            // checks have to come after this.
            e->gameObject().SetActive(true);
            auto* bars = dynamic_cast<SpectrumEqualizer*>(e);
            ASSERT_NE(bars, nullptr);
            EXPECT_TRUE(bars->IsConfigured());
            EXPECT_EQ(bars->Columns().size(), static_cast<size_t>(bars->ColumnCount));
        }
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
}

// The picture of each theme after two seconds of play differs clearly from every other's.
TEST(BackgroundThemes, EveryThemeLooksDifferent) {
    std::array<std::vector<Engine::Color32>, 7> pictures;
    // A new engine for each theme keeps objects and random state of one picture out of the next.
    for (int t = 0; t < 7; ++t) {
        HeadlessEngine engine(1.0 / 30);
        Engine::LogCapture log(true);
        BuildBackgroundPreview(*engine, static_cast<BackgroundType>(t));
        engine.Step(60);
        Engine::OffscreenTarget target(W, H);
        Engine::SceneRenderer renderer;
        renderer.Render(*engine, target.Renderer(), W, H);
        renderer.ReleaseTextures();
        // Pixels are stored row by row in the same order for each theme, so equal indices below
        // mean the same place in two pictures.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) pictures[static_cast<size_t>(t)].push_back(target.PixelAt(x, y));
        EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
    }
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b) {
            int differing = 0;
            for (size_t i = 0; i < pictures[a].size(); ++i) {
                const Engine::Color32 p = pictures[a][i], q = pictures[b][i];
                // The limit applies to the sum over three channels: a difference of 16 in each
                // gives 48 and does not count, 17 in each gives 51 and does.
                if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 48) ++differing;
            }
            // The picture has 192 x 108 = 20736 pixels and the division yields 829, so at least
            // 830 pixels, about 4 percent, must differ.
            EXPECT_GT(differing, W * H / 25) << BackgroundTypeName(static_cast<BackgroundType>(a)) << " and "
                                             << BackgroundTypeName(static_cast<BackgroundType>(b));
        }
}

TEST(BackgroundTool, RenderWritesAPictureAndRefusesUnknownTypes) {
    TestSupport::TempFolder dir;
    const auto file = dir / "walls.png";
    const auto result =
        TestSupport::RunTool({"background", "render", "--type", "WALLS", "--out", file.string(), "--seconds",
                              "1", "--width", "64", "--height", "36"});
    // Stops here on failure, since the output would then not have to be JSON and parsing it could
    // throw.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json.at("type"), "WALLS");
    EXPECT_EQ(json.at("file"), file.string());
    SDL_Surface* picture = IMG_Load(file.c_str());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->w, 64);
    EXPECT_EQ(picture->h, 36);
    // IMG_Load hands the surface over to the caller, who has to free it.
    SDL_FreeSurface(picture);

    // An unknown name, a number one past the last type (0 to 6), and a valid type with an empty
    // width.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--type", "PLAID"}, std::vector<std::string>{"--type", "7"},
          std::vector<std::string>{"--type", "3", "--width", "0"}}) {
        std::vector<std::string> all{"background", "render", "--out", (dir / "x.png").string()};
        all.insert(all.end(), args.begin(), args.end());
        const auto bad = TestSupport::RunTool(all);
        // A refusal means exit code 1, nothing on standard output and exactly one line of error
        // text.
        EXPECT_EQ(bad.exitCode, 1);
        EXPECT_TRUE(bad.out.empty());
        EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    }
    // The refused runs share one output path, so a single look afterwards covers them all.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.png"));
}

}  // namespace
