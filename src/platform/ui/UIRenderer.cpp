#include "platform/ui/UIRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Focus.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Engine::UI {

namespace {
void CollectCanvases(Transform& t, std::vector<Canvas*>& out) {
    GameObject& o = t.gameObject();
    if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
    if (auto* c = o.GetComponent<Canvas>(); c != nullptr && c->IsActiveAndEnabled()) {
        out.push_back(c);
        return;
    }
    for (Transform* child : t.Children()) CollectCanvases(*child, out);
}

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect r;
    if (SDL_IntersectRect(&a, &b, &r) == SDL_FALSE) return {0, 0, 0, 0};
    return r;
}

// SDL's 2D renderer: rectangles as filled rectangles, triangles through SDL_RenderGeometry, one
// texture per text and per sprite (those not drawn in a frame are freed at its end).
class SdlUIBackend final : public UIBackend {
public:
    SdlUIBackend(SDL_Renderer* renderer, const UIRenderer& settings, std::size_t& rasterisations)
        : renderer_(renderer), settings_(settings), rasterisations_(rasterisations) {}
    ~SdlUIBackend() override {
        for (auto& [k, e] : texts_)
            if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
        for (auto& [k, e] : sprites_)
            if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
        for (auto& [k, e] : slices_)
            if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
    }
    SdlUIBackend(const SdlUIBackend&) = delete;
    SdlUIBackend& operator=(const SdlUIBackend&) = delete;

    void BeginFrame() override {
        rasterisedThisFrame_ = 0;
        ++frame_;
        for (auto& [k, e] : texts_) e.seen = false;
        for (auto& [k, e] : sprites_) e.seen = false;
        for (auto& [k, e] : slices_) e.seen = false;
    }

    void EndFrame() override {
        SDL_RenderSetClipRect(renderer_, nullptr);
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
            const bool vector = std::get<1>(it->first) > 0;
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

    void SetClip(const SDL_Rect& clip) override {
        clip_ = clip;
        SDL_RenderSetClipRect(renderer_, &clip);
    }

    void FillRect(const SDL_FRect& rect, Color32 c) override {
        SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer_, &rect);
    }

