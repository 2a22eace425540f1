/*
 * Draws the interface: Render collects the active canvases, sorts them and walks each object tree,
 * turning images, texts and the focus ring into calls on a UIBackend. The SDL backend answers
 * those calls with textures that it keeps between frames. BeginFrame clears the `seen` marks,
 * drawing sets them, and EndFrame frees what went unused, so the calls must come in that order.
 * Between BeginCached and EndCached the calls are recorded instead of drawn; EndCached then
 * compares them with the last recording and either copies the finished picture, composes it again
 * or draws directly.
 */
#include "platform/ui/UIRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <typeinfo>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Focus.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Engine::UI {

namespace {
// Depth first, parents before children. The search stops at an enabled canvas: one nested below it
// is not listed, and its objects are drawn by the outer canvas's walk. A disabled canvas component
// does not stop the search, so canvases under it are still found.
void CollectCanvases(Transform& t, std::vector<Canvas*>& out) {
    GameObject& o = t.gameObject();
    if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
    if (auto* c = o.GetComponent<Canvas>(); c != nullptr && c->IsActiveAndEnabled()) {
        out.push_back(c);
        return;
    }
    for (Transform* child : t.Children()) CollectCanvases(*child, out);
}

// Disjoint rectangles give 0 x 0 at the origin. Any mask nested further inside then intersects
// with an empty rectangle and stays empty too.
SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect r;
    if (SDL_IntersectRect(&a, &b, &r) == SDL_FALSE) return {0, 0, 0, 0};
    return r;
}

// SDL's 2D renderer: rectangles as filled rectangles, triangles through SDL_RenderGeometry, one
// texture per text and per sprite (those not drawn in a frame are freed at its end).
class SdlUIBackend final : public UIBackend {
public:
    // `settings` and the counters are held by reference or pointer and must outlive the backend.
    // `cacheStats` needs room for two values: [0] counts composed cache pictures, [1] counts those
    // copied unchanged.
    SdlUIBackend(SDL_Renderer* renderer, const UIRenderer& settings, std::size_t& rasterisations,
                 std::size_t* cacheStats)
        : renderer_(renderer),
          settings_(settings),
          rasterisations_(rasterisations),
          cacheStats_(cacheStats) {}
    ~SdlUIBackend() override {
        for (auto& [k, e] : texts_)
            if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
        for (auto& [k, e] : sprites_)
            if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
        for (auto& [k, e] : slices_)
            if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
        for (auto& [k, e] : caches_)
            if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
    }
    // The map entries own raw SDL textures that the destructor frees; a copied backend would free
    // them a second time.
    SdlUIBackend(const SdlUIBackend&) = delete;
    SdlUIBackend& operator=(const SdlUIBackend&) = delete;

    // Clears the marks that drawing sets again, so that EndFrame can tell which textures this
    // frame used. The frame number advances here as well, before any `lastSeen` is written from
    // it.
    void BeginFrame() override {
        rasterisedThisFrame_ = 0;
        ++frame_;
        for (auto& [k, e] : texts_) e.seen = false;
        for (auto& [k, e] : sprites_) e.seen = false;
        for (auto& [k, e] : slices_) e.seen = false;
        for (auto& [k, e] : caches_) e.seen = false;
    }

