#include "platform/ui/UIRenderer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/engine/ColorConversion.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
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
}  // namespace

UIRenderer::UIRenderer() {
    ttfReady_ = TTF_WasInit() > 0 || TTF_Init() == 0;
    if (!ttfReady_) Log::Warning(std::string("Text rendering unavailable: ") + TTF_GetError());
}

UIRenderer::~UIRenderer() {
    ReleaseTextures();
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
}

void UIRenderer::ReleaseTextures() {
    for (auto& [k, e] : texts_)
        if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
    for (auto& [k, e] : sprites_)
        if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
    texts_.clear();
    sprites_.clear();
    for (auto& [k, e] : slices_)
        if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
    slices_.clear();
    renderer_ = nullptr;
}

void UIRenderer::Own(SDL_Renderer* renderer) {
    if (renderer_ != renderer) {
        ReleaseTextures();
        renderer_ = renderer;
    }
}

TTF_Font* UIRenderer::Font(const std::string& path, int size) {
    auto key = std::make_pair(path, size);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = ttfReady_ ? TTF_OpenFont(path.c_str(), size) : nullptr;
    if (f == nullptr) Log::Warning("Font could not be opened: " + path);
    fonts_[key] = f;
    return f;
}

SDL_Texture* UIRenderer::SpriteTexture(const std::shared_ptr<Sprite>& sprite, int width, int height) {
    if (!sprite->IsVector()) width = height = 0;
    SpriteKey key{sprite.get(), width, height};
    auto found = sprites_.find(key);
    if (found != sprites_.end() && found->second.texture != nullptr &&
        found->second.sprite.lock() == sprite) {
        found->second.seen = true;
        return found->second.texture;
    }
    if (sprite->IsVector()) {
        // Over the frame's budget another size of the same sprite stands in (scaled).
        long pixels = static_cast<long>(width) * height;
        if (rasterisedThisFrame_ > 0 && rasterisedThisFrame_ + pixels > RasterBudgetPixels) {
            SpriteEntry* best = nullptr;
            long bestDiff = 0;
            for (auto it = sprites_.lower_bound({sprite.get(), 0, 0});
                 it != sprites_.end() && std::get<0>(it->first) == sprite.get(); ++it) {
                if (it->second.texture == nullptr || it->second.sprite.lock() != sprite) continue;
                long diff =
                    std::labs(static_cast<long>(std::get<1>(it->first)) * std::get<2>(it->first) - pixels);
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
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(px->data()), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) return nullptr;
    e.texture = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (e.texture != nullptr) {
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
    }
    return e.texture;
}

std::size_t UIRenderer::Render(Context& context, SDL_Renderer* renderer) {
    Own(renderer);
    drawn_ = 0;
    rasterisedThisFrame_ = 0;
    ++frame_;
    for (auto& [k, e] : texts_) e.seen = false;
    for (auto& [k, e] : sprites_) e.seen = false;
    for (auto& [k, e] : slices_) e.seen = false;
    std::vector<Canvas*> canvases;
    for (GameObject* root : context.Objects().RootObjects()) CollectCanvases(root->transform(), canvases);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->SortingOrder < b->SortingOrder; });
    const Screen& screen = context.GetScreen();
    for (Canvas* c : canvases) {
        clips_.assign(1, SDL_Rect{0, 0, screen.Width(), screen.Height()});
        SDL_RenderSetClipRect(renderer_, nullptr);
        Walk(context, c->transform(), 1.0f, *c);
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    // Textures of texts and sprites not drawn this frame go.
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
        const bool keep = !it->second.sprite.expired() &&
                          (it->second.seen ||
                           (vector && frame_ - it->second.lastSeen <= static_cast<uint64_t>(KeepFrames)));
        if (!keep) {
            if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
            it = sprites_.erase(it);
        } else {
            if (vector) vectorPixels += static_cast<long>(std::get<1>(it->first)) * std::get<2>(it->first);
            ++it;
        }
    }
    while (vectorPixels > CachePixels) {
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
    for (auto it = slices_.begin(); it != slices_.end();) {
        if (!it->second.seen || it->second.sprite.expired()) {
            if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
            it = slices_.erase(it);
        } else {
            ++it;
        }
    }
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
            SDL_RenderSetClipRect(renderer_, &clips_.back());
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
    if (masked) {
        clips_.pop_back();
        SDL_RenderSetClipRect(renderer_, &clips_.back());
    }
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
    if (plainRect) {
        // Axis-aligned: a filled rectangle (fast on every renderer).
        auto tris = image.FillTriangles(world);
        if (tris.empty()) return;
        float x0 = tris[0].position.x, x1 = x0, y0 = tris[0].position.y, y1 = y0;
        for (const auto& v : tris)
            x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x), y0 = std::min(y0, v.position.y),
            y1 = std::max(y1, v.position.y);
        Vector2 a = canvas.CanvasToScreen({x0, y1}), b = canvas.CanvasToScreen({x1, y0});
        SDL_FRect r{a.x, a.y, b.x - a.x, b.y - a.y};
        SDL_SetRenderDrawBlendMode(renderer_, c8.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, c8.r, c8.g, c8.b, c8.a);
        SDL_RenderFillRectF(renderer_, &r);
        ++drawn_;
        return;
    }
    SDL_Texture* texture = nullptr;
    if (image.sprite) {
        int w = 0, h = 0;
        if (image.sprite->IsVector()) {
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
        texture = SpriteTexture(image.sprite, w, h);
    }
    auto tris = image.FillTriangles(world);
    if (tris.empty()) return;
    bool quads = image.Type != ImageType::Filled || image.GetFillAmount() >= 1 ||
                 image.Method != FillMethod::Radial360;
    vertices_.clear();
    if (image.Type == ImageType::Sliced && texture != nullptr) {
        Vector2 a = canvas.CanvasToScreen({world.x, world.YMax()}),
                b = canvas.CanvasToScreen({world.XMax(), world.y});
        SDL_FRect dst{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
        const int w = static_cast<int>(std::lround(dst.w)), h = static_cast<int>(std::lround(dst.h));
        if (w > 0 && h > 0 && static_cast<long>(w) * h <= 4096L * 4096L) {
            for (const auto& v : tris) {
                Vector2 p = canvas.CanvasToScreen(v.position);
                vertices_.push_back({{p.x - dst.x, p.y - dst.y}, {255, 255, 255, 255}, {v.uv.x, v.uv.y}});
            }
            SDL_Texture* composed = SlicedTexture(image, texture, w, h, vertices_);
            vertices_.clear();
            if (composed != nullptr) {
                SDL_SetTextureColorMod(composed, c8.r, c8.g, c8.b);
                SDL_SetTextureAlphaMod(composed, c8.a);
                dst.w = static_cast<float>(w);
                dst.h = static_cast<float>(h);
                SDL_RenderCopyF(renderer_, composed, nullptr, &dst);
                ++drawn_;
                return;
            }
        }
    }
    if (texture != nullptr && quads) {
        // Axis-aligned quads (a, b, c, a, c, d with a the lower left, c the upper right): texture
        // copies, which every renderer draws fastest (1:1 blits for pictures at their raster size).
        int tw = 0, th = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
        SDL_SetTextureColorMod(texture, c8.r, c8.g, c8.b);
        SDL_SetTextureAlphaMod(texture, c8.a);
        for (std::size_t i = 0; i + 5 < tris.size(); i += 6) {
            const FillVertex &lo = tris[i], &hi = tris[i + 2];
            Vector2 a = canvas.CanvasToScreen({lo.position.x, hi.position.y});
            Vector2 b = canvas.CanvasToScreen({hi.position.x, lo.position.y});
            // Edges on whole pixels: the pieces of a nine-slice image meet without a seam at any scale.
            const float x0 = std::round(a.x), y0 = std::round(a.y), x1 = std::round(b.x),
                        y1 = std::round(b.y);
            SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
            auto px = [](float uv, int size) {
                return static_cast<int>(std::lround(uv * static_cast<float>(size)));
            };
            int sx0 = px(lo.uv.x, tw), sx1 = px(hi.uv.x, tw), sy0 = px(hi.uv.y, th), sy1 = px(lo.uv.y, th);
            SDL_Rect src{sx0, sy0, std::max(1, sx1 - sx0), std::max(1, sy1 - sy0)};
            if (dst.w > 0 && dst.h > 0) SDL_RenderCopyF(renderer_, texture, &src, &dst);
        }
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        ++drawn_;
        return;
    }
    vertices_.clear();
    for (const auto& v : tris) {
        Vector2 s = canvas.CanvasToScreen(v.position);
        vertices_.push_back({{s.x, s.y}, {c8.r, c8.g, c8.b, c8.a}, {v.uv.x, v.uv.y}});
    }
    if (texture == nullptr) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), nullptr, 0);
    ++drawn_;
}