    void Triangles(const std::shared_ptr<Sprite>& sprite, int rasterWidth, int rasterHeight, bool quads,
                   const UIVertex* v, std::size_t n) override {
        SDL_Texture* texture = sprite ? SpriteTexture(sprite, rasterWidth, rasterHeight) : nullptr;
        if (texture != nullptr && quads && n > 0) {
            // Axis-aligned quads as texture copies, which every renderer draws fastest (1:1 blits
            // for pictures at their raster size).
            int tw = 0, th = 0;
            SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
            const Color32 c = v[0].color;
            SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(texture, c.a);
            auto px = [](float uv, int size) {
                return static_cast<int>(std::lround(uv * static_cast<float>(size)));
            };
            for (std::size_t i = 0; i + 5 < n; i += 6) {
                const UIVertex &lo = v[i], &hi = v[i + 2];  // lower left and upper right on the canvas
                // Edges on whole pixels: pieces of one picture meet without a seam at any scale.
                const float x0 = std::round(lo.x), y0 = std::round(hi.y), x1 = std::round(hi.x),
                            y1 = std::round(lo.y);
                SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
                const int sx0 = px(lo.u, tw), sx1 = px(hi.u, tw), sy0 = px(hi.v, th), sy1 = px(lo.v, th);
                SDL_Rect src{sx0, sy0, std::max(1, sx1 - sx0), std::max(1, sy1 - sy0)};
                if (dst.w > 0 && dst.h > 0) SDL_RenderCopyF(renderer_, texture, &src, &dst);
            }
            SDL_SetTextureColorMod(texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture, 255);
            return;
        }
        vertices_.clear();
        for (std::size_t i = 0; i < n; ++i)
            vertices_.push_back({{v[i].x, v[i].y},
                                 {v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a},
                                 {v[i].u, v[i].v}});
        if (texture == nullptr) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), nullptr,
                           0);
    }

    // Nine-sliced images are composed once at their drawn pixel size and copied whole: SDL's
    // software renderer copies a rectangle many times faster than it fills textured triangles, and
    // the pieces meet without seams.
    void SlicedImage(const std::shared_ptr<Sprite>& sprite, int rasterWidth, int rasterHeight, int sliceKey,
                     const UIVertex* v, std::size_t n) override {
        SDL_Texture* texture = sprite ? SpriteTexture(sprite, rasterWidth, rasterHeight) : nullptr;
        if (texture == nullptr || n == 0) {
            Triangles(sprite, rasterWidth, rasterHeight, true, v, n);
            return;
        }
        float x0 = v[0].x, y0 = v[0].y, x1 = x0, y1 = y0;
        for (std::size_t i = 1; i < n; ++i) {
            x0 = std::min(x0, v[i].x), x1 = std::max(x1, v[i].x);
            y0 = std::min(y0, v[i].y), y1 = std::max(y1, v[i].y);
        }
        const int w = static_cast<int>(std::lround(x1 - x0)), h = static_cast<int>(std::lround(y1 - y0));
        SDL_Texture* composed = nullptr;
        if (w > 0 && h > 0 && static_cast<long>(w) * h <= 4096L * 4096L)
            composed = Composed(sprite, texture, w, h, sliceKey, x0, y0, v, n);
        if (composed == nullptr) {
            Triangles(sprite, rasterWidth, rasterHeight, true, v, n);
            return;
        }
        const Color32 c = v[0].color;
        SDL_SetTextureColorMod(composed, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(composed, c.a);
        const SDL_FRect dst{std::round(x0), std::round(y0), static_cast<float>(w), static_cast<float>(h)};
        SDL_RenderCopyF(renderer_, composed, nullptr, &dst);
    }

    void DrawText(const UITextRun& run) override {
        TextEntry& e = texts_[run.text];
        e.seen = true;
        if (e.texture == nullptr || e.text != *run.content || e.size != run.pixelSize ||
            e.font != *run.fontPath) {
            if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
            e.texture = nullptr;
            SDL_Surface* s = nullptr;
            if (run.content->find('\n') != std::string::npos)
                s = TTF_RenderUTF8_Blended_Wrapped(run.font, run.content->c_str(),
                                                   SDL_Color{255, 255, 255, 255}, run.wrap);
            else
                s = TTF_RenderUTF8_Blended(run.font, run.content->c_str(), SDL_Color{255, 255, 255, 255});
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
        float x = run.left + (run.width - static_cast<float>(e.w)) * static_cast<float>(run.column) * 0.5f;
        float y = run.top + (run.height - static_cast<float>(e.h)) * static_cast<float>(run.row) * 0.5f;
        SDL_FRect dst{std::round(x), std::round(y), static_cast<float>(e.w), static_cast<float>(e.h)};
        SDL_RenderCopyF(renderer_, e.texture, nullptr, &dst);
    }

private:
    struct TextEntry {
        std::string text, font;
        int size = 0;
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        bool seen = false;
    };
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
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), nullptr,
                           0);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetRenderTarget(renderer_, previous);
        SDL_RenderSetClipRect(renderer_, &clip_);
        SDL_SetTextureBlendMode(composed, SDL_BLENDMODE_BLEND);
        auto& e = slices_[key];
        if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
        e.texture = composed;
        e.sprite = sprite;
        e.seen = true;
        return composed;
    }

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
                for (auto it = sprites_.lower_bound({sprite.get(), 0, 0});
                     it != sprites_.end() && std::get<0>(it->first) == sprite.get(); ++it) {
                    if (it->second.texture == nullptr || it->second.sprite.lock() != sprite) continue;
                    long diff = std::labs(static_cast<long>(std::get<1>(it->first)) * std::get<2>(it->first) -
                                          pixels);
                    if (best == nullptr || diff < bestDiff) best = &it->second, bestDiff = diff;
                }
                if (best != nullptr) {
                    best->seen = true;
                    best->lastSeen = frame_;
                    return best->texture;
                }
            }
        }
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
        if (w <= 0 || h <= 0 || px->size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
            return nullptr;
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
    const UIRenderer& settings_;
    std::size_t& rasterisations_;
    std::map<const Text*, TextEntry> texts_;
    std::map<SpriteKey, SpriteEntry> sprites_;
    std::map<SliceKey, SpriteEntry> slices_;
    SDL_Rect clip_{0, 0, 0, 0};
    std::vector<SDL_Vertex> vertices_;
    long rasterisedThisFrame_ = 0;
    uint64_t frame_ = 0;
};
}  // namespace

UIRenderer::UIRenderer() {
    ttfReady_ = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (!ttfReady_) Log::Warning(std::string("Text rendering unavailable: ") + TTF_GetError());
}

UIRenderer::~UIRenderer() {
    ReleaseTextures();
    for (auto& [path, sizes] : fonts_)
        for (auto& [size, font] : sizes)
            if (font != nullptr) TTF_CloseFont(font);
}

void UIRenderer::ReleaseTextures() {
    sdl_.reset();
    sdlRenderer_ = nullptr;
}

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

std::size_t UIRenderer::Render(Context& context, SDL_Renderer* renderer) {
    if (sdlRenderer_ != renderer || !sdl_) {
        sdl_ = std::make_unique<SdlUIBackend>(renderer, *this, rasterisations_);
        sdlRenderer_ = renderer;
    }
    return Render(context, *sdl_);
}

std::size_t UIRenderer::Render(Context& context, UIBackend& backend) {
    backend_ = &backend;
    drawn_ = 0;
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
    ringId_ = 0;
    if (FocusNavigator* focus = FocusNavigator::Find(context); focus != nullptr && focus->RingVisible())
        if (Button* shown = focus->Shown(context)) {
            ring_ = focus;
            ringId_ = shown->gameObject().Id();
        }
    for (Canvas* c : canvases) {
        clips_.assign(1, SDL_Rect{0, 0, screen.Width(), screen.Height()});
        backend.SetClip(clips_.back());
        Walk(context, c->transform(), 1.0f, *c);
    }
    backend.EndFrame();
    backend_ = nullptr;
    return drawn_;
}