    // Frees textures by kind: cache pictures, texts and composed slices go as soon as one frame
    // did not use them, while vector sprites may stay for some frames because rasterising them
    // again costs more. The clip is lifted so that it does not stay on the renderer after the
    // interface is drawn.
    void EndFrame() override {
        SDL_RenderSetClipRect(renderer_, nullptr);
        for (auto it = caches_.begin(); it != caches_.end();) {
            if (!it->second.seen) {
                if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
                it = caches_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = texts_.begin(); it != texts_.end();) {
            if (!it->second.seen) {
                if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
                it = texts_.erase(it);
            } else {
                ++it;
            }
        }
        long vectorPixels = 0;
        for (auto it = sprites_.begin(); it != sprites_.end();) {
            // Vector sprites are keyed by their raster size, which DrawImage keeps at 1 or more;
            // raster sprites are keyed 0 x 0. A positive width therefore tells the two apart.
            const bool vector = std::get<1>(it->first) > 0;
            // A destroyed sprite loses its texture at once. Otherwise, with KeepFrames at 60, a
            // vector texture last drawn in frame 100 is still kept at the end of frame 160 and
            // freed in frame 161; a raster one must have been drawn in this frame.
            const bool keep =
                !it->second.sprite.expired() &&
                (it->second.seen ||
                 (vector && frame_ - it->second.lastSeen <= static_cast<uint64_t>(settings_.KeepFrames)));
            if (!keep) {
                if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
                it = sprites_.erase(it);
            } else {
                if (vector)
                    vectorPixels += static_cast<long>(std::get<1>(it->first)) * std::get<2>(it->first);
                ++it;
            }
        }
        for (auto it = slices_.begin(); it != slices_.end();) {
            if (!it->second.seen || it->second.sprite.expired()) {
                if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
                it = slices_.erase(it);
            } else {
                ++it;
            }
        }
        // Over the pixel limit the vector textures unused for longest go first, one per round.
        // Textures drawn in this frame are not candidates, so the total can stay above CachePixels
        // when the frame itself needs that much.
        while (vectorPixels > settings_.CachePixels) {
            auto oldest = sprites_.end();
            for (auto it = sprites_.begin(); it != sprites_.end(); ++it)
                if (std::get<1>(it->first) > 0 && !it->second.seen &&
                    (oldest == sprites_.end() || it->second.lastSeen < oldest->second.lastSeen))
                    oldest = it;
            if (oldest == sprites_.end()) break;  // all drawn this frame
            vectorPixels -= static_cast<long>(std::get<1>(oldest->first)) * std::get<2>(oldest->first);
            if (oldest->second.texture != nullptr) SDL_DestroyTexture(oldest->second.texture);
            sprites_.erase(oldest);
        }
    }

    // While recording, `clip_` keeps the clip around the cached subtree. A recorded clip makes
    // EndCached draw the subtree directly, and since Walk sets the previous clip again when a mask
    // ends, the replay finishes with the outer clip in force.
    void SetClip(const SDL_Rect& clip) override {
        if (recording_) {
            Record(Command::Clip).clip = clip;
            return;
        }
        clip_ = clip;
        SDL_RenderSetClipRect(renderer_, &clip);
    }

    void FillRect(const SDL_FRect& rect, Color32 c) override {
        if (recording_) {
            // Positions are stored relative to the subtree's corner, so a subtree that only moves,
            // such as a row of a scrolling list, records the same commands again and can be
            // copied.
            Command& command = Record(Command::Fill);
            command.rect = {rect.x - origin_.x, rect.y - origin_.y, rect.w, rect.h};
            command.color = c;
            return;
        }
        DoFillRect(rect, c);
    }

    void Triangles(const std::shared_ptr<Sprite>& sprite, int rasterWidth, int rasterHeight, bool quads,
                   const UIVertex* v, std::size_t n) override {
        if (recording_) {
            RecordVertices(quads ? Command::Quads : Command::TriangleList, sprite, rasterWidth, rasterHeight,
                           0, v, n);
            return;
        }
        DoTriangles(sprite, rasterWidth, rasterHeight, quads, v, n);
    }

    void SlicedImage(const std::shared_ptr<Sprite>& sprite, int rasterWidth, int rasterHeight, int sliceKey,
                     const UIVertex* v, std::size_t n) override {
        if (recording_) {
            RecordVertices(Command::Sliced, sprite, rasterWidth, rasterHeight, sliceKey, v, n);
            return;
        }
        DoSlicedImage(sprite, rasterWidth, rasterHeight, sliceKey, v, n);
    }

    void DrawText(const UITextRun& run) override {
        if (recording_) {
            // The run points to strings that belong to the text component. Their content is copied
            // here, because it is compared and perhaps drawn again in later frames, when the
            // component may have changed or gone.
            Command& command = Record(Command::Text);
            command.run = run;
            command.content.assign(*run.content);
            command.fontPath.assign(*run.fontPath);
            command.run.left -= origin_.x;
            command.run.top -= origin_.y;
            return;
        }
        DoText(run);
    }

    // Starts recording unless the picture cannot be cached: a translucent backdrop, less than one
    // pixel on a side, or more than 4096 * 4096 = 16,777,216 pixels (5000 x 3000 passes, 5000 x
    // 4000 does not). When it declines, the calls that follow draw at once and EndCached returns
    // without doing anything. There is one recording at a time, so pairs must not be nested; Walk
    // sees to that with `inCache_`.
    void BeginCached(const void* key, const SDL_FRect& rect, Color32 backdrop) override {
        if (backdrop.a != 255 || rect.w < 1 || rect.h < 1 || rect.w * rect.h > 4096.0f * 4096.0f) return;
        recording_ = true;
        cacheKey_ = key;
        origin_ = rect;
        backdrop_ = backdrop;
        recorded_ = 0;
        recordedVertices_.clear();
    }

    // Decides how the recorded subtree reaches the screen: copied from its texture if nothing
    // changed, composed again if it did, or replayed straight to the screen if it keeps changing,
    // has a clip inside or cannot be composed. `recording_` is cleared first, since the steps
    // below call the drawing functions for real.
    void EndCached() override {
        if (!recording_) return;
        recording_ = false;
        if (recorded_ == 0) return;  // nothing drawn: the backdrop stays as it is
        // Creates the entry on first use. Its count is 0, which cannot equal the recorded count
        // here, so a new entry never passes for unchanged.
        CacheEntry& e = caches_[cacheKey_];
        e.seen = true;
        bool clipped = false;
        for (std::size_t i = 0; i < recorded_; ++i) clipped = clipped || commands_[i].kind == Command::Clip;
        const bool same = !clipped && Same(e);
        // The texture goes to whole pixels (the pixels the rectangle touches); it is composed with
        // the rectangle's fraction of a pixel, so that it shows what drawing there would. Moved by
        // another fraction it is copied as it is (the subtree moves as a whole); come to rest on
        // another fraction, it is composed again.
        const float x = std::floor(origin_.x), y = std::floor(origin_.y);
        // For x = 10.25 and a width of 20.5, fx is 0.25 and the texture is 21 + 1 = 22 wide, while
        // 21 columns are touched on the screen. At x = 10.75 it is 22 columns. The spare column
        // lets one texture size serve every fraction, so moving does not force a new texture.
        const float fx = origin_.x - x, fy = origin_.y - y;
        const int tw = static_cast<int>(std::ceil(origin_.w)) + 1,
                  th = static_cast<int>(std::ceil(origin_.h)) + 1;
        const SDL_Rect place{static_cast<int>(x), static_cast<int>(y),
                             std::min(tw, static_cast<int>(std::ceil(origin_.x + origin_.w) - x)),
                             std::min(th, static_cast<int>(std::ceil(origin_.y + origin_.h) - y))};
        // True when the rectangle stands where it stood in the last frame. The far-off starting
        // values of `lastX` and `lastY` make the first frame count as moving.
        const bool resting = Near(origin_.x, e.lastX) && Near(origin_.y, e.lastY);
        e.lastX = origin_.x, e.lastY = origin_.y;
        const bool offPixel = !Near(fx, e.fx) || !Near(fy, e.fy);
        // A copy needs the same commands, a valid picture and the same size. A picture composed at
        // another fraction of a pixel is still accepted while the subtree moves, and refused once
        // it rests.
        if (same && e.valid && e.w == tw && e.h == th && !(resting && offPixel)) {
            e.streak = 0;
            // A copied subtree makes no draw calls, so its source textures have to be marked as
            // used by hand.
            Touch(e);
            Copy(e, place);
            ++cacheStats_[1];
            return;
        }
        // The entry takes what was recorded (the commands' storage goes back and forth).
        std::swap(e.commands, commands_);
        // The buffers now hold the entry's former data. That is harmless: Record overwrites the
        // commands from the start, and BeginCached resets the count and clears the vertices.
        std::swap(e.vertices, recordedVertices_);
        e.count = recorded_;
        e.backdrop = backdrop_;
        // A first change gives 1 and is composed; a second change in the next frame gives 2 and is
        // drawn directly, which saves composing pictures that are used once. As soon as a frame
        // repeats the last one the streak drops to 0, and the picture, no longer valid, is
        // composed again.
        e.streak = same ? 0 : e.streak + 1;
        if (clipped || e.streak >= 2) {
            // Changing all the time, or clipped inside: drawn as it is.
            e.valid = false;
            Replay(e, origin_.x, origin_.y);
            return;
        }
        // Composing fails when the renderer cannot create the target texture or switch to it. The
        // commands are then replayed at their place on the screen, so the subtree still appears.
        e.valid = Compose(e, tw, th, fx, fy);
        if (!e.valid) {
            Replay(e, origin_.x, origin_.y);
            return;
        }
        Copy(e, place);
        ++cacheStats_[0];
    }

private:
    // Opaque colours skip blending, which gives the same result for less work. The blend mode
    // stays set on the renderer afterwards, which DoTriangles has to allow for.
    void DoFillRect(const SDL_FRect& rect, Color32 c) {
        SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer_, &rect);
    }

