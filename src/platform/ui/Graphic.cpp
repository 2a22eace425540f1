/*
 * Reads pictures into straight 0xAARRGGBB pixels, cuts an image's rectangle into textured
 * triangles and looks for a font file. Sprite::Load sends SVG markup to FromSvg and has SDL2_image
 * decode the rest; SpriteLibrary keeps the results by path. A vector sprite holds on to its
 * librsvg document and draws it through cairo at each Rasterize, while a raster one samples its
 * stored pixels. Image::FillTriangles is pure geometry and reads no more of the sprite than its
 * size and border. A picture that cannot be loaded comes back as null, which callers must expect.
 */
#include "platform/ui/Graphic.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/engine/Log.hpp"
#include "platform/engine/Resources.hpp"

namespace Engine::UI {

namespace {
constexpr float Pi = 3.14159265358979f;
}

// Owns one reference to the librsvg handle. Being held by a unique_ptr, it releases that reference
// once, either with the sprite or on the early return in FromSvg when the size is unusable.
struct Sprite::SvgDocument {
    RsvgHandle* handle = nullptr;
    ~SvgDocument() {
        if (handle != nullptr) g_object_unref(handle);
    }
};

namespace {
// The root's data-slice="left bottom right top", when the text has one.
SpriteBorder SliceOf(std::string_view svg) {
    SpriteBorder b;
    constexpr std::string_view key = "data-slice=\"";
    auto at = svg.find(key);
    if (at == std::string_view::npos) return b;
    std::string values(svg.substr(at + key.size(), svg.find('"', at + key.size()) - at - key.size()));
    float v[4] = {0, 0, 0, 0};
    const char* p = values.c_str();
    for (float& x : v) {
        char* end = nullptr;
        x = std::strtof(p, &end);
        // strtof skips white space and nothing else, so the values must be separated by spaces. 12
        // 8 10 6 gives left 12, bottom 8, right 10, top 6; in 12,8,10,6 the second read stops at
        // the comma and the whole border is dropped. Too few values or a negative one end the same
        // way.
        if (end == p || !std::isfinite(x) || x < 0) return SpriteBorder{};
        p = end;
    }
    return SpriteBorder{v[0], v[1], v[2], v[3]};
}

// Takes over the error and frees it, so the caller must not touch it afterwards. A null error
// gives the fallback text.
std::string Describe(GError* error) {
    std::string text = error != nullptr && error->message != nullptr ? error->message : "not an SVG document";
    if (error != nullptr) g_error_free(error);
    return text;
}
}  // namespace

Sprite::Sprite(int width, int height, std::vector<uint32_t> rgba)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(std::move(rgba)) {
    // Makes the pixel count agree with the size whatever was passed: missing pixels become
    // transparent, surplus ones are cut. Rasterize indexes by width_ and height_ and relies on
    // this.
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
}

Sprite::Sprite(std::unique_ptr<SvgDocument> svg, int width, int height)
    : width_(width), height_(height), svg_(std::move(svg)) {}

Sprite::~Sprite() = default;

// Although const, the first call on a vector sprite writes the mutable pixels_, so two threads
// must not make that call together.
const std::vector<uint32_t>& Sprite::Pixels() const {
    if (svg_ != nullptr && pixels_.empty()) pixels_ = Rasterize(width_, height_);
    return pixels_;
}

std::shared_ptr<Sprite> Sprite::FromSvg(std::string_view svg, const std::string& name) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (handle == nullptr) {
        Log::Warning("Sprite could not be read: " + name + " (" + Describe(error) + ")");
        return nullptr;
    }
    auto doc = std::make_unique<SvgDocument>();
    doc->handle = handle;
    gdouble w = 0, h = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) == FALSE) {
        // No absolute width and height: the viewBox gives the size.
        gboolean hasW = FALSE, hasH = FALSE, hasViewBox = FALSE;
        RsvgLength lw, lh;
        RsvgRectangle viewBox;
        rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasViewBox, &viewBox);
        if (hasViewBox == TRUE) w = viewBox.width, h = viewBox.height;
    }
    // Negated as a whole so that a NaN size is refused too. The lower limit keeps the rounded size
    // at 1 or more; the upper one equals the limit in Rasterize, which gives no pixels beyond it.
    if (!(w >= 1 && h >= 1 && w <= 16384 && h <= 16384)) {
        Log::Warning("Sprite could not be read: " + name + " (no usable size)");
        return nullptr;
    }
    std::shared_ptr<Sprite> sprite(
        new Sprite(std::move(doc), static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))));
    sprite->name = name;
    sprite->border = SliceOf(svg);
    return sprite;
}

