#include "platform/render/GlRenderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/engine/Context.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/RenderQuality.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/UIRenderer.hpp"

namespace Engine {

namespace {

constexpr const char* SkyVertex = R"(#version 330 core
void main() {
    // One triangle covering the screen: (-1,-1) (3,-1) (-1,3).
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* SkyFragment = R"(#version 330 core
out vec4 outColor;
uniform vec2 uScreen;
uniform vec4 uTop, uHorizon, uGround;
uniform float uHorizonY, uGlowBelow;
void main() {
    float y = uScreen.y - gl_FragCoord.y;  // pixels from the top
    vec4 c;
    if (y <= uHorizonY) {
        float t = uHorizonY > 0.0 ? clamp(y / uHorizonY, 0.0, 1.0) : 1.0;
        c = mix(uTop, uHorizon, t * t);
    } else {
        float t = clamp((y - uHorizonY) / uGlowBelow, 0.0, 1.0);
        c = mix(uHorizon, uGround, sqrt(t));
    }
    outColor = vec4(c.rgb, 1.0);
}
)";

// The scaled scene stretched over the target (linear filtering), for any target, multisampled too.
constexpr const char* StretchFragment = R"(#version 330 core
out vec4 outColor;
uniform sampler2D uScene;
uniform vec2 uScreen;
void main() { outColor = vec4(texture(uScene, gl_FragCoord.xy / uScreen).rgb, 1.0); }
)";

constexpr const char* SceneVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;  // pixels (y down), view depth
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aUvGlow;  // u, v, flags (1: glow, 2: additive)
uniform vec2 uScreen;
uniform vec2 uClip;  // near, far
out vec4 vColor;
out vec2 vUv;
flat out float vFlags;
void main() {
    // 1/z is linear across the screen, so this depth is exact at every pixel.
    float z = clamp(aPos.z, uClip.x, uClip.y);
    float d = (1.0 / uClip.x - 1.0 / z) / (1.0 / uClip.x - 1.0 / uClip.y);
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, d * 2.0 - 1.0, 1.0);
    vColor = aColor;
    vUv = aUvGlow.xy;
    vFlags = aUvGlow.z;
}
)";

constexpr const char* SceneFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
flat in float vFlags;
out vec4 outColor;
uniform bool uBlended;
void main() {
    vec4 c = vColor;
    if (mod(vFlags, 2.0) > 0.5) {
        // The soft light of a glow sprite: bright core, soft falloff, dark at the rim.
        float a = clamp(1.0 - length(vUv * 2.0 - 1.0), 0.0, 1.0);
        c.rgb *= a * a * (0.6 + 0.4 * a);
    }
    // Blended triangles are premultiplied, so one blend state (one, one minus source alpha) draws
    // both kinds in their order: alpha blending with the alpha kept, additive with alpha 0.
    if (uBlended) c = vec4(c.rgb * c.a, vFlags > 1.5 ? 0.0 : c.a);
    outColor = c;
}
)";

constexpr const char* UiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUv;
uniform vec2 uScreen;
out vec4 vColor;
out vec2 vUv;
void main() {
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
    vColor = aColor;
    vUv = aUv;
}
)";

constexpr const char* UiFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
out vec4 outColor;
uniform sampler2D uTexture;
void main() { outColor = texture(uTexture, vUv) * vColor; }
)";

GLuint Compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader did not compile: ") + log);
    }
    return s;
}

GLuint Link(const char* vertex, const char* fragment) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex);
    GLuint fs = 0;
    try {
        fs = Compile(GL_FRAGMENT_SHADER, fragment);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error(std::string("shader program did not link: ") + log);
    }
    return p;
}

struct SceneVertexData {
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v, glow;
};

struct UiVertexData {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};

// A vertex array over one growing vertex buffer.
struct Stream {
    GLuint vao = 0, vbo = 0;
    std::size_t capacity = 0;  // bytes

    void Upload(const void* data, std::size_t bytes) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        if (bytes > capacity) {
            capacity = std::max(bytes, capacity * 2);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        } else {
            // A fresh store each frame, so the driver need not wait for the last frame's draws.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        }
        if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }
};