    // Draws quads with a texture as rectangle copies and everything else as geometry with a colour
    // per vertex. A missing sprite or a failed texture leads to the second way, with plain
    // coloured triangles.
    void DoTriangles(const std::shared_ptr<Sprite>& sprite, int rasterWidth, int rasterHeight, bool quads,
                     const UIVertex* v, std::size_t n) {
        SDL_Texture* texture = sprite ? SpriteTexture(sprite, rasterWidth, rasterHeight) : nullptr;
        if (texture != nullptr && quads && n > 0) {
            // Axis-aligned quads as texture copies, which every renderer draws fastest (1:1 blits
            // for pictures at their raster size).
            int tw = 0, th = 0;
            SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
            // The first vertex's colour tints the whole batch. This holds because DrawImage gives
            // the vertices of an image one common colour.
            const Color32 c = v[0].color;
            SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(texture, c.a);
            auto px = [](float uv, int size) {
                return static_cast<int>(std::lround(uv * static_cast<float>(size)));
            };
            // A quad is six vertices, of which the first and third are opposite corners. The
            // condition i + 5 < n leaves out an incomplete quad at the end.
            for (std::size_t i = 0; i + 5 < n; i += 6) {
                const UIVertex &lo = v[i], &hi = v[i + 2];  // lower left and upper right on the canvas
                // Edges on whole pixels: pieces of one picture meet without a seam at any scale.
                const float x0 = std::round(lo.x), y0 = std::round(hi.y), x1 = std::round(hi.x),
                            y1 = std::round(lo.y);
                SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
                const int sx0 = px(lo.u, tw), sx1 = px(hi.u, tw), sy0 = px(hi.v, th), sy1 = px(lo.v, th);
                // A narrow strip can round to no texels at all: u from 0.50 to 0.502 in a texture
                // 100 wide gives 50 and 50. The minimum of 1 makes it stretch a single column
                // instead of vanishing.
                SDL_Rect src{sx0, sy0, std::max(1, sx1 - sx0), std::max(1, sy1 - sy0)};
                if (dst.w > 0 && dst.h > 0) SDL_RenderCopyF(renderer_, texture, &src, &dst);
            }
            // The texture is shared by the images that use this sprite at this size, so one
            // image's tint must not stay on it.
            SDL_SetTextureColorMod(texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture, 255);
            return;
        }
        vertices_.clear();
        for (std::size_t i = 0; i < n; ++i)
            vertices_.push_back({{v[i].x, v[i].y},
                                 {v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a},
                                 {v[i].u, v[i].v}});
        // Without a texture SDL takes the renderer's own blend mode, which an opaque fill may have
        // left at none; translucent triangles would then be drawn solid.
        if (texture == nullptr) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), nullptr,
                           0);
    }

    // Nine-sliced images are composed once at their drawn pixel size and copied whole: SDL's
    // software renderer copies a rectangle many times faster than it fills textured triangles, and
    // the pieces meet without seams.
    void DoSlicedImage(const std::shared_ptr<Sprite>& sprite, int rasterWidth, int rasterHeight, int sliceKey,
                       const UIVertex* v, std::size_t n) {
        // Fetched even when a composed picture exists already: the call marks the source texture
        // as used, so EndFrame keeps it, and Composed needs it when the drawn size changes.
        SDL_Texture* texture = sprite ? SpriteTexture(sprite, rasterWidth, rasterHeight) : nullptr;
        if (texture == nullptr || n == 0) {
            DoTriangles(sprite, rasterWidth, rasterHeight, true, v, n);
            return;
        }
        // The exact corner, not the rounded one, is what Composed subtracts from the vertices, so
        // that the picture starts at 0, 0 in its texture.
        float x0 = v[0].x, y0 = v[0].y;
        for (std::size_t i = 1; i < n; ++i) x0 = std::min(x0, v[i].x), y0 = std::min(y0, v[i].y);
        const SDL_Rect box = Bounds(v, n);
        const int w = box.w, h = box.h;
        SDL_Texture* composed = nullptr;
        // The limit of 4096 x 4096 bounds the memory of one composed picture. A larger or empty
        // box leaves `composed` null and is drawn piece by piece below.
        if (w > 0 && h > 0 && static_cast<long>(w) * h <= 4096L * 4096L)
            composed = Composed(sprite, texture, w, h, sliceKey, x0, y0, v, n);
        if (composed == nullptr) {
            DoTriangles(sprite, rasterWidth, rasterHeight, true, v, n);
            return;
        }
        // The composed picture holds the sprite's own colours and the tint is applied while
        // copying, so a colour or opacity animation does not compose it again.
        const Color32 c = v[0].color;
        SDL_SetTextureColorMod(composed, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(composed, c.a);
        const SDL_FRect dst{std::round(x0), std::round(y0), static_cast<float>(w), static_cast<float>(h)};
        SDL_RenderCopyF(renderer_, composed, nullptr, &dst);
    }

    // Keeps one texture per text component and makes it again when the content, pixel size or font
    // path differs. Colour and position are applied while copying, so fading or moving a text
    // costs no new rendering.
    void DoText(const UITextRun& run) {
        TextEntry& e = texts_[run.text];
        e.seen = true;
        if (e.texture == nullptr || e.text != *run.content || e.size != run.pixelSize ||
            e.font != *run.fontPath) {
            if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
            e.texture = nullptr;
            // The glyphs are rendered in white, so that the colour mod below can give them any
            // colour.
            SDL_Surface* s = nullptr;
            if (run.content->find('\n') != std::string::npos)
                s = TTF_RenderUTF8_Blended_Wrapped(run.font, run.content->c_str(),
                                                   SDL_Color{255, 255, 255, 255}, run.wrap);
            else
                s = TTF_RenderUTF8_Blended(run.font, run.content->c_str(), SDL_Color{255, 255, 255, 255});
            // On failure the entry is left without a texture, so the next draw of this text tries
            // again.
            if (s == nullptr) return;
            e.texture = SDL_CreateTextureFromSurface(renderer_, s);
            e.w = s->w;
            e.h = s->h;
            SDL_FreeSurface(s);
            e.text = *run.content;
            e.size = run.pixelSize;
            e.font = *run.fontPath;
            if (e.texture == nullptr) return;
            SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        }
        SDL_SetTextureColorMod(e.texture, run.color.r, run.color.g, run.color.b);
        SDL_SetTextureAlphaMod(e.texture, run.color.a);
        // Column 0, 1 or 2 places the text at the left, centre or right, by 0, 0.5 or 1 times the
        // free space. A text 80 wide in a box of 200 with column 1 starts 60 pixels in. Text wider
        // than its box gives a negative offset and overhangs. Rows work the same way from top to
        // bottom.
        float x = run.left + (run.width - static_cast<float>(e.w)) * static_cast<float>(run.column) * 0.5f;
        float y = run.top + (run.height - static_cast<float>(e.h)) * static_cast<float>(run.row) * 0.5f;
        // On whole pixels the texture is copied one to one; a fractional position could blur the
        // glyphs.
        SDL_FRect dst{std::round(x), std::round(y), static_cast<float>(e.w), static_cast<float>(e.h)};
        SDL_RenderCopyF(renderer_, e.texture, nullptr, &dst);
    }

    // One drawing call of a cached subtree, positions relative to the subtree's rectangle.
    struct Command {
        enum Kind { Clip, Fill, TriangleList, Quads, Sliced, Text } kind = Fill;
        // Shared ownership keeps the sprite alive for Touch and Replay, which use it in later
        // frames. It also keeps the address from passing to another sprite while Same compares
        // pointers.
        std::shared_ptr<Sprite> sprite;
        int rasterWidth = 0, rasterHeight = 0, sliceKey = 0;
        std::size_t first = 0, count = 0;  // vertices
        SDL_Rect clip{0, 0, 0, 0};         // on the screen
        SDL_FRect rect{0, 0, 0, 0};
        Color32 color;
        UITextRun run;  // its content and font path are the strings below
        std::string content, fontPath;
    };
    // What the backend remembers of one cached subtree between frames: the last recording, to
    // compare with, and the picture made from it. When `valid` turns false the texture itself
    // stays, and Compose draws into it again if the size still fits.
    struct CacheEntry {
        std::vector<Command> commands;  // the first `count` are the subtree's
        std::vector<UIVertex> vertices;
        std::size_t count = 0;
        Color32 backdrop;
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        bool valid = false;                  // the texture shows the commands
        bool provisional = false;            // composed with a stand-in picture
        int streak = 0;                      // frames running in which the commands changed
        float fx = 0, fy = 0;                // the fraction of a pixel composed at
        float lastX = -1e9f, lastY = -1e9f;  // the rectangle's place in the last frame
        bool seen = false;
    };

    // A thousandth of a pixel absorbs the rounding left after subtracting a moving origin; an
    // exact comparison would report changes in a subtree that only moved.
    static bool Near(float a, float b) { return std::abs(a - b) < 1e-3f; }
    static bool SameColor(Color32 a, Color32 b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    }

    // Hands out the next command and reuses old ones with the storage of their strings. Apart from
    // the kind and the sprite, fields keep what an earlier recording left in them, so the caller
    // must set whatever Same and Replay read for that kind. The reference holds until the next
    // call, which may grow the vector.
    Command& Record(Command::Kind kind) {
        if (recorded_ == commands_.size()) commands_.emplace_back();
        Command& c = commands_[recorded_++];
        c.kind = kind;
        c.sprite.reset();
        return c;
    }

    void RecordVertices(Command::Kind kind, const std::shared_ptr<Sprite>& sprite, int rasterWidth,
                        int rasterHeight, int sliceKey, const UIVertex* v, std::size_t n) {
        Command& c = Record(kind);
        c.sprite = sprite;
        c.rasterWidth = rasterWidth, c.rasterHeight = rasterHeight, c.sliceKey = sliceKey;
        // The commands share one vertex array. An index and a count stay right when the array
        // grows or is swapped into the entry, where a pointer would not.
        c.first = recordedVertices_.size();
        c.count = n;
        for (std::size_t i = 0; i < n; ++i) {
            UIVertex r = v[i];
            r.x -= origin_.x, r.y -= origin_.y;
            recordedVertices_.push_back(r);
        }
    }

    // Whether the entry holds what was just recorded.
    bool Same(const CacheEntry& e) const {
        // Equal counts come first because they also keep the index into `e.commands` below within
        // the entry's recorded part.
        if (e.count != recorded_ || !SameColor(e.backdrop, backdrop_)) return false;
        for (std::size_t i = 0; i < recorded_; ++i) {
            const Command &a = e.commands[i], &b = commands_[i];
            if (a.kind != b.kind) return false;
            switch (a.kind) {
                case Command::Clip:
                    return false;
                case Command::Fill:
                    if (!SameColor(a.color, b.color) || !Near(a.rect.x, b.rect.x) ||
                        !Near(a.rect.y, b.rect.y) || !Near(a.rect.w, b.rect.w) || !Near(a.rect.h, b.rect.h))
                        return false;
                    break;
                case Command::TriangleList:
                case Command::Quads:
                case Command::Sliced:
                    // Sprites are compared by identity, not by their pixels. Texture coordinates
                    // must match exactly, unlike positions, since no moving origin is subtracted
                    // from them.
                    if (a.sprite != b.sprite || a.rasterWidth != b.rasterWidth ||
                        a.rasterHeight != b.rasterHeight || a.sliceKey != b.sliceKey || a.count != b.count)
                        return false;
                    for (std::size_t k = 0; k < a.count; ++k) {
                        const UIVertex &p = e.vertices[a.first + k], &q = recordedVertices_[b.first + k];
                        if (!Near(p.x, q.x) || !Near(p.y, q.y) || p.u != q.u || p.v != q.v ||
                            !SameColor(p.color, q.color))
                            return false;
                    }
                    break;
                case Command::Text: {
                    const UITextRun &p = a.run, &q = b.run;
                    // The runs' own content and font path pointers are not compared, as they may
                    // point to strings that have changed since; the copies held by the commands
                    // are used instead.
                    if (p.text != q.text || p.font != q.font || p.pixelSize != q.pixelSize ||
                        p.wrap != q.wrap || p.column != q.column || p.row != q.row ||
                        !SameColor(p.color, q.color) || !Near(p.left, q.left) || !Near(p.top, q.top) ||
                        !Near(p.width, q.width) || !Near(p.height, q.height) || a.content != b.content ||
                        a.fontPath != b.fontPath)
                        return false;
                    break;
                }
            }
        }
        return true;
    }

    // Keeps the textures a copied subtree was composed from (as drawing it would).
    void Touch(const CacheEntry& e) {
        // Without this, EndFrame would free the text, sprite and slice textures while only the
        // finished picture is being copied, and the next small change would have to render all of
        // them again.
        for (std::size_t i = 0; i < e.count; ++i) {
            const Command& c = e.commands[i];
            if (c.kind == Command::Text) {
                if (auto it = texts_.find(c.run.text); it != texts_.end()) it->second.seen = true;
                continue;
            }
            if (c.sprite == nullptr) continue;
            // The keys must be built exactly as SpriteTexture and Composed build them, or the
            // lookup misses and the texture is dropped at the end of the frame.
            const bool vector = c.sprite->IsVector();
            if (auto it =
                    sprites_.find({c.sprite.get(), vector ? c.rasterWidth : 0, vector ? c.rasterHeight : 0});
                it != sprites_.end()) {
                it->second.seen = true;
                it->second.lastSeen = frame_;
            }
            if (c.kind == Command::Sliced && c.count > 0) {
                const SDL_Rect box = Bounds(&e.vertices[c.first], c.count);
                if (auto it = slices_.find({c.sprite.get(), box.w, box.h, c.sliceKey}); it != slices_.end())
                    it->second.seen = true;
            }
        }
    }

    // Draws the entry's commands moved by (dx, dy).
    void Replay(const CacheEntry& e, float dx, float dy) {
        // Serves two targets: EndCached passes the subtree's corner to draw on the screen, and
        // Compose passes the fraction of a pixel to draw into the texture. Clips are applied
        // unmoved because they are stored in screen pixels; a recording with clips goes to the
        // screen and not into a texture.
        for (std::size_t i = 0; i < e.count; ++i) {
            const Command& c = e.commands[i];
            switch (c.kind) {
                case Command::Clip:
                    clip_ = c.clip;
                    SDL_RenderSetClipRect(renderer_, &clip_);
                    break;
                case Command::Fill:
                    DoFillRect({c.rect.x + dx, c.rect.y + dy, c.rect.w, c.rect.h}, c.color);
                    break;
                case Command::TriangleList:
                case Command::Quads:
                case Command::Sliced: {
                    // Moves a copy, since the entry's vertices must stay relative to the corner
                    // for the next comparison.
                    moved_.assign(e.vertices.begin() + static_cast<std::ptrdiff_t>(c.first),
                                  e.vertices.begin() + static_cast<std::ptrdiff_t>(c.first + c.count));
                    for (UIVertex& v : moved_) v.x += dx, v.y += dy;
                    if (c.kind == Command::Sliced)
                        DoSlicedImage(c.sprite, c.rasterWidth, c.rasterHeight, c.sliceKey, moved_.data(),
                                      moved_.size());
                    else
                        DoTriangles(c.sprite, c.rasterWidth, c.rasterHeight, c.kind == Command::Quads,
                                    moved_.data(), moved_.size());
                    break;
                }
                case Command::Text: {
                    // The recorded pointers may be stale by now, so a copy of the run is pointed
                    // at the command's own strings.
                    UITextRun run = c.run;
                    run.content = &c.content;
                    run.fontPath = &c.fontPath;
                    run.left += dx, run.top += dy;
                    DoText(run);
                    break;
                }
            }
        }
    }

    // Draws the entry over its backdrop into its texture (w x h), moved by (fx, fy).
    bool Compose(CacheEntry& e, int w, int h, float fx, float fy) {
        // A texture of the right size is drawn over again; only a changed size makes a new one.
        if (e.texture != nullptr && (e.w != w || e.h != h)) {
            SDL_DestroyTexture(e.texture);
            e.texture = nullptr;
        }
        if (e.texture == nullptr) {
            e.texture =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
            if (e.texture == nullptr) return false;
            // The picture already contains its opaque backdrop, so it can replace the pixels below
            // it without blending.
            SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_NONE);
            e.w = w, e.h = h;
        }
        SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
        if (SDL_SetRenderTarget(renderer_, e.texture) != 0) return false;
        // `clip_` is switched along with SDL's clip, because Composed sets it again after drawing
        // to a target of its own. With the screen's clip still in it, the rest of this picture
        // could be cut off.
        const SDL_Rect screenClip = clip_;
        clip_ = {0, 0, w, h};
        SDL_RenderSetClipRect(renderer_, &clip_);
        SDL_SetRenderDrawColor(renderer_, e.backdrop.r, e.backdrop.g, e.backdrop.b, 255);
        SDL_RenderClear(renderer_);
        // The counter only grows, so a difference after the replay shows that SpriteTexture used a
        // picture of another size somewhere in this subtree.
        const std::size_t standIns = standIns_;
        Replay(e, fx, fy);
        e.fx = fx, e.fy = fy;
        e.provisional = standIns_ != standIns;
        // Goes back to whichever target was set before, then restores both the remembered clip and
        // SDL's, since the clip set above was that of the texture.
        SDL_SetRenderTarget(renderer_, previous);
        clip_ = screenClip;
        SDL_RenderSetClipRect(renderer_, &clip_);
        return true;
    }

    // Copies the part of the texture that covers pixels on the screen, unscaled. A provisional
    // picture is used once and then marked invalid, so the next frame composes it again and can
    // pick up the sprite at its proper size.
    void Copy(CacheEntry& e, const SDL_Rect& place) {
        const SDL_Rect source{0, 0, place.w, place.h};
        SDL_RenderCopy(renderer_, e.texture, &source, &place);
        if (e.provisional) e.valid = false;
    }

    // The whole-pixel box of quads' vertices (as a sliced image is composed at).
    static SDL_Rect Bounds(const UIVertex* v, std::size_t n) {
        // Needs at least one vertex. The size is rounded from the exact extent, not from the
        // rounded edges: 10.4 to 30.6 gives x = 10 and a width of 20, where the rounded edges
        // would give 21. The size therefore does not change with the position, and the slice key
        // stays the same while an image moves.
        float x0 = v[0].x, y0 = v[0].y, x1 = x0, y1 = y0;
        for (std::size_t i = 1; i < n; ++i) {
            x0 = std::min(x0, v[i].x), x1 = std::max(x1, v[i].x);
            y0 = std::min(y0, v[i].y), y1 = std::max(y1, v[i].y);
        }
        return {static_cast<int>(std::round(x0)), static_cast<int>(std::round(y0)),
                static_cast<int>(std::lround(x1 - x0)), static_cast<int>(std::lround(y1 - y0))};
    }

    struct TextEntry {
        std::string text, font;
        int size = 0;
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        bool seen = false;
    };
    // Used for single sprites and for composed slices. The maps' keys hold a bare address, which a
    // new sprite may take over after the old one is gone; the weak pointer exposes that and does
    // not keep the sprite alive.
    struct SpriteEntry {
        std::weak_ptr<Sprite> sprite;
        SDL_Texture* texture = nullptr;
        bool seen = false;
        uint64_t lastSeen = 0;  // frame number
    };
    // Sprite, then the rasterised width and height (0 x 0 for raster sprites).
    using SpriteKey = std::tuple<const Sprite*, int, int>;
    // Sprite, drawn width and height, slice key.
    using SliceKey = std::tuple<const Sprite*, int, int, int>;

    // Returns the nine-sliced image drawn once at w x h, from `slices_` if it is there. Returns
    // null if the target texture cannot be made or set, and the caller then draws the pieces one
    // by one.
    SDL_Texture* Composed(const std::shared_ptr<Sprite>& sprite, SDL_Texture* texture, int w, int h,
                          int sliceKey, float x0, float y0, const UIVertex* v, std::size_t n) {
        const SliceKey key{sprite.get(), w, h, sliceKey};
        auto found = slices_.find(key);
        if (found != slices_.end() && found->second.texture != nullptr &&
            found->second.sprite.lock() == sprite) {
            found->second.seen = true;
            return found->second.texture;
        }
        SDL_Texture* composed =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (composed == nullptr) return nullptr;
        SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
        if (SDL_SetRenderTarget(renderer_, composed) != 0) {
            SDL_DestroyTexture(composed);
            return nullptr;
        }
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        // The pieces do not overlap: copied as they are (not blended onto the transparent target,
        // which would darken their soft edges), with the sprite's own colours.
        vertices_.clear();
        for (std::size_t i = 0; i < n; ++i)
            vertices_.push_back({{v[i].x - x0, v[i].y - y0}, {255, 255, 255, 255}, {v[i].u, v[i].v}});
        // The sprite's texture is changed for this one drawing. Its usual blending comes back
        // right afterwards, since plain images draw with the same texture.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), nullptr,
                           0);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        // The previous target can be a cache picture that Compose is filling, not just the screen.
        // `clip_` holds the clip that belongs to it, so it is applied again here.
        SDL_SetRenderTarget(renderer_, previous);
        SDL_RenderSetClipRect(renderer_, &clip_);
        SDL_SetTextureBlendMode(composed, SDL_BLENDMODE_BLEND);
        auto& e = slices_[key];
        // An entry can still hold the texture of a destroyed sprite that had the same address; it
        // is freed before the new one takes its place.
        if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
        e.texture = composed;
        e.sprite = sprite;
        e.seen = true;
        return composed;
    }

    // Returns the texture for a sprite at a pixel size and makes it on first use. Raster sprites
    // have one texture whatever size is asked for. The result can be null, or for a vector sprite
    // a texture of another size, so callers read its real size from SDL.
    SDL_Texture* SpriteTexture(const std::shared_ptr<Sprite>& sprite, int width, int height) {
        if (!sprite->IsVector()) width = height = 0;
        SpriteKey key{sprite.get(), width, height};
        auto found = sprites_.find(key);
        if (found != sprites_.end() && found->second.texture != nullptr &&
            found->second.sprite.lock() == sprite) {
            found->second.seen = true;
            found->second.lastSeen = frame_;
            return found->second.texture;
        }
        if (sprite->IsVector()) {
            // Over the frame's budget another size of the same sprite stands in (scaled).
            long pixels = static_cast<long>(width) * height;
            if (rasterisedThisFrame_ > 0 && rasterisedThisFrame_ + pixels > settings_.RasterBudgetPixels) {
                SpriteEntry* best = nullptr;
                long bestDiff = 0;
                // Keys sort by sprite address first, so the sizes of one sprite lie next to each
                // other from this position on.
                for (auto it = sprites_.lower_bound({sprite.get(), 0, 0});
                     it != sprites_.end() && std::get<0>(it->first) == sprite.get(); ++it) {
                    if (it->second.texture == nullptr || it->second.sprite.lock() != sprite) continue;
                    long diff = std::labs(static_cast<long>(std::get<1>(it->first)) * std::get<2>(it->first) -
                                          pixels);
                    if (best == nullptr || diff < bestDiff) best = &it->second, bestDiff = diff;
                }
                // If no other size exists, the picture is rasterised in spite of the budget, so a
                // sprite appears in the first frame that shows it.
                if (best != nullptr) {
                    ++standIns_;
                    best->seen = true;
                    best->lastSeen = frame_;
                    return best->texture;
                }
            }
        }
        // This also takes over an entry whose sprite has been destroyed or whose texture could not
        // be made earlier; a texture still in it is freed before it is replaced.
        auto& e = sprites_[key];
        e.seen = true;
        e.lastSeen = frame_;
        if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
        e.sprite = sprite;
        e.texture = nullptr;
        std::vector<uint32_t> rasterised;
        const std::vector<uint32_t>* px = &sprite->Pixels();
        int w = sprite->Width(), h = sprite->Height();
        if (sprite->IsVector()) {
            rasterised = sprite->Rasterize(width, height);
            rasterisedThisFrame_ += static_cast<long>(width) * height;
            ++rasterisations_;
            px = &rasterised;
            w = width, h = height;
        }
        // The surface below reads w * h pixels directly from this memory, so an empty or too short
        // buffer must stop here. The entry stays without a texture and is tried again at the next
        // draw.
        if (w <= 0 || h <= 0 || px->size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
            return nullptr;
        // The surface borrows the pixels and does not own them. The texture takes its own copy
        // from it, so `rasterised` may go out of scope when the function returns.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(px->data()), w, h, 32,
                                                            w * 4, SDL_PIXELFORMAT_ARGB8888);
        if (s == nullptr) return nullptr;
        e.texture = SDL_CreateTextureFromSurface(renderer_, s);
        SDL_FreeSurface(s);
        if (e.texture != nullptr) {
            SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
        }
        return e.texture;
    }

    SDL_Renderer* renderer_;
    // Read at the moment of use, so a changed limit applies without a new backend.
    const UIRenderer& settings_;
    std::size_t& rasterisations_;
    std::map<const Text*, TextEntry> texts_;
    std::map<SpriteKey, SpriteEntry> sprites_;
    std::map<SliceKey, SpriteEntry> slices_;
    // Keyed by the address that BeginCached was given, which in Walk is that of the RenderCache
    // component.
    std::map<const void*, CacheEntry> caches_;
    // Recording a cached subtree: its key, rectangle and backdrop, and the commands so far.
    bool recording_ = false;
    const void* cacheKey_ = nullptr;
    SDL_FRect origin_{0, 0, 0, 0};
    Color32 backdrop_;
    std::vector<Command> commands_;
    std::size_t recorded_ = 0;
    std::vector<UIVertex> recordedVertices_;
    std::vector<UIVertex> moved_;
    std::size_t standIns_ = 0;
    std::size_t* cacheStats_;
    // The clip now in force on the current target, kept so that it can be set again after a change
    // of target.
    SDL_Rect clip_{0, 0, 0, 0};
    std::vector<SDL_Vertex> vertices_;
    long rasterisedThisFrame_ = 0;
    uint64_t frame_ = 0;
};
}  // namespace