std::vector<uint32_t> Sprite::Rasterize(int width, int height) const {
    std::vector<uint32_t> out;
    if (width < 1 || height < 1 || width > 16384 || height > 16384) return out;
    out.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    if (svg_ == nullptr) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Nearest pixel by integer division: for a raster 4 wide drawn at width 8, column
                // 5 reads 5 * 4 / 8 = 2. A raster without pixels gives -1 here and the output
                // stays transparent.
                int sx = std::min(width_ - 1, x * width_ / width),
                    sy = std::min(height_ - 1, y * height_ / height);
                if (sx >= 0 && sy >= 0)
                    out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x)] =
                        pixels_[static_cast<std::size_t>(sy) * static_cast<std::size_t>(width_) +
                                static_cast<std::size_t>(sx)];
            }
        return out;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        out.clear();
        return out;
    }
    cairo_t* cr = cairo_create(surface);
    RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    GError* error = nullptr;
    if (rsvg_handle_render_document(svg_->handle, cr, &viewport, &error) == FALSE)
        Log::Warning("Sprite could not be drawn: " + name + " (" + Describe(error) + ")");
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // Cairo's pixels are premultiplied native-endian ARGB; ours are straight.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        uint32_t* dst = out.data() + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            uint32_t p = row[x], a = p >> 24;
            if (a == 0) {
                dst[x] = 0;
                continue;
            }
            // Divides the alpha back out, with a / 2 added to round to nearest: at a = 128 a
            // stored 64 becomes (64 * 255 + 64) / 128 = 128. The min keeps a channel from spilling
            // into its neighbour's bits. Alpha 0 has to be dealt with before this division.
            auto un = [&](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
            dst[x] = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
        }
    }
    cairo_surface_destroy(surface);
    return out;
}