void Attribute(GLuint index, GLint size, GLenum type, bool normalized, std::size_t stride,
               std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, type, normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset));
}

// Decodes the UTF-8 code point at `i` (advancing it); U+FFFD for a malformed sequence.
uint32_t NextCodePoint(const std::string& s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    uint32_t cp = b0 & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Glyphs rendered by SDL2_ttf, packed in shelves into one RGBA texture (white, coverage in
// alpha); a white block in the corner serves plain rectangles. When full it starts over.
class GlyphAtlas {
public:
    static constexpr int Size = 1024;
    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0;  // in the atlas
        int left = 0;                    // ink's offset from the pen (pixels)
        int advance = 0;
        bool valid = false;
    };

    GlyphAtlas() {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Size, Size, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        Reset();
    }
    ~GlyphAtlas() { glDeleteTextures(1, &texture_); }
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    GLuint Texture() const { return texture_; }
    // The texture coordinate of the white block.
    static float WhiteU() { return 2.0f / Size; }
    uint64_t Generation() const { return generation_; }

    const Glyph& Find(TTF_Font* font, uint32_t cp) {
        const auto key = std::make_pair(font, cp);
        auto it = glyphs_.find(key);
        if (it != glyphs_.end()) return it->second;
        Glyph g = Render(font, cp);
        if (!g.valid && full_) {
            // Out of room: begin again with this glyph; texts laid out before are laid out anew.
            Reset();
            g = Render(font, cp);
        }
        return glyphs_.emplace(key, g).first->second;
    }

private:
    struct KeyHash {
        std::size_t operator()(const std::pair<TTF_Font*, uint32_t>& k) const {
            return std::hash<const void*>()(k.first) ^
                   (std::hash<uint32_t>()(k.second) * 0x9E3779B97F4A7C15ull);
        }
    };

    void Reset() {
        glyphs_.clear();
        ++generation_;
        full_ = false;
        // The white block (4 x 4) at the corner; shelves start to its right.
        const uint32_t white[16] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                    0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        glBindTexture(GL_TEXTURE_2D, texture_);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, white);
        shelfX_ = 6;
        shelfY_ = 0;
        shelfH_ = 6;
    }

    Glyph Render(TTF_Font* font, uint32_t cp) {
        Glyph g;
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return g;
        g.advance = advance;
        g.valid = true;
        SDL_Surface* s = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
        if (s == nullptr) return g;  // nothing to draw (a space): only the advance
        SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? s
                                : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb != nullptr && argb->w > 0 && argb->h > 0) {
            // SDL2_ttf puts the pen at the surface's left edge, or the ink there when it starts left of it.
            g.left = std::min(0, minx);
            if (shelfX_ + argb->w + 1 > Size) {
                shelfX_ = 0;
                shelfY_ += shelfH_;
                shelfH_ = 0;
            }
            if (shelfY_ + argb->h + 1 > Size || argb->w + 1 > Size) {
                full_ = true;
                g.valid = false;
            } else {
                glBindTexture(GL_TEXTURE_2D, texture_);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, argb->pitch / 4);
                glTexSubImage2D(GL_TEXTURE_2D, 0, shelfX_, shelfY_, argb->w, argb->h, GL_BGRA,
                                GL_UNSIGNED_INT_8_8_8_8_REV, argb->pixels);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                g.x = shelfX_;
                g.y = shelfY_;
                g.w = argb->w;
                g.h = argb->h;
                shelfX_ += argb->w + 1;
                shelfH_ = std::max(shelfH_, argb->h + 1);
            }
        }
        if (argb != nullptr && argb != s) SDL_FreeSurface(argb);
        SDL_FreeSurface(s);
        return g;
    }

    GLuint texture_ = 0;
    std::unordered_map<std::pair<TTF_Font*, uint32_t>, Glyph, KeyHash> glyphs_;
    int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
    bool full_ = false;
    uint64_t generation_ = 0;
};