UIRenderer::UIRenderer() {
    // SDL_ttf that is already running is used as it is. If it cannot be started, Font returns null
    // and texts are left out, while images are still drawn.
    ttfReady_ = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (!ttfReady_) Log::Warning(std::string("Text rendering unavailable: ") + TTF_GetError());
}

UIRenderer::~UIRenderer() {
    // The backend goes first, then the fonts. Null entries among the fonts are remembered failures
    // to open.
    ReleaseTextures();
    for (auto& [path, sizes] : fonts_)
        for (auto& [size, font] : sizes)
            if (font != nullptr) TTF_CloseFont(font);
}

// Call this before the SDL renderer is destroyed, since that frees its textures and the backend's
// pointers to them would be stale. Fonts stay open; the next Render makes a new backend.
void UIRenderer::ReleaseTextures() {
    sdl_.reset();
    sdlRenderer_ = nullptr;
}

// Opens a font once per path and pixel size and keeps it until the destructor. A failure is stored
// as null too, so a missing font is tried and reported once per size and not in each frame.
TTF_Font* UIRenderer::Font(const std::string& path, int size) {
    auto byPath = fonts_.find(path);
    if (byPath == fonts_.end()) byPath = fonts_.emplace(path, std::map<int, TTF_Font*>{}).first;
    auto it = byPath->second.find(size);
    if (it != byPath->second.end()) return it->second;
    TTF_Font* f = ttfReady_ ? TTF_OpenFont(path.c_str(), size) : nullptr;
    if (f == nullptr) Log::Warning("Font could not be opened: " + path);
    byPath->second.emplace(size, f);
    return f;
}

