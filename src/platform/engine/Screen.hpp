// The screen the game draws to: its size in pixels and whether it fills the display. The window
// host (or the headless runner) keeps it current; the camera's pixel size and the interface's
// layout read it. Before any host sets it, it is 1280 x 720, windowed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace Engine {

class Screen {
public:
    static constexpr int32_t DefaultWidth = 1280;
    static constexpr int32_t DefaultHeight = 720;

    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    // Sizes below 1 pixel are raised to 1.
    void SetSize(int32_t width, int32_t height) {
        width_ = std::max<int32_t>(1, width);
        height_ = std::max<int32_t>(1, height);
    }

    bool FullScreen() const { return fullScreen_; }
    void SetFullScreen(bool fullScreen) { fullScreen_ = fullScreen; }
    // The game asks the host to go fullscreen or back; a window host takes the request at its next
    // frame (a headless host ignores it).
    void RequestFullScreen(bool fullScreen) { request_ = fullScreen; }
    std::optional<bool> TakeFullScreenRequest() { return std::exchange(request_, std::nullopt); }

private:
    int32_t width_ = DefaultWidth;
    int32_t height_ = DefaultHeight;
    bool fullScreen_ = false;
    std::optional<bool> request_;
};

}  // namespace Engine
