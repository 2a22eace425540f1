/*
 * Adds the "background render" command, which plays a background theme without a window for a
 * given time and saves the last state as a PNG file. The registration binds the options, and
 * Render checks them, builds the preview, steps the engine, draws once and prints a JSON summary.
 * The summary comes last, so it appears only after the picture was saved.
 */
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/BackgroundSettings.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/render/Offscreen.hpp"
#include "platform/render/SceneRenderer.hpp"
#include "presentation/BackgroundPreview.hpp"
#include "tool/Commands.hpp"
#include "tool/Output.hpp"
#include "tool/ToolContext.hpp"

namespace Glowdash::Tool {

namespace {

// The defaults apply to options that are not given. The help texts below repeat them as plain
// text, so change both together.
struct RenderOptions {
    std::string type;
    std::string out;
    double seconds = 3;
    int width = 960;
    int height = 540;
};

void Render(const RenderOptions& options) {
    const auto type = Lumenrun::ParseBackgroundType(options.type);
    // Fail must not return, because the type is dereferenced further down without another check.
    if (!type) Fail("unknown background type: " + options.type);
    if (options.width < 16 || options.width > 4096 || options.height < 16 || options.height > 4096)
        Fail("the picture must be 16 to 4096 pixels each way");
    // Written as a negated range so that NaN, for which both comparisons are false, is rejected
    // too.
    if (!(options.seconds >= 0 && options.seconds <= 60)) Fail("--seconds must be from 0 to 60");

    Engine::Log::SetConsoleEnabled(false);
    ToolContext game(/*seed=*/1, /*frameSeconds=*/1.0 / 30);
    Engine::Context& engine = *game;
    Lumenrun::BuildBackgroundPreview(engine, *type);
    // The factor matches the 1/30 s frame given to the context: 3 s make 90 steps, 0.05 s makes 1
    // as the fraction is dropped, and 0 draws the preview unstepped.
    const auto frames = static_cast<int>(options.seconds * 30);
    for (int i = 0; i < frames; ++i) engine.Step();
    try {
        Engine::OffscreenTarget target(options.width, options.height);
        Engine::SceneRenderer renderer;
        renderer.Render(engine, target.Renderer(), options.width, options.height);
        // Done while the target, whose renderer was used for the drawing, still exists.
        renderer.ReleaseTextures();
        // Held until the end of the try block, so it covers the whole save.
        const auto lock = LockOutputFolder(options.out);
        Engine::SavePng(target.Surface(), options.out);
    } catch (const std::exception& e) {
        Fail(std::string("cannot render the picture: ") + e.what());
    }
    nlohmann::ordered_json out;
    out["type"] = std::string(Lumenrun::BackgroundTypeName(*type));
    out["file"] = options.out;
    out["width"] = options.width;
    out["height"] = options.height;
    out["seconds"] = options.seconds;
    std::cout << Dump(out, 2) << '\n';
}

}  // namespace

void RegisterBackgroundCommands(CLI::App& app) {
    auto* background = app.add_subcommand("background", "the play scene's background themes");
    background->require_subcommand(1);
    auto options = std::make_shared<RenderOptions>();
    auto* render =
        background->add_subcommand("render", "draw one background theme offscreen into a PNG file");
    render
        ->add_option("--type", options->type,
                     "TRIANGLES, WHITE_SPHERE, SNOWFLAKE, WALLS, DONUTS, STANDARD_EQ, CIRCLE_EQ or 0-6")
        ->required();
    render->add_option("--out", options->out, "the PNG file to write")->required();
    render->add_option("--seconds", options->seconds, "seconds of play before the picture (default 3)");
    render->add_option("--width", options->width, "pixels across (default 960)");
    render->add_option("--height", options->height, "pixels down (default 540)");
    render->callback([options] { Render(*options); });
}

}  // namespace Glowdash::Tool