// Looks up the file for a text's font and weight once and remembers the answer. When nothing is
// found an empty path is stored, which MeasureText and DrawText check for before they ask for a
// font.
const std::string& UIRenderer::FontPath(Context& context, const Text& text) {
    auto& paths = fontPaths_[text.Bold ? 1 : 0];
    auto it = paths.find(text.FontFile);
    if (it == paths.end()) {
        auto found = FindFont(context.Assets(), text.FontFile, text.Bold);
        if (!found) Log::Warning("No font found for text rendering");
        it = paths.emplace(text.FontFile, found.value_or("")).first;
    }
    return it->second;
}

// Textures belong to the renderer that made them, so another renderer needs a fresh backend with
// empty caches.
std::size_t UIRenderer::Render(Context& context, SDL_Renderer* renderer) {
    if (sdlRenderer_ != renderer || !sdl_) {
        sdl_ = std::make_unique<SdlUIBackend>(renderer, *this, rasterisations_, cacheStats_);
        sdlRenderer_ = renderer;
    }
    return Render(context, *sdl_);
}

// Draws one frame and returns the number of drawing calls issued by the walk. `backend_` is set
// only for the length of this call, so Walk and the drawing methods must not be used outside it.
std::size_t UIRenderer::Render(Context& context, UIBackend& backend) {
    backend_ = &backend;
    drawn_ = 0;
    inCache_ = false;
    backend.BeginFrame();
    std::vector<Canvas*>& canvases = canvases_;
    canvases.clear();
    context.Objects().ForEachRootObject(
        [&](GameObject* root) { CollectCanvases(root->transform(), canvases); });
    // By sorting order; equal orders keep creation order (insertion sort: few canvases, no buffer).
    for (std::size_t i = 1; i < canvases.size(); ++i)
        for (std::size_t j = i; j > 0 && canvases[j]->SortingOrder < canvases[j - 1]->SortingOrder; --j)
            std::swap(canvases[j], canvases[j - 1]);
    const Screen& screen = context.GetScreen();
    // The focus ring, drawn over the focused button's subtree.
    ring_ = nullptr;
    // The value 0 stands for no ring; Walk tests for it before comparing object ids.
    ringId_ = 0;
    if (FocusNavigator* focus = FocusNavigator::Find(context); focus != nullptr && focus->RingVisible())
        if (Button* shown = focus->Shown(context)) {
            ring_ = focus;
            ringId_ = shown->gameObject().Id();
        }
    for (Canvas* c : canvases) {
        // The stack starts with the whole screen for each canvas. Walk pops only what it pushed
        // itself, so `clips_.back()` always exists.
        clips_.assign(1, SDL_Rect{0, 0, screen.Width(), screen.Height()});
        backend.SetClip(clips_.back());
        Walk(context, c->transform(), 1.0f, *c);
    }
    backend.EndFrame();
    backend_ = nullptr;
    return drawn_;
}