// The interface through OpenGL: every element appended to one vertex stream, drawn in order,
// consecutive elements with the same texture and clip in one draw.
class GlUIBackend final : public UI::UIBackend {
public:
    GlUIBackend() : program_(Link(UiVertex, UiFragment)) {
        glGenVertexArrays(1, &stream_.vao);
        glGenBuffers(1, &stream_.vbo);
        glBindVertexArray(stream_.vao);
        glBindBuffer(GL_ARRAY_BUFFER, stream_.vbo);
        Attribute(0, 2, GL_FLOAT, false, sizeof(UiVertexData), offsetof(UiVertexData, x));
        Attribute(1, 4, GL_UNSIGNED_BYTE, true, sizeof(UiVertexData), offsetof(UiVertexData, r));
        Attribute(2, 2, GL_FLOAT, false, sizeof(UiVertexData), offsetof(UiVertexData, u));
        glBindVertexArray(0);
        screenLoc_ = glGetUniformLocation(program_, "uScreen");
        textureLoc_ = glGetUniformLocation(program_, "uTexture");
    }
    ~GlUIBackend() override {
        for (auto& [k, e] : sprites_) glDeleteTextures(1, &e.texture);
        glDeleteBuffers(1, &stream_.vbo);
        glDeleteVertexArrays(1, &stream_.vao);
        glDeleteProgram(program_);
    }
    GlUIBackend(const GlUIBackend&) = delete;
    GlUIBackend& operator=(const GlUIBackend&) = delete;

    void Begin(int width, int height) {
        width_ = width;
        height_ = height;
    }
    std::size_t DrawCalls() const { return drawCalls_; }

    void BeginFrame() override {
        vertices_.clear();
        batches_.clear();
        clip_ = {0, 0, width_, height_};
        for (auto& [k, e] : sprites_) e.seen = false;
        for (auto& [k, e] : texts_) e.seen = false;
    }

    void SetClip(const SDL_Rect& clip) override { clip_ = clip; }

    void FillRect(const SDL_FRect& r, Color32 c) override {
        const float u = GlyphAtlas::WhiteU();
        const UiVertexData a{r.x, r.y, c.r, c.g, c.b, c.a, u, u};
        const UiVertexData b{r.x + r.w, r.y, c.r, c.g, c.b, c.a, u, u};
        const UiVertexData d{r.x + r.w, r.y + r.h, c.r, c.g, c.b, c.a, u, u};
        const UiVertexData e{r.x, r.y + r.h, c.r, c.g, c.b, c.a, u, u};
        Append(atlas_.Texture(), {a, b, d, a, d, e});
    }

    void Triangles(const std::shared_ptr<UI::Sprite>& sprite, int rasterWidth, int rasterHeight, bool,
                   const UI::UIVertex* v, std::size_t n) override {
        GLuint texture = sprite ? SpriteTexture(sprite, rasterWidth, rasterHeight) : 0;
        const bool plain = texture == 0;
        if (plain) texture = atlas_.Texture();
        Open(texture);
        const float white = GlyphAtlas::WhiteU();
        for (std::size_t i = 0; i < n; ++i)
            vertices_.push_back({v[i].x, v[i].y, v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a,
                                 plain ? white : v[i].u, plain ? white : v[i].v});
        batches_.back().count += static_cast<GLsizei>(n);
    }

    void DrawText(const UI::UITextRun& run) override {
        TextLayout& layout = Layout(run);
        const float x0 = std::round(run.left + (run.width - static_cast<float>(layout.w)) *
                                                   static_cast<float>(run.column) * 0.5f);
        const float y0 = std::round(run.top + (run.height - static_cast<float>(layout.h)) *
                                                  static_cast<float>(run.row) * 0.5f);
        const Color32 c = run.color;
        Open(atlas_.Texture());
        constexpr float inv = 1.0f / GlyphAtlas::Size;
        for (const TextLayout::Quad& q : layout.quads) {
            const float l = x0 + static_cast<float>(q.x), t = y0 + static_cast<float>(q.y);
            const float r = l + static_cast<float>(q.w), b = t + static_cast<float>(q.h);
            const float u0 = static_cast<float>(q.u) * inv, v0 = static_cast<float>(q.v) * inv;
            const float u1 = static_cast<float>(q.u + q.w) * inv, v1 = static_cast<float>(q.v + q.h) * inv;
            const UiVertexData p0{l, t, c.r, c.g, c.b, c.a, u0, v0}, p1{r, t, c.r, c.g, c.b, c.a, u1, v0},
                p2{r, b, c.r, c.g, c.b, c.a, u1, v1}, p3{l, b, c.r, c.g, c.b, c.a, u0, v1};
            vertices_.insert(vertices_.end(), {p0, p1, p2, p0, p2, p3});
            batches_.back().count += 6;
        }
    }

