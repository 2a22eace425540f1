#include "platform/ui/Graphic.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"

namespace Engine::UI {

namespace {
constexpr float Pi = 3.14159265358979f;
}

Sprite::Sprite(int width, int height, std::vector<uint32_t> rgba)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(std::move(rgba)) {
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
}

std::shared_ptr<Sprite> Sprite::Load(const Resources& resources, const std::string& path) {
    auto bytes = resources.LoadBytes(path);
    if (!bytes || bytes->empty()) {
        Log::Warning("Sprite not found: " + path);
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
    SDL_Surface* loaded = rw != nullptr ? IMG_Load_RW(rw, 1) : nullptr;
    if (loaded == nullptr) {
        Log::Warning("Sprite could not be read: " + path);
        return nullptr;
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (argb == nullptr) return nullptr;
    std::vector<uint32_t> px(static_cast<std::size_t>(argb->w) * static_cast<std::size_t>(argb->h));
    for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                            static_cast<std::ptrdiff_t>(y) * argb->pitch);
        std::copy(row, row + argb->w, px.begin() + static_cast<std::ptrdiff_t>(y) * argb->w);
    }
    auto sprite = std::make_shared<Sprite>(argb->w, argb->h, std::move(px));
    sprite->name = path;
    SDL_FreeSurface(argb);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::Circle(int diameter) {
    diameter = std::max(diameter, 2);
    std::vector<uint32_t> px(static_cast<std::size_t>(diameter) * static_cast<std::size_t>(diameter));
    float r = static_cast<float>(diameter) / 2;
    for (int y = 0; y < diameter; ++y)
        for (int x = 0; x < diameter; ++x) {
            float dx = static_cast<float>(x) + 0.5f - r, dy = static_cast<float>(y) + 0.5f - r;
            float a = std::clamp(r - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            auto alpha = static_cast<uint32_t>(std::lround(a * 255));
            px[static_cast<std::size_t>(y) * static_cast<std::size_t>(diameter) +
               static_cast<std::size_t>(x)] = (alpha << 24) | 0x00FFFFFFu;
        }
    auto s = std::make_shared<Sprite>(diameter, diameter, std::move(px));
    s->name = "circle";
    return s;
}

Rect Graphic::ScreenRect() const {
    auto* rt = GetComponent<RectTransform>();
    return rt != nullptr ? rt->ScreenRect() : Rect{};
}

void Image::SetFillAmount(float amount) {
    fillAmount_ = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

std::vector<FillVertex> Image::FillTriangles(const Rect& r) const {
    std::vector<FillVertex> out;
    FillTriangles(r, out);
    return out;
}

void Image::FillTriangles(const Rect& r, std::vector<FillVertex>& out) const {
    out.clear();
    auto at = [&](float u, float v) {  // u across, v up (0 at the bottom)
        return FillVertex{{r.x + u * r.width, r.y + v * r.height}, {u, 1 - v}};
    };
    auto quad = [&](float u0, float v0, float u1, float v1) {
        FillVertex a = at(u0, v0), b = at(u0, v1), c = at(u1, v1), d = at(u1, v0);
        out.insert(out.end(), {a, b, c, a, c, d});
    };
    float f = Type == ImageType::Filled ? fillAmount_ : 1.0f;
    if (f <= 0) return;
    if (Type == ImageType::Simple || f >= 1) {
        quad(0, 0, 1, 1);
        return;
    }
    switch (Method) {
        case FillMethod::Horizontal:
            if (Origin == 1)
                quad(1 - f, 0, 1, 1);
            else
                quad(0, 0, f, 1);
            return;
        case FillMethod::Vertical:
            if (Origin == 1)
                quad(0, 1 - f, 1, 1);
            else
                quad(0, 0, 1, f);
            return;
        case FillMethod::Radial360:
            break;
    }
    // Radial: a fan around the centre from the origin direction, sweeping f of the full turn.
    // The fan's rim follows the rectangle's border (a ray from the centre cut at the edge).
    // Angles in turns, clockwise on screen from "down": bottom 0, left 0.25, top 0.5, right 0.75.
    static constexpr float originAngle[4] = {0.0f, 0.75f, 0.5f, 0.25f};  // Bottom, Right, Top, Left
    float start = originAngle[std::clamp(Origin, 0, 3)];
    auto edgePoint = [&](float turns) {
        float a = turns * 2 * Pi;
        float dx = -std::sin(a), dy = -std::cos(a);
        float scale = 0.5f / std::max(std::abs(dx), std::abs(dy));
        return at(0.5f + dx * scale, 0.5f + dy * scale);
    };
    const int steps = std::max(4, static_cast<int>(std::ceil(f * 64)));
    FillVertex centre = at(0.5f, 0.5f);
    float dir = Clockwise ? 1.0f : -1.0f;
    // Break the sweep at the rectangle's corners so the rim stays on the border.
    std::array<float, 64 + 1 + 4> stops{};  // at most 64 steps, their end and four corners
    std::size_t count = 0;
    for (int i = 0; i <= steps; ++i) stops[count++] = f * static_cast<float>(i) / static_cast<float>(steps);
    for (float corner : {0.125f, 0.375f, 0.625f, 0.875f}) {
        float rel = corner - start;
        if (!Clockwise) rel = start - corner;
        rel -= std::floor(rel);
        if (rel > 0 && rel < f) stops[count++] = rel;
    }
    std::sort(stops.begin(), stops.begin() + static_cast<std::ptrdiff_t>(count));
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (stops[i + 1] - stops[i] <= 0) continue;
        FillVertex p = edgePoint(start + dir * stops[i]);
        FillVertex q = edgePoint(start + dir * stops[i + 1]);
        out.insert(out.end(), {centre, p, q});
    }
}

std::optional<std::string> FindFont(const Resources& resources, const std::string& requested, bool bold) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!requested.empty() && fs::is_regular_file(requested, ec)) return requested;
    fs::path shipped = resources.Root() / "fonts";
    if (fs::is_directory(shipped, ec)) {
        std::vector<fs::path> fonts;
        for (const auto& e : fs::directory_iterator(shipped, ec))
            if (e.path().extension() == ".ttf") fonts.push_back(e.path());
        std::sort(fonts.begin(), fonts.end());
        for (const auto& p : fonts) {
            bool isBold = p.filename().string().find("Bold") != std::string::npos;
            if (isBold == bold) return p.string();
        }
        if (!fonts.empty()) return fonts.front().string();
    }
    const char* name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF",
                            "/usr/share/fonts/dejavu", "/usr/local/share/fonts"}) {
        fs::path p = fs::path(dir) / name;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    if (fs::is_directory("/usr/share/fonts", ec))
        for (auto it = fs::recursive_directory_iterator("/usr/share/fonts", ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->path().extension() == ".ttf") return it->path().string();
    return std::nullopt;
}

}  // namespace Engine::UI