UIRenderer::Part UIRenderer::PartOf(const Component& component) {
    // By dynamic type, looked up once per type (a failing dynamic_cast compares type names).
    const std::type_info* type = &typeid(component);
    // Compares addresses, which is quicker than comparing names. If a type had two type_info
    // objects, it would just get a second entry with the same part.
    for (const auto& [t, part] : parts_)
        if (t == type) return part;
    Part part = Part::Other;
    if (dynamic_cast<const Image*>(&component) != nullptr)
        part = Part::Image;
    else if (dynamic_cast<const Text*>(&component) != nullptr)
        part = Part::Text;
    else if (dynamic_cast<const CanvasGroup*>(&component) != nullptr)
        part = Part::Group;
    else if (dynamic_cast<const RectMask2D*>(&component) != nullptr)
        part = Part::Mask;
    else if (dynamic_cast<const RenderCache*>(&component) != nullptr)
        part = Part::Cache;
    parts_.emplace_back(type, part);
    return part;
}

// Draws an object, then its children in order, so later siblings cover earlier ones. Clip and
// cache are opened before the object's own graphics and closed in reverse order after the subtree.
void UIRenderer::Walk(Context& context, Transform& t, float alpha, const Canvas& canvas) {
    GameObject& o = t.gameObject();
    if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
    const CanvasGroup* group = nullptr;
    const RectMask2D* mask = nullptr;
    const RenderCache* cache = nullptr;
    // A first pass finds the group, mask and cache, because they affect the object's own graphics
    // wherever they stand among its components. The first of each kind counts.
    for (const auto& comp : o.Components()) switch (PartOf(*comp)) {
            case Part::Group:
                if (group == nullptr) group = static_cast<const CanvasGroup*>(comp.get());
                break;
            case Part::Mask:
                if (mask == nullptr) mask = static_cast<const RectMask2D*>(comp.get());
                break;
            case Part::Cache:
                if (cache == nullptr) cache = static_cast<const RenderCache*>(comp.get());
                break;
            default:
                break;
        }
    // Opacity multiplies on the way down: 0.5 inside 0.5 gives 0.25. At 0 the whole subtree is
    // skipped, ring included, and that happens before a clip or a cache is opened, so nothing is
    // left to close.
    if (group != nullptr && group->IsActiveAndEnabled()) alpha *= std::clamp(group->Alpha, 0.0f, 1.0f);
    if (alpha <= 0) return;
    bool masked = false;
    if (mask != nullptr && mask->IsActiveAndEnabled())
        if (auto* rt = o.GetComponent<RectTransform>()) {
            Rect r = rt->ScreenRect();
            SDL_Rect clip{static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                          static_cast<int>(std::ceil(r.width)), static_cast<int>(std::ceil(r.height))};
            // A nested mask can narrow the clip but not widen it.
            clips_.push_back(Intersect(clips_.back(), clip));
            backend_->SetClip(clips_.back());
            masked = true;
        }
    bool cached = false;
    // This comes after the object's own mask has set its clip, so that clip is not part of the
    // recording. A mask deeper inside is recorded, and the subtree is then drawn directly. A cache
    // inside another one is ignored.
    if (!inCache_ && cache != nullptr && cache->IsActiveAndEnabled())
        if (auto* rt = o.GetComponent<RectTransform>()) {
            const Rect r = rt->ScreenRect();
            backend_->BeginCached(cache, SDL_FRect{r.x, r.y, r.width, r.height}, ToColor32(cache->Backdrop));
            // Set even if the backend declined to record; EndCached is called all the same and
            // does nothing in that case.
            cached = inCache_ = true;
        }
    for (const auto& comp : o.Components()) {
        const Part part = PartOf(*comp);
        if ((part != Part::Image && part != Part::Text) || !comp->IsActiveAndEnabled()) continue;
        if (part == Part::Image)
            DrawImage(*static_cast<const Image*>(comp.get()), alpha, canvas);
        else
            DrawText(context, *static_cast<const Text*>(comp.get()), alpha, canvas);
    }
    for (Transform* child : t.Children()) Walk(context, *child, alpha, canvas);
    // The ring goes over the focused subtree; inside a cached subtree, once that is drawn (so the
    // cache's picture stays the subtree's own).
    if (ringId_ != 0 && o.Id() == ringId_) {
        if (inCache_)
            ringPending_ = &o;
        else
            DrawRing(o);
    }
    if (cached) {
        backend_->EndCached();
        inCache_ = false;
        // Recording has ended, so these fills go straight to the screen. Clearing the pointer
        // keeps a later cached subtree from drawing the ring again.
        if (ringPending_ != nullptr) DrawRing(*ringPending_);
        ringPending_ = nullptr;
    }
    // Restores the parent's clip for the siblings that follow.
    if (masked) {
        clips_.pop_back();
        backend_->SetClip(clips_.back());
    }
}