    void EndFrame() override {
        for (auto it = sprites_.begin(); it != sprites_.end();) {
            // Vector textures outlive a few unseen frames (a row scrolled out and back); others go.
            const bool vector = std::get<1>(it->first) > 0;
            it->second.unseenFrames = it->second.seen ? 0 : it->second.unseenFrames + 1;
            if (it->second.sprite.expired() || (!it->second.seen && !vector) ||
                it->second.unseenFrames > KeepUnseenFrames) {
                glDeleteTextures(1, &it->second.texture);
                it = sprites_.erase(it);
            } else {
                ++it;
            }
        }
        // Layouts of texts not drawn for a while go (a text shown now and then keeps its storage).
        for (auto it = texts_.begin(); it != texts_.end();) {
            it->second.unseenFrames = it->second.seen ? 0 : it->second.unseenFrames + 1;
            if (it->second.unseenFrames > KeepUnseenFrames)
                it = texts_.erase(it);
            else
                ++it;
        }
        drawCalls_ = 0;
        if (vertices_.empty()) return;
        stream_.Upload(vertices_.data(), vertices_.size() * sizeof(UiVertexData));
        glUseProgram(program_);
        glUniform2f(screenLoc_, static_cast<float>(width_), static_cast<float>(height_));
        glUniform1i(textureLoc_, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(stream_.vao);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_SCISSOR_TEST);
        for (const Batch& b : batches_) {
            if (b.count == 0) continue;
            glBindTexture(GL_TEXTURE_2D, b.texture);
            glScissor(b.clip.x, height_ - (b.clip.y + b.clip.h), std::max(0, b.clip.w),
                      std::max(0, b.clip.h));
            glDrawArrays(GL_TRIANGLES, b.first, b.count);
            ++drawCalls_;
        }
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
    }

private:
    struct Batch {
        GLuint texture;
        SDL_Rect clip;
        GLint first;
        GLsizei count;
    };
    struct SpriteEntry {
        std::weak_ptr<UI::Sprite> sprite;
        GLuint texture = 0;
        bool seen = false;
        int unseenFrames = 0;
    };
    // Sprite, then the rasterised width and height (0 x 0 for raster sprites).
    using SpriteKey = std::tuple<const UI::Sprite*, int, int>;
    struct TextLayout {
        struct Quad {
            int x, y, w, h, u, v;
        };
        std::string text, font;
        int size = 0;
        uint64_t generation = 0;
        uint32_t wrap = 0;
        int w = 0, h = 0;
        std::vector<Quad> quads;
        bool seen = false;
        int unseenFrames = 0;
    };
    static constexpr int KeepUnseenFrames = 600;

    void Open(GLuint texture) {
        if (!batches_.empty()) {
            const Batch& last = batches_.back();
            if (last.texture == texture && last.clip.x == clip_.x && last.clip.y == clip_.y &&
                last.clip.w == clip_.w && last.clip.h == clip_.h)
                return;
        }
        batches_.push_back({texture, clip_, static_cast<GLint>(vertices_.size()), 0});
    }

    void Append(GLuint texture, std::initializer_list<UiVertexData> vs) {
        Open(texture);
        vertices_.insert(vertices_.end(), vs);
        batches_.back().count += static_cast<GLsizei>(vs.size());
    }