std::shared_ptr<Sprite> Sprite::Load(const Resources& resources, const std::string& path) {
    auto bytes = resources.LoadBytes(path);
    if (!bytes || bytes->empty()) {
        Log::Warning("Sprite not found: " + path);
        return nullptr;
    }
    // SVG by name or by content (markup starts with '<'; PNG and JPEG never do).
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    std::string_view ext = path.size() >= 4 ? std::string_view(path).substr(path.size() - 4) : "";
    auto first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (ext == ".svg" || ext == ".SVG" || (first != std::string_view::npos && text[first] == '<'))
        return FromSvg(text, path);
    // SDL reads from `bytes` in place, so that buffer must live until the decode is done. The 1
    // makes IMG_Load_RW close rw, on failure as well.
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

std::shared_ptr<Sprite> SpriteLibrary::Get(const std::string& path) {
    auto it = sprites_.find(path);
    if (it == sprites_.end()) it = sprites_.emplace(path, Sprite::Load(resources_, path)).first;
    return it->second;
}

std::shared_ptr<Sprite> Sprite::Circle(int diameter) {
    diameter = std::max(diameter, 2);
    std::vector<uint32_t> px(static_cast<std::size_t>(diameter) * static_cast<std::size_t>(diameter));
    float r = static_cast<float>(diameter) / 2;
    for (int y = 0; y < diameter; ++y)
        for (int x = 0; x < diameter; ++x) {
            float dx = static_cast<float>(x) + 0.5f - r, dy = static_cast<float>(y) + 0.5f - r;
            // Alpha falls from 1 to 0 across the last pixel inside the radius, measured at pixel
            // centres. With diameter 4 (r = 2) the pixel at x 1, y 0 lies 1.58 from the centre, so
            // its alpha is 0.42, stored as 107; the corner pixel at 2.12 gets 0.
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
    // clamp would pass NaN on, as its comparisons are all false, and NaN would then get past the f
    // <= 0 test in FillTriangles.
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
    if (Type == ImageType::Sliced && sprite != nullptr && !sprite->border.IsZero() && sprite->Width() > 0 &&
        sprite->Height() > 0) {
        const SpriteBorder& b = sprite->border;
        auto w = static_cast<float>(sprite->Width()), h = static_cast<float>(sprite->Height());
        float k = std::max(SliceScale, 0.0f);
        float l = b.left * k, rt = b.right * k, bo = b.bottom * k, tp = b.top * k;
        // Borders wider than the rectangle shrink together.
        if (l + rt > r.width && l + rt > 0) {
            // Both sides keep their ratio: borders of 30 and 10 on a width of 20 are scaled by 20
            // / 40 to 15 and 5. The middle column then has no width and is skipped below.
            float s = r.width / (l + rt);
            l *= s, rt *= s;
        }
        if (bo + tp > r.height && bo + tp > 0) {
            float s = r.height / (bo + tp);
            bo *= s, tp *= s;
        }
        const float xs[4] = {r.x, r.x + l, r.XMax() - rt, r.XMax()};
        const float ys[4] = {r.y, r.y + bo, r.YMax() - tp, r.YMax()};  // up
        // The texture is cut by the border in sprite units, untouched by SliceScale or the
        // shrinking: a left border of 10 on a sprite 40 wide cuts at u 0.25 however wide it is
        // drawn.
        const float us[4] = {0, b.left / w, 1 - b.right / w, 1};
        const float vs[4] = {1, 1 - b.bottom / h, b.top / h, 0};  // v down
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
                FillVertex a{{xs[i], ys[j]}, {us[i], vs[j]}}, bl{{xs[i], ys[j + 1]}, {us[i], vs[j + 1]}},
                    c{{xs[i + 1], ys[j + 1]}, {us[i + 1], vs[j + 1]}},
                    d{{xs[i + 1], ys[j]}, {us[i + 1], vs[j]}};
                out.insert(out.end(), {a, bl, c, a, c, d});
            }
        return;
    }
    float f = Type == ImageType::Filled ? fillAmount_ : 1.0f;
    if (f <= 0) return;
    if (Type == ImageType::Simple || f >= 1) {
        quad(0, 0, 1, 1);
        return;
    }
    // Here f lies strictly between 0 and 1. In the straight methods an Origin other than 1 counts
    // as left or bottom: a Horizontal fill of 0.3 covers u 0 to 0.3, or 0.7 to 1 with Origin 1.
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
    // Casts a ray from the centre and scales it until its longer component is 0.5, which is the
    // border. Turn 0 points to (0, -1) and lands in the middle of the bottom edge, turn 0.125 in
    // the bottom left corner. The longer component of a unit vector is at least 0.7, so the
    // divisor is never near zero.
    auto edgePoint = [&](float turns) {
        float a = turns * 2 * Pi;
        float dx = -std::sin(a), dy = -std::cos(a);
        float scale = 0.5f / std::max(std::abs(dx), std::abs(dy));
        return at(0.5f + dx * scale, 0.5f + dy * scale);
    };
    // About one step for each 64th of a turn, but at least 4: f = 0.25 gives 16. Since f is below
    // 1 here, there are at most 64, which the size of `stops` depends on.
    const int steps = std::max(4, static_cast<int>(std::ceil(f * 64)));
    FillVertex centre = at(0.5f, 0.5f);
    float dir = Clockwise ? 1.0f : -1.0f;
    // Break the sweep at the rectangle's corners so the rim stays on the border.
    std::array<float, 64 + 1 + 4> stops{};  // at most 64 steps, their end and four corners
    std::size_t count = 0;
    for (int i = 0; i <= steps; ++i) stops[count++] = f * static_cast<float>(i) / static_cast<float>(steps);
    // Turns each corner into its distance from the start along the sweep, wrapped into [0, 1), and
    // keeps it if the sweep passes it. From the top (0.5), clockwise with f = 0.3, corner 0.625
    // gives 0.125 and is kept, while 0.375 wraps to 0.875 and is not. Without these stops a
    // triangle would cut straight across a corner.
    for (float corner : {0.125f, 0.375f, 0.625f, 0.875f}) {
        float rel = corner - start;
        if (!Clockwise) rel = start - corner;
        rel -= std::floor(rel);
        if (rel > 0 && rel < f) stops[count++] = rel;
    }
    // The corners were appended last, so they are sorted into sweep order. One that falls on a
    // regular step leaves a pair of equal stops, which the loop skips.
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
        // Directory order is unspecified, so sorting makes the choice repeatable. The first file
        // of the wanted weight wins, judged by "Bold" in its name; failing that, a shipped font of
        // the other weight is preferred to a system one.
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
    // The last resort takes the first .ttf met, in whatever order the folders are walked and
    // without regard to `bold`.
    if (fs::is_directory("/usr/share/fonts", ec))
        for (auto it = fs::recursive_directory_iterator("/usr/share/fonts", ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->path().extension() == ".ttf") return it->path().string();
    return std::nullopt;
}

}  // namespace Engine::UI