void UIRenderer::DrawRing(const GameObject& o) {
    const auto* rt = o.GetComponent<RectTransform>();
    if (rt == nullptr || ring_ == nullptr) return;
    const Rect r = rt->ScreenRect();
    const float w = ring_->RingWidth, g = ring_->RingGap;
    // The ring's outer edge lies a gap and a ring width away from the object: with r.x = 100,
    // width 50, RingWidth 4 and RingGap 2, left is 94 and the outer width is 62.
    const float left = r.x - g - w, top = r.y - g - w;
    const float width = r.width + 2 * (g + w), height = r.height + 2 * (g + w);
    const Color32 c = ToColor32(ring_->RingColor);
    // The frame with its corners cut (it reads as rounded), a corner step inside, and a faint halo
    // outside it.
    Color32 halo = c;
    // A third of the ring's opacity, so 255 becomes 85.
    halo.a = static_cast<unsigned char>(c.a / 3);
    const float h = std::max(1.0f, std::round(w * 0.5f));
    backend_->FillRect({left + w, top - h, width - 2 * w, h}, halo);
    backend_->FillRect({left + w, top + height, width - 2 * w, h}, halo);
    backend_->FillRect({left - h, top + w, h, height - 2 * w}, halo);
    backend_->FillRect({left + width, top + w, h, height - 2 * w}, halo);
    // The edge strips stop one ring width short of each corner and leave it open; the small
    // squares further down fill the inner corners, so the frame looks rounded without curved
    // shapes.
    backend_->FillRect({left + w, top, width - 2 * w, w}, c);
    backend_->FillRect({left + w, top + height - w, width - 2 * w, w}, c);
    backend_->FillRect({left, top + w, w, height - 2 * w}, c);
    backend_->FillRect({left + width - w, top + w, w, height - 2 * w}, c);
    const float step = std::max(1.0f, std::round(w * 0.5f));
    backend_->FillRect({left + w, top + w, step, step}, c);
    backend_->FillRect({left + width - w - step, top + w, step, step}, c);
    backend_->FillRect({left + w, top + height - w - step, step, step}, c);
    backend_->FillRect({left + width - w - step, top + height - w - step, step, step}, c);
    drawn_ += 12;
}