    // The sprite's texture: a raster's own pixels, a vector picture rasterised at the drawn size.
    GLuint SpriteTexture(const std::shared_ptr<UI::Sprite>& sprite, int width, int height) {
        if (!sprite->IsVector()) width = height = 0;
        SpriteEntry& e = sprites_[SpriteKey{sprite.get(), width, height}];
        e.seen = true;
        if (e.texture != 0 && e.sprite.lock() == sprite) return e.texture;
        if (e.texture != 0) glDeleteTextures(1, &e.texture);
        e.texture = 0;
        e.sprite = sprite;
        std::vector<uint32_t> rasterised;
        const std::vector<uint32_t>* px = &sprite->Pixels();
        int w = sprite->Width(), h = sprite->Height();
        if (sprite->IsVector()) {
            rasterised = sprite->Rasterize(width, height);
            px = &rasterised;
            w = width;
            h = height;
        }
        if (w <= 0 || h <= 0 || px->size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
            return 0;
        glGenTextures(1, &e.texture);
        glBindTexture(GL_TEXTURE_2D, e.texture);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // 0xAARRGGBB words: BGRA read as one 32-bit word each.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px->data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return e.texture;
    }

    // Lays a line out glyph by glyph as SDL2_ttf does: pen advances with kerning, each glyph's
    // picture placed at the pen (or where its ink starts left of it), lines a line skip apart.
    void LayoutLine(TTF_Font* font, const std::string& s, std::size_t begin, std::size_t end, int y,
                    TextLayout& out, int& width) {
        int pen = 0, right = 0;
        uint32_t prev = 0;
        for (std::size_t i = begin; i < end;) {
            const uint32_t cp = NextCodePoint(s, i);
            if (prev != 0) pen += TTF_GetFontKerningSizeGlyphs32(font, prev, cp);
            prev = cp;
            const GlyphAtlas::Glyph& g = atlas_.Find(font, cp);
            if (!g.valid) continue;
            if (g.w > 0) {
                out.quads.push_back({pen + g.left, y, g.w, g.h, g.x, g.y});
                right = std::max(right, pen + g.left + g.w);
            }
            pen += g.advance;
        }
        width = std::max({width, pen, right});
    }

    int LineWidth(TTF_Font* font, const std::string& s, std::size_t begin, std::size_t end) {
        int w = 0, h = 0;
        const std::string line = s.substr(begin, end - begin);
        TTF_SizeUTF8(font, line.c_str(), &w, &h);
        return w;
    }

    TextLayout& Layout(const UI::UITextRun& run) {
        TextLayout& e = texts_[run.text];
        e.seen = true;
        if (e.text == *run.content && e.size == run.pixelSize && e.font == *run.fontPath &&
            e.wrap == run.wrap && e.generation == atlas_.Generation())
            return e;
        const std::string& s = *run.content;
        // A glyph added while laying out may start the atlas over: then lay out again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const uint64_t generation = atlas_.Generation();
            e.quads.clear();
            e.w = 0;
            const int skip = TTF_FontLineSkip(run.font);
            int y = 0;
            if (s.find('\n') == std::string::npos) {
                LayoutLine(run.font, s, 0, s.size(), 0, e, e.w);
                int w = 0, h = 0;
                if (TTF_SizeUTF8(run.font, s.c_str(), &w, &h) == 0) e.w = w;
                e.h = TTF_FontHeight(run.font);
            } else {
                // Lines at each break, and words moved down where a line would pass `wrap`.
                std::size_t start = 0;
                while (start <= s.size()) {
                    std::size_t stop = s.find('\n', start);
                    if (stop == std::string::npos) stop = s.size();
                    std::size_t lineStart = start;
                    while (true) {
                        std::size_t end = stop;
                        if (run.wrap > 0 &&
                            LineWidth(run.font, s, lineStart, end) > static_cast<int>(run.wrap)) {
                            std::size_t fit = lineStart;
                            for (std::size_t sp = s.find(' ', lineStart);
                                 sp != std::string::npos && sp < stop; sp = s.find(' ', sp + 1)) {
                                if (LineWidth(run.font, s, lineStart, sp) > static_cast<int>(run.wrap)) break;
                                fit = sp;
                            }
                            if (fit > lineStart) end = fit;
                        }
                        LayoutLine(run.font, s, lineStart, end, y, e, e.w);
                        y += skip;
                        if (end >= stop) break;
                        lineStart = end + 1;
                    }
                    start = stop + 1;
                }
                e.h = std::max(y - skip + TTF_FontHeight(run.font), 0);
            }
            if (generation == atlas_.Generation()) break;
        }
        e.text = s;
        e.size = run.pixelSize;
        e.font = *run.fontPath;
        e.wrap = run.wrap;
        e.generation = atlas_.Generation();
        return e;
    }

