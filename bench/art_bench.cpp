// The cost of vector artwork: rasterising icons, a nine-slice row background and a song cover
// at the sizes the interface draws them (1280 x 720 and 4K canvas scales), and a steady menu-like
// frame of 12 rows (background, cover, dish, play glyph, three stars) drawn offscreen at
// 1280 x 720 once every picture is cached.
#include <benchmark/benchmark.h>

#include <string>

#include "core/CatalogueAssets.hpp"
#include "core/ContentPack.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Resources.hpp"
#include "platform/render/Offscreen.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/UIRenderer.hpp"
#include "presentation/CoverArt.hpp"
#include "support/Headless.hpp"

namespace {

using namespace Engine;

void BM_RasteriseIcon(benchmark::State& state) {
    auto sprite = UI::Sprite::Load(Resources::Default(), "art/star.svg");
    const int size = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(sprite->Rasterize(size, size));
    state.SetLabel(std::to_string(size) + " px");
}
BENCHMARK(BM_RasteriseIcon)->Arg(64)->Arg(192)->Unit(benchmark::kMicrosecond);

// The row background at its sliced raster size: 1 (1280 x 720) and 3 (4K) pixels per unit.
void BM_RasteriseRowBackground(benchmark::State& state) {
    auto sprite = UI::Sprite::Load(Resources::Default(), "art/row.svg");
    const int k = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(sprite->Rasterize(sprite->Width() * k, sprite->Height() * k));
}
BENCHMARK(BM_RasteriseRowBackground)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// A catalogue song's cover the first time a row shows it: colour the template, parse, rasterise
// at 100 x 100 (a row's cover at 1280 x 720) and 300 x 300 (4K).
void BM_FirstCoverOfASong(benchmark::State& state) {
    Resources assets = Resources::Default();
    auto cavers =
        Lumenrun::SettingsAssets::LoadContentCavers([&](const std::string& p) { return assets.LoadText(p); });
    auto content = Lumenrun::ContentPack::LoadFromCSV(assets.LoadText("Content").value_or(""));
    cavers->Initialize(content);
    const int size = static_cast<int>(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        Lumenrun::CoverArt::CoverStore store(assets, *cavers);  // nothing cached
        auto cover = store.For(content.TrackPack[i++ % content.TrackPack.size()]);
        benchmark::DoNotOptimize(cover->Rasterize(size, size));
    }
}
BENCHMARK(BM_FirstCoverOfASong)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_MenuLikeFrameCached(benchmark::State& state) {
    TestSupport::HeadlessEngine engine(1.0 / 60);
    Context& ctx = *engine;
    ctx.GetScreen().SetSize(1280, 720);
    auto& root = ctx.CreateGameObject("Canvas");
    root.AddComponent<UI::Canvas>().ReferenceResolution = {1280, 720};
    root.AddComponent<UI::RectTransform>();
    Resources assets = Resources::Default();
    auto load = [&](const char* name) {
        return UI::Sprite::Load(assets, std::string("art/") + name + ".svg");
    };
    auto row = load("row"), dish = load("dish"), play = load("play"), star = load("star");
    auto cavers =
        Lumenrun::SettingsAssets::LoadContentCavers([&](const std::string& p) { return assets.LoadText(p); });
    auto content = Lumenrun::ContentPack::LoadFromCSV(assets.LoadText("Content").value_or(""));
    cavers->Initialize(content);
    Lumenrun::CoverArt::CoverStore covers(assets, *cavers);
    auto add = [&](float x, float y, float w, float h, std::shared_ptr<UI::Sprite> sprite,
                   bool sliced = false) {
        auto& o = ctx.CreateGameObject("Widget", &root.transform());
        auto& r = o.AddComponent<UI::RectTransform>();
        r.SetAnchors({0, 1}, {0, 1});
        r.Pivot = {0, 1};
        r.AnchoredPosition = {x, y};
        r.SizeDelta = {w, h};
        auto& image = o.AddComponent<UI::Image>();
        image.sprite = std::move(sprite);
        if (sliced) image.Type = UI::ImageType::Sliced;
    };
    for (int i = 0; i < 12; ++i) {
        float y = -10 - static_cast<float>(i) * 60;
        add(40, y, 1200, 56, row, true);
        add(50, y - 4, 48, 48,
            covers.For(content.TrackPack[static_cast<std::size_t>(i) % content.TrackPack.size()]));
        add(110, y - 4, 48, 48, dish);
        add(122, y - 16, 24, 24, play);
        for (int s = 0; s < 3; ++s) add(1050 + 50.0f * static_cast<float>(s), y - 8, 40, 40, star);
    }
    OffscreenTarget target(1280, 720);
    UI::UIRenderer ui;
    ui.Render(ctx, target.Renderer());  // rasterise once
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui.Render(ctx, target.Renderer()));
        SDL_RenderFlush(target.Renderer());
    }
    state.counters["rasterisations"] = static_cast<double>(ui.Rasterisations());
    ui.ReleaseTextures();
}
BENCHMARK(BM_MenuLikeFrameCached)->Unit(benchmark::kMicrosecond);

}  // namespace
