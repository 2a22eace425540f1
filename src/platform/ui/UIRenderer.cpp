#include "platform/ui/UIRenderer.hpp"

#include <algorithm>
#include <cmath>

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

// SDL's 2D renderer: rectangles as filled rectangles, triangles through SDL_RenderGeometry, one
// texture per text and per sprite (those not drawn in a frame are freed at its end).
class SdlUIBackend final : public UIBackend {
public:
    explicit SdlUIBackend(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SdlUIBackend() override {
        for (auto& [k, e] : texts_)
            if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
        for (auto& [k, e] : sprites_)
            if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
    }
    SdlUIBackend(const SdlUIBackend&) = delete;
    SdlUIBackend& operator=(const SdlUIBackend&) = delete;

    void BeginFrame() override {
        for (auto& [k, e] : texts_) e.seen = false;
        for (auto& [k, e] : sprites_) e.seen = false;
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
        for (auto it = sprites_.begin(); it != sprites_.end();) {
            if (!it->second.seen || it->second.sprite.expired()) {
                if (it->second.texture != nullptr) SDL_DestroyTexture(it->second.texture);
                it = sprites_.erase(it);
            } else {
                ++it;
            }
        }
    }

    void SetClip(const SDL_Rect& clip) override { SDL_RenderSetClipRect(renderer_, &clip); }

    void FillRect(const SDL_FRect& rect, Color32 c) override {
        SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(renderer_, &rect);
    }

    void Triangles(const std::shared_ptr<Sprite>& sprite, int, int, const UIVertex* v,
                   std::size_t n) override {
        SDL_Texture* texture = sprite ? SpriteTexture(sprite) : nullptr;
        vertices_.clear();
        for (std::size_t i = 0; i < n; ++i)
            vertices_.push_back({{v[i].x, v[i].y},
                                 {v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a},
                                 {v[i].u, v[i].v}});
        if (texture == nullptr) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()), nullptr,
                           0);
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
    };

    SDL_Texture* SpriteTexture(const std::shared_ptr<Sprite>& sprite) {
        auto& e = sprites_[sprite.get()];
        e.seen = true;
        if (e.texture != nullptr && !e.sprite.expired() && e.sprite.lock() == sprite) return e.texture;
        if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
        e.sprite = sprite;
        e.texture = nullptr;
        if (sprite->Width() <= 0 || sprite->Height() <= 0) return nullptr;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(sprite->Pixels().data()),
                                                            sprite->Width(), sprite->Height(), 32,
                                                            sprite->Width() * 4, SDL_PIXELFORMAT_ARGB8888);
        if (s == nullptr) return nullptr;
        e.texture = SDL_CreateTextureFromSurface(renderer_, s);
        SDL_FreeSurface(s);
        if (e.texture != nullptr) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        return e.texture;
    }

    SDL_Renderer* renderer_;
    std::map<const Text*, TextEntry> texts_;
    std::map<const Sprite*, SpriteEntry> sprites_;
    std::vector<SDL_Vertex> vertices_;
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
        sdl_ = std::make_unique<SdlUIBackend>(renderer);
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
    if (masked) {
        clips_.pop_back();
        backend_->SetClip(clips_.back());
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
    vertices_.clear();
    for (const auto& v : tris) {
        Vector2 s = canvas.CanvasToScreen(v.position);
        vertices_.push_back({s.x, s.y, c8, v.uv.x, v.uv.y});
    }
    const Vector2 a = canvas.CanvasToScreen({world.x, world.YMax()}),
                  b = canvas.CanvasToScreen({world.XMax(), world.y});
    const int pw = std::clamp(static_cast<int>(std::lround(std::abs(b.x - a.x))), 1, 8192);
    const int ph = std::clamp(static_cast<int>(std::lround(std::abs(b.y - a.y))), 1, 8192);
    backend_->Triangles(image.sprite, pw, ph, vertices_.data(), vertices_.size());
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