    GLuint program_;
    GLint screenLoc_ = -1, textureLoc_ = -1;
    Stream stream_;
    GlyphAtlas atlas_;
    int width_ = 0, height_ = 0;
    SDL_Rect clip_{};
    std::vector<UiVertexData> vertices_;
    std::vector<Batch> batches_;
    std::map<SpriteKey, SpriteEntry> sprites_;
    std::unordered_map<const UI::Text*, TextLayout> texts_;
    std::size_t drawCalls_ = 0;
};

// An offscreen colour texture with a depth buffer, for the scaled scene.
struct SceneTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0;

    void Release() {
        if (fbo != 0) glDeleteFramebuffers(1, &fbo);
        if (color != 0) glDeleteTextures(1, &color);
        if (depth != 0) glDeleteRenderbuffers(1, &depth);
        fbo = color = depth = 0;
        w = h = 0;
    }
    bool Ensure(int width, int height) {
        if (fbo != 0 && w == width && h == height) return true;
        Release();
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        w = width;
        h = height;
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
};

}  // namespace

struct GlFrameRenderer::Impl {
    GLuint sky = 0, scene = 0, stretch = 0, skyVao = 0;
    GLint stretchScreen = -1, stretchScene = -1;
    GLint skyScreen = -1, skyTop = -1, skyHorizon = -1, skyGround = -1, skyHorizonY = -1, skyGlowBelow = -1;
    GLint sceneScreen = -1, sceneClip = -1, sceneBlended = -1;
    Stream sceneStream;
    GlUIBackend uiBackend;
    UI::UIRenderer ui;
    SceneTarget scaled;
    DrawList list;
    std::vector<SceneVertexData> vertices;
    std::size_t drawCalls = 0;