void UIRenderer::Walk(Context& context, Transform& t, float alpha, const Canvas& canvas) {
    GameObject& o = t.gameObject();
    if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
    if (auto* g = o.GetComponent<CanvasGroup>(); g != nullptr && g->IsActiveAndEnabled())
        alpha *= std::clamp(g->Alpha, 0.0f, 1.0f);
    if (alpha <= 0) return;
    bool masked = false;
    if (auto* m = o.GetComponent<RectMask2D>(); m != nullptr && m->IsActiveAndEnabled())
        if (auto* rt = o.GetComponent<RectTransform>()) {
            Rect r = rt->ScreenRect();
            SDL_Rect clip{static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                          static_cast<int>(std::ceil(r.width)), static_cast<int>(std::ceil(r.height))};
            clips_.push_back(Intersect(clips_.back(), clip));
            backend_->SetClip(clips_.back());
            masked = true;
        }
    for (const auto& comp : o.Components()) {
        if (!comp->IsActiveAndEnabled()) continue;
        if (auto* image = dynamic_cast<Image*>(comp.get()))
            DrawImage(*image, alpha, canvas);
        else if (auto* text = dynamic_cast<Text*>(comp.get()))
            DrawText(context, *text, alpha, canvas);
    }
    for (Transform* child : t.Children()) Walk(context, *child, alpha, canvas);
    if (ringId_ != 0 && o.Id() == ringId_) DrawRing(o);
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
    const float left = r.x - g - w, top = r.y - g - w;
    const float width = r.width + 2 * (g + w), height = r.height + 2 * (g + w);
    const Color32 c = ToColor32(ring_->RingColor);
    backend_->FillRect({left, top, width, w}, c);
    backend_->FillRect({left, top + height - w, width, w}, c);
    backend_->FillRect({left, top + w, w, height - 2 * w}, c);
    backend_->FillRect({left + width - w, top + w, w, height - 2 * w}, c);
    drawn_ += 4;
}

void UIRenderer::DrawImage(const Image& image, float alpha, const Canvas& canvas) {
    auto* rt = image.GetComponent<RectTransform>();
    if (rt == nullptr) return;
    Color c = image.color;
    c.a *= alpha;
    if (c.a <= 0.002f) return;
    Color32 c8 = ToColor32(c);
    Rect world = rt->WorldRect();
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
        Vector2 a = canvas.CanvasToScreen({x0, y1}), b = canvas.CanvasToScreen({x1, y0});
        backend_->FillRect(SDL_FRect{a.x, a.y, b.x - a.x, b.y - a.y}, c8);
        ++drawn_;
        return;
    }
    int w = 0, h = 0;
    if (image.sprite && image.sprite->IsVector()) {
        // The pixel size the picture covers on screen; a sliced one at screen pixels per unit.
        Vector2 a = canvas.CanvasToScreen({world.x, world.YMax()}),
                b = canvas.CanvasToScreen({world.XMax(), world.y});
        float sw = std::abs(b.x - a.x), sh = std::abs(b.y - a.y);
        if (image.Type == ImageType::Sliced && !image.sprite->border.IsZero()) {
            float k = canvas.ScaleFactor() * std::max(image.SliceScale, 0.0f);
            sw = static_cast<float>(image.sprite->Width()) * k;
            sh = static_cast<float>(image.sprite->Height()) * k;
        }
        w = std::clamp(static_cast<int>(std::lround(sw)), 1, 8192);
        h = std::clamp(static_cast<int>(std::lround(sh)), 1, 8192);
    }
    const bool quads = image.Type != ImageType::Filled || image.GetFillAmount() >= 1 ||
                       image.Method != FillMethod::Radial360;
    vertices_.clear();
    for (const auto& v : tris) {
        Vector2 s = canvas.CanvasToScreen(v.position);
        vertices_.push_back({s.x, s.y, c8, v.uv.x, v.uv.y});
    }
    if (image.Type == ImageType::Sliced && image.sprite && !image.sprite->border.IsZero())
        backend_->SlicedImage(image.sprite, w, h, static_cast<int>(std::lround(image.SliceScale * 1000)),
                              vertices_.data(), vertices_.size());
    else
        backend_->Triangles(image.sprite, w, h, quads, vertices_.data(), vertices_.size());
    ++drawn_;
}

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
    float scale = canvas.ScaleFactor() * std::abs(rt->WorldFrame().scale.y);
    int pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(text.FontSize) * scale)));
    const std::string& path = FontPath(context, text);
    if (path.empty()) return;
    TTF_Font* font = Font(path, pixelSize);
    if (font == nullptr) return;
    UITextRun run;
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
    run.column = static_cast<int>(text.Alignment) % 3;
    run.row = static_cast<int>(text.Alignment) / 3;
    backend_->DrawText(run);
    ++drawn_;
}

}  // namespace Engine::UI
