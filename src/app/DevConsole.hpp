// Developer tools: a console of typed commands and a frame-rate display, on a canvas kept across
// scene loads above the scenes' canvases and below the ad stand-in (an ad it asks for covers it).
//
// - Only in developer mode (`DevMode`): F1 or the backquote key opens and closes the console, F3
//   shows and hides the frame rate. Without it those keys do nothing.
// - The console is the `Console` object (the start-up manager's `gmCommand`): it is open while
//   that object is active, however it was switched. While open it asks for text input
//   (`Engine::TextInputRequest`), so typed text and the keys come to it and not to the scene:
//   text is appended to the input line (backquotes dropped), Backspace removes the last
//   character, Return runs the line, Escape, F1 and the backquote key close it.
// - Commands (answers appended to the output, which keeps the last `OutputLines` lines, and
//   logged): "help"; "fps" (the frame-rate display on or off); "scene NAME" (loads a registered
//   scene); "ads interstitial|rewarded" (through `Lumenrun::Advertising`, reporting the answer; a
//   test ad grants nothing); "crosspromo init|interstitial|rewarded" (the house-ads client:
//   activation, or a show request whose answer is reported); "quality low|medium|high" (the context's
//   `Engine::RenderQuality`, see `QualityFor`).
// - The frame rate is frames per second of real time, measured over windows of 0.5 s, with the
//   1 % low of the last 1000 frames beside it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ReceiverComponent.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/render/RenderQuality.hpp"

namespace Engine {
class Context;
namespace UI {
class Text;
}
}  // namespace Engine

namespace Glowdash::App {

// Frames per second over windows of real time: `Tick` counts one frame of `seconds`; at the end of
// each window of `WindowSeconds` the rate becomes that window's frames over its length. 0 before
// the first window ends. `OnePercentLow` is the rate of the slowest 1 % of the last `History`
// frames (at least the slowest one): their count over their summed duration; 0 before any frame.
class FrameRateMeter {
public:
    static constexpr double WindowSeconds = 0.5;
    static constexpr std::size_t History = 1000;

    void Tick(double seconds);
    double Fps() const { return fps_; }
    double OnePercentLow() const;

private:
    std::array<double, History> recent_{};
    std::size_t next_ = 0, count_ = 0;
    double elapsed_ = 0;
    int frames_ = 0;
    double fps_ = 0;
};

// The settings of a quality level: "low" (particles at a quarter of their rate, no glows),
// "medium" (particles at half rate, glows), "high" (full rate, glows). False for other names.
bool QualityFor(std::string_view level, Engine::RenderQuality& out);

class DevConsole : public Lumenrun::ReceiverComponentOf<Engine::KeyPressedSignal, Engine::TextKeySignal,
                                                        Engine::TextInputSignal> {
public:
    static constexpr int SortingOrder = 900;  // below the ad stand-in (1000)
    static constexpr std::size_t OutputLines = 6;

    bool DevMode = false;
    Engine::GameObject* Console = nullptr;  // the panel: the console is open while it is active
    Engine::UI::Text* TextInput = nullptr;
    Engine::UI::Text* TextOutput = nullptr;
    Engine::UI::Text* TextFps = nullptr;

    bool IsOpen() const;
    void SetOpen(bool open);
    bool FpsShown() const { return fpsShown_; }
    const std::string& Input() const { return input_; }
    const std::vector<std::string>& Output() const { return output_; }

    // Runs one command line as Return would.
    void Run(const std::string& line);

    void HandleSignal(const Engine::KeyPressedSignal& signal) override;
    void HandleSignal(const Engine::TextKeySignal& signal) override;
    void HandleSignal(const Engine::TextInputSignal& signal) override;

    void Update() override;
    void OnDestroy() override;

private:
    void Print(const std::string& line);
    void Refresh();
    void SyncTextInput();

    std::string input_;
    std::vector<std::string> output_;
    bool fpsShown_ = false;
    FrameRateMeter meter_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for ad answers after destruction
};

// Whether developer mode is on: `flag` (--dev) or GLOWDASH_DEV=1.
bool DevModeEnabled(bool flag);

// Builds the developer tools (console closed, frame rate hidden), kept across scenes.
DevConsole& CreateDevConsole(Engine::Context& ctx, bool devMode);

}  // namespace Glowdash::App