SDL_Texture* UIRenderer::SlicedTexture(const Image& image, SDL_Texture* sprite, int w, int h,
                                       const std::vector<SDL_Vertex>& pieces) {
    const SliceKey key{image.sprite.get(), w, h, static_cast<int>(std::lround(image.SliceScale * 1000))};
    auto found = slices_.find(key);
    if (found != slices_.end() && found->second.texture != nullptr &&
        found->second.sprite.lock() == image.sprite) {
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
    // The pieces do not overlap: copied as they are (not blended onto the transparent target, which
    // would darken their soft edges), with the sprite's own colours.
    SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(sprite, 255, 255, 255);
    SDL_SetTextureAlphaMod(sprite, 255);
    SDL_RenderGeometry(renderer_, sprite, pieces.data(), static_cast<int>(pieces.size()), nullptr, 0);
    SDL_SetTextureBlendMode(sprite, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer_, previous);
    if (!clips_.empty()) SDL_RenderSetClipRect(renderer_, &clips_.back());
    SDL_SetTextureBlendMode(composed, SDL_BLENDMODE_BLEND);
    auto& e = slices_[key];
    if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
    e.texture = composed;
    e.sprite = image.sprite;
    e.seen = true;
    return composed;
}

SDL_Point UIRenderer::MeasureText(Context& context, const Text& text, int pixelSize) {
    auto key = std::make_pair(text.FontFile, text.Bold);
    auto it = fontPaths_.find(key);
    if (it == fontPaths_.end()) {
        auto found = FindFont(context.Assets(), text.FontFile, text.Bold);
        if (!found) Log::Warning("No font found for text rendering");
        it = fontPaths_.emplace(key, found.value_or("")).first;
    }
    if (it->second.empty() || pixelSize <= 0) return {0, 0};
    TTF_Font* font = Font(it->second, pixelSize);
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
    auto key = std::make_pair(text.FontFile, text.Bold);
    if (fontPaths_.find(key) == fontPaths_.end()) MeasureText(context, text, pixelSize);
    const std::string& path = fontPaths_[key];
    if (path.empty()) return;
    TTF_Font* font = Font(path, pixelSize);
    if (font == nullptr) return;
    TextEntry& e = texts_[&text];
    e.seen = true;
    if (e.texture == nullptr || e.text != text.text || e.size != pixelSize || e.font != path) {
        if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
        e.texture = nullptr;
        SDL_Surface* s = nullptr;
        auto wrap = static_cast<uint32_t>(std::max(0.0f, world.width * canvas.ScaleFactor()));
        if (text.text.find('\n') != std::string::npos)
            s = TTF_RenderUTF8_Blended_Wrapped(font, text.text.c_str(), SDL_Color{255, 255, 255, 255}, wrap);
        else
            s = TTF_RenderUTF8_Blended(font, text.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (s == nullptr) return;
        e.texture = SDL_CreateTextureFromSurface(renderer_, s);
        e.w = s->w;
        e.h = s->h;
        SDL_FreeSurface(s);
        e.text = text.text;
        e.size = pixelSize;
        e.font = path;
        if (e.texture == nullptr) return;
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    }
    Color32 c8 = ToColor32(c);
    SDL_SetTextureColorMod(e.texture, c8.r, c8.g, c8.b);
    SDL_SetTextureAlphaMod(e.texture, c8.a);
    Vector2 topLeft = canvas.CanvasToScreen({world.x, world.YMax()});
    Vector2 bottomRight = canvas.CanvasToScreen({world.XMax(), world.y});
    float bw = bottomRight.x - topLeft.x, bh = bottomRight.y - topLeft.y;
    auto col = static_cast<int>(text.Alignment) % 3, row = static_cast<int>(text.Alignment) / 3;
    float x = topLeft.x + (bw - static_cast<float>(e.w)) * static_cast<float>(col) * 0.5f;
    float y = topLeft.y + (bh - static_cast<float>(e.h)) * static_cast<float>(row) * 0.5f;
    SDL_FRect dst{std::round(x), std::round(y), static_cast<float>(e.w), static_cast<float>(e.h)};
    SDL_RenderCopyF(renderer_, e.texture, nullptr, &dst);
    ++drawn_;
}

}  // namespace Engine::UI