    Impl() {
        sky = Link(SkyVertex, SkyFragment);
        try {
            scene = Link(SceneVertex, SceneFragment);
            stretch = Link(SkyVertex, StretchFragment);
        } catch (...) {
            glDeleteProgram(sky);
            if (scene != 0) glDeleteProgram(scene);
            throw;
        }
        stretchScreen = glGetUniformLocation(stretch, "uScreen");
        stretchScene = glGetUniformLocation(stretch, "uScene");
        glGenVertexArrays(1, &skyVao);
        glGenVertexArrays(1, &sceneStream.vao);
        glGenBuffers(1, &sceneStream.vbo);
        glBindVertexArray(sceneStream.vao);
        glBindBuffer(GL_ARRAY_BUFFER, sceneStream.vbo);
        Attribute(0, 3, GL_FLOAT, false, sizeof(SceneVertexData), offsetof(SceneVertexData, x));
        Attribute(1, 4, GL_UNSIGNED_BYTE, true, sizeof(SceneVertexData), offsetof(SceneVertexData, r));
        Attribute(2, 3, GL_FLOAT, false, sizeof(SceneVertexData), offsetof(SceneVertexData, u));
        glBindVertexArray(0);
        skyScreen = glGetUniformLocation(sky, "uScreen");
        skyTop = glGetUniformLocation(sky, "uTop");
        skyHorizon = glGetUniformLocation(sky, "uHorizon");
        skyGround = glGetUniformLocation(sky, "uGround");
        skyHorizonY = glGetUniformLocation(sky, "uHorizonY");
        skyGlowBelow = glGetUniformLocation(sky, "uGlowBelow");
        sceneScreen = glGetUniformLocation(scene, "uScreen");
        sceneClip = glGetUniformLocation(scene, "uClip");
        sceneBlended = glGetUniformLocation(scene, "uBlended");
    }
    ~Impl() {
        scaled.Release();
        glDeleteBuffers(1, &sceneStream.vbo);
        glDeleteVertexArrays(1, &sceneStream.vao);
        glDeleteVertexArrays(1, &skyVao);
        glDeleteProgram(stretch);
        glDeleteProgram(scene);
        glDeleteProgram(sky);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void Add(const DrawTriangle& t) {
        const float flags =
            (t.texture == DrawTexture::Glow ? 1.0f : 0.0f) + (t.blend == BlendMode::Additive ? 2.0f : 0.0f);
        for (const DrawVertex& v : t.v)
            vertices.push_back({v.x, v.y, v.z, v.color.r, v.color.g, v.color.b, v.color.a, v.u, v.v, flags});
    }

    void DrawSky(const Camera& camera, int width, int height) {
        const SkyLayout s = SkyLayout::Of(camera, width, height);
        glUseProgram(sky);
        glUniform2f(skyScreen, static_cast<float>(width), static_cast<float>(height));
        glUniform4f(skyTop, s.top.r, s.top.g, s.top.b, 1);
        glUniform4f(skyHorizon, s.horizon.r, s.horizon.g, s.horizon.b, 1);
        glUniform4f(skyGround, s.ground.r, s.ground.g, s.ground.b, 1);
        glUniform1f(skyHorizonY, s.horizonY);
        glUniform1f(skyGlowBelow, s.glowBelow);
        glBindVertexArray(skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++drawCalls;
    }

    std::size_t DrawScene(Context& context, const SceneLight& light, int width, int height) {
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Camera* camera = Camera::Main(context);
        if (camera == nullptr) return 0;
        glDisable(GL_DEPTH_TEST);
        DrawSky(*camera, width, height);
        SceneRenderer::BuildDrawList(context, *camera, width, height, light, list);
        // Opaque triangles first (any order: the depth buffer sorts them), then the blended ones
        // far to near in runs of one blend mode.
        vertices.clear();
        for (const DrawTriangle& t : list.triangles)
            if (t.blend == BlendMode::Opaque) Add(t);
        const auto opaque = static_cast<GLsizei>(vertices.size());
        for (const DrawTriangle& t : list.triangles)
            if (t.blend != BlendMode::Opaque) Add(t);
        const auto blended = static_cast<GLsizei>(vertices.size()) - opaque;
        if (vertices.empty()) return 0;
        sceneStream.Upload(vertices.data(), vertices.size() * sizeof(SceneVertexData));
        glUseProgram(scene);
        glUniform2f(sceneScreen, static_cast<float>(width), static_cast<float>(height));
        glUniform2f(sceneClip, list.nearClip, list.farClip);
        glBindVertexArray(sceneStream.vao);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        if (opaque > 0) {
            glDepthMask(GL_TRUE);
            glUniform1i(sceneBlended, 0);
            glDrawArrays(GL_TRIANGLES, 0, opaque);
            ++drawCalls;
        }
        if (blended > 0) {
            glDepthMask(GL_FALSE);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glUniform1i(sceneBlended, 1);
            glDrawArrays(GL_TRIANGLES, opaque, blended);
            ++drawCalls;
        }
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glBindVertexArray(0);
        return list.triangles.size();
    }
};

GlFrameRenderer::GlFrameRenderer() : impl_(std::make_unique<Impl>()) {}

GlFrameRenderer::~GlFrameRenderer() = default;

std::size_t GlFrameRenderer::DrawCalls() const {
    return impl_->drawCalls;
}

std::size_t GlFrameRenderer::Render(Context& context, unsigned framebuffer, int width, int height) {
    Impl& m = *impl_;
    m.drawCalls = 0;
    width = std::max(width, 1);
    height = std::max(height, 1);
    const auto* quality = context.Services().Find<RenderQuality>();
    const float scale = quality != nullptr ? std::clamp(quality->RenderScale, 0.1f, 1.0f) : 1.0f;
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
    std::size_t triangles = 0;
    if ((w < width || h < height) && m.scaled.Ensure(w, h)) {
        glBindFramebuffer(GL_FRAMEBUFFER, m.scaled.fbo);
        triangles = m.DrawScene(context, Light, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glUseProgram(m.stretch);
        glUniform2f(m.stretchScreen, static_cast<float>(width), static_cast<float>(height));
        glUniform1i(m.stretchScene, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m.scaled.color);
        glBindVertexArray(m.skyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
        ++m.drawCalls;
    } else {
        if (m.scaled.fbo != 0 && scale >= 1) m.scaled.Release();
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        triangles = m.DrawScene(context, Light, width, height);
    }
    glViewport(0, 0, width, height);
    m.uiBackend.Begin(width, height);
    m.ui.Render(context, m.uiBackend);
    m.drawCalls += m.uiBackend.DrawCalls();
    return triangles;
}

}  // namespace Engine