// Turns an image into one backend call: a plain fill, a nine-sliced picture or textured triangles.
// An image without a RectTransform, nearly transparent or with an empty fill draws nothing.
void UIRenderer::DrawImage(const Image& image, float alpha, const Canvas& canvas) {
    auto* rt = image.GetComponent<RectTransform>();
    if (rt == nullptr) return;
    Color c = image.color;
    c.a *= alpha;
    // 0.002 * 255 is about half of one 8-bit step, so an image this faint would hardly change a
    // pixel.
    if (c.a <= 0.002f) return;
    Color32 c8 = ToColor32(c);
    Rect world = rt->WorldRect();
    // Without a sprite the shape is still a rectangle, except for a partial radial fill, whose
    // outline has slanted edges and needs real triangles.
    bool plainRect =
        image.sprite == nullptr && (image.Type == ImageType::Simple || image.GetFillAmount() >= 1 ||
                                    image.Method != FillMethod::Radial360);
    std::vector<FillVertex>& tris = fill_;
    image.FillTriangles(world, tris);
    if (tris.empty()) return;
    if (plainRect) {
        // Axis-aligned: a filled rectangle (fast on every renderer).
        float x0 = tris[0].position.x, x1 = x0, y0 = tris[0].position.y, y1 = y0;
        for (const auto& v : tris)
            x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x), y0 = std::min(y0, v.position.y),
            y1 = std::max(y1, v.position.y);
        // Canvas y points up and screen y down, so the upper-left screen corner comes from the
        // smallest x and the largest y.
        Vector2 a = canvas.CanvasToScreen({x0, y1}), b = canvas.CanvasToScreen({x1, y0});
        backend_->FillRect(SDL_FRect{a.x, a.y, b.x - a.x, b.y - a.y}, c8);
        ++drawn_;
        return;
    }
    // 0 x 0 stays for raster sprites, which are drawn from their own pixels.
    int w = 0, h = 0;
    if (image.sprite && image.sprite->IsVector()) {
        // The pixel size the picture covers on screen; a sliced one at screen pixels per unit.
        Vector2 a = canvas.CanvasToScreen({world.x, world.YMax()}),
                b = canvas.CanvasToScreen({world.XMax(), world.y});
        float sw = std::abs(b.x - a.x), sh = std::abs(b.y - a.y);
        // A sliced picture is rasterised by scale and not by the size of its box, so boxes of
        // different sizes share one source texture. A sprite 48 wide with a scale factor of 1.5
        // and a SliceScale of 1 is rasterised 72 wide.
        if (image.Type == ImageType::Sliced && !image.sprite->border.IsZero()) {
            float k = canvas.ScaleFactor() * std::max(image.SliceScale, 0.0f);
            sw = static_cast<float>(image.sprite->Width()) * k;
            sh = static_cast<float>(image.sprite->Height()) * k;
        }
        // At least one pixel, because a width of 0 is the mark of raster sprites in the texture
        // cache; at most 8192 to bound the raster size of a very large picture.
        w = std::clamp(static_cast<int>(std::lround(sw)), 1, 8192);
        h = std::clamp(static_cast<int>(std::lround(sh)), 1, 8192);
    }
    // Tells the backend whether the triangles pair up into upright rectangles that it may copy. A
    // partial radial fill does not, and must be drawn as triangles.
    const bool quads = image.Type != ImageType::Filled || image.GetFillAmount() >= 1 ||
                       image.Method != FillMethod::Radial360;
    vertices_.clear();
    for (const auto& v : tris) {
        Vector2 s = canvas.CanvasToScreen(v.position);
        vertices_.push_back({s.x, s.y, c8, v.uv.x, v.uv.y});
    }
    // The slice scale becomes part of the cache key in thousandths, 0.5 as 500, because boxes of
    // equal size with different scales have borders of different width and need separate pictures.
    if (image.Type == ImageType::Sliced && image.sprite && !image.sprite->border.IsZero())
        backend_->SlicedImage(image.sprite, w, h, static_cast<int>(std::lround(image.SliceScale * 1000)),
                              vertices_.data(), vertices_.size());
    else
        backend_->Triangles(image.sprite, w, h, quads, vertices_.data(), vertices_.size());
    ++drawn_;
}

// Gives the pixel size of the text at `pixelSize`, from the same font cache that drawing uses.
// Without a usable font the result is 0 x 0.
SDL_Point UIRenderer::MeasureText(Context& context, const Text& text, int pixelSize) {
    const std::string& path = FontPath(context, text);
    if (path.empty() || pixelSize <= 0) return {0, 0};
    TTF_Font* font = Font(path, pixelSize);
    int w = 0, h = 0;
    if (font != nullptr) TTF_SizeUTF8(font, text.text.c_str(), &w, &h);
    return {w, h};
}

void UIRenderer::DrawText(Context& context, const Text& text, float alpha, const Canvas& canvas) {
    auto* rt = text.GetComponent<RectTransform>();
    if (rt == nullptr || text.text.empty()) return;
    Color c = text.color;
    c.a *= alpha;
    if (c.a <= 0.002f) return;
    Rect world = rt->WorldRect();
    // Text is rendered at its final pixel size and not scaled afterwards, which keeps it sharp:
    // FontSize 24 with a canvas scale of 1.5 and an object scale of 0.5 gives 18 pixels. The
    // absolute value keeps the size positive under a mirrored scale.
    float scale = canvas.ScaleFactor() * std::abs(rt->WorldFrame().scale.y);
    int pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(text.FontSize) * scale)));
    const std::string& path = FontPath(context, text);
    if (path.empty()) return;
    TTF_Font* font = Font(path, pixelSize);
    if (font == nullptr) return;
    UITextRun run;
    // The component's address is the key of the text's texture in the backend. The other pointers
    // refer to strings that live through this call; a backend that needs them longer must copy
    // them, as recording does.
    run.text = &text;
    run.content = &text.text;
    run.font = font;
    run.fontPath = &path;
    run.pixelSize = pixelSize;
    run.wrap = static_cast<uint32_t>(std::max(0.0f, world.width * canvas.ScaleFactor()));
    run.color = ToColor32(c);
    Vector2 topLeft = canvas.CanvasToScreen({world.x, world.YMax()});
    Vector2 bottomRight = canvas.CanvasToScreen({world.XMax(), world.y});
    run.left = topLeft.x;
    run.top = topLeft.y;
    run.width = bottomRight.x - topLeft.x;
    run.height = bottomRight.y - topLeft.y;
    // Alignment is read as a position in a 3 x 3 grid counted row by row from the top left: 5
    // gives column 2 and row 1, right-aligned at middle height. Changing the order of its values
    // would move the texts.
    run.column = static_cast<int>(text.Alignment) % 3;
    run.row = static_cast<int>(text.Alignment) / 3;
    backend_->DrawText(run);
    ++drawn_;
}

}  // namespace Engine::UI
