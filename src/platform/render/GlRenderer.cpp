/*
 * Draws a frame with OpenGL: the 3D scene first, then the interface over it, into the framebuffer
 * the caller names. `Render` derives the scene's size from the render scale, and `DrawScene` turns
 * the draw list into a triangle stream and a sprite stream, drawn as opaque surfaces, sky, then
 * blended runs. A scaled scene goes into a target of its own and is stretched over the real one
 * before the interface is drawn at full size. Interface elements gather in one vertex stream that
 * is drawn when their frame ends. The same GL context must be current from construction to
 * destruction.
 */
#include "platform/render/GlRenderer.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <iterator>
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

// One triangle covering the screen: (-1,-1) (3,-1) (-1,3).
constexpr const char* FullScreenVertex = R"(#version 330 core
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The sky's gradient per pixel, at the far plane behind the whole scene.
constexpr const char* SkyVertex = R"(#version 330 core
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// Above the horizon the mix uses t squared, so half way down the colour has gone only a quarter of
// the way to the horizon's. Below it the mix uses the square root: a quarter of `uGlowBelow` down,
// it is already half way to the ground's. `gl_FragCoord.y` counts from the bottom, hence the
// subtraction.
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

// The scene's depth: 1/z is linear across the screen, so this depth is exact at every pixel. It
// stays below 1, the sky's depth, so the sky drawn after the opaque surfaces fills only what they
// leave uncovered.
constexpr const char* DepthFunction = R"(
uniform vec2 uScreen;
uniform vec2 uClip;  // near, far
vec4 ScreenPosition(vec2 pixel, float z) {
    z = clamp(z, uClip.x, uClip.y);
    float d = (1.0 / uClip.x - 1.0 / z) / (1.0 / uClip.x - 1.0 / uClip.y);
    return vec4(pixel.x / uScreen.x * 2.0 - 1.0, 1.0 - pixel.y / uScreen.y * 2.0, d * 1.99998 - 1.0, 1.0);
}
)";

// The distance fade per pixel from the interpolated 1/z: toward the horizon colour, or toward
// black for additive light.
constexpr const char* FadeFunction = R"(
uniform vec2 uFade;  // start, 1 / (end - start)
uniform vec3 uHorizon;
vec3 Faded(vec3 c, float invZ, bool additive) {
    float t = clamp((1.0 / invZ - uFade.x) * uFade.y, 0.0, 1.0);
    return additive ? c * (1.0 - t) : mix(c, uHorizon, t);
}
)";

// Positions arrive already projected, so w is 1 and GL interpolates linearly across the screen.
// That suits 1/z, which is linear there, while z is not; `Faded` inverts it again at each pixel.
// As an example of the depth, with near 1 and far 100 a z of 2 gives d = 0.5 / 0.99, about 0.505,
// and a z of 100 ends at 0.99998, just in front of the sky.
constexpr const char* TriangleVertex = R"(
layout(location = 0) in vec3 aPos;  // pixels (y down), view depth
layout(location = 1) in vec4 aColor;
layout(location = 2) in float aAdditive;
out vec4 vColor;
out float vInvZ;
flat out float vAdditive;
void main() {
    gl_Position = ScreenPosition(aPos.xy, aPos.z);
    vColor = aColor;
    vInvZ = 1.0 / max(aPos.z, 1e-6);
    vAdditive = aAdditive;
}
)";

// Opaque surfaces write their colour; blended ones are premultiplied, so one blend state (one, one
// minus source alpha) draws both kinds in their order: alpha blending with the alpha kept,
// additive with alpha 0.
constexpr const char* TriangleFragment = R"(
in vec4 vColor;
in float vInvZ;
flat in float vAdditive;
out vec4 outColor;
void main() {
#ifdef BLENDED
    bool additive = vAdditive > 0.5;
    outColor = vec4(Faded(vColor.rgb, vInvZ, additive) * vColor.a, additive ? 0.0 : vColor.a);
#else
    outColor = vec4(Faded(vColor.rgb, vInvZ, false), 1.0);
#endif
}
)";

// One glow-textured quad per instance; its six corners from gl_VertexID.
constexpr const char* SpriteVertex = R"(
layout(location = 0) in vec4 aX;  // corners' pixels
layout(location = 1) in vec4 aY;
layout(location = 2) in vec3 aZ;  // view depth at corners 0 and 3, at 1 and 2; depth bias
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec2 aKind;  // streak, additive
out vec4 vColor;
out vec2 vUv;
out float vInvZ;
flat out float vAdditive;
const int kCorner[6] = int[6](0, 1, 2, 0, 2, 3);
const vec2 kSpriteUv[4] = vec2[4](vec2(0.0, 1.0), vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0));
const vec2 kStreakUv[4] = vec2[4](vec2(0.0, 0.5), vec2(0.5, 0.0), vec2(0.5, 1.0), vec2(0.0, 0.5));
void main() {
    int k = kCorner[gl_VertexID];
    float z = (k == 0 || k == 3) ? aZ.x : aZ.y;
    gl_Position = ScreenPosition(vec2(aX[k], aY[k]), z + aZ.z);
    vColor = aColor;
    vUv = aKind.x > 0.5 ? kStreakUv[k] : kSpriteUv[k];
    vInvZ = 1.0 / max(z, 1e-6);
    vAdditive = aKind.y;
}
)";

// The soft light of a glow: bright core, soft falloff, dark at the rim.
constexpr const char* SpriteFragment = R"(
in vec4 vColor;
in vec2 vUv;
in float vInvZ;
flat in float vAdditive;
out vec4 outColor;
void main() {
    float a = clamp(1.0 - length(vUv * 2.0 - 1.0), 0.0, 1.0);
    bool additive = vAdditive > 0.5;
    vec3 c = Faded(vColor.rgb * (a * a * (0.6 + 0.4 * a)), vInvZ, additive);
    outColor = vec4(c * vColor.a, additive ? 0.0 : vColor.a);
}
)";

// Turns pixels with y down into clip space: on an 800 x 600 screen (0, 0) becomes (-1, 1), the top
// left, and (800, 600) becomes (1, -1).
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

// One program serves rectangles, pictures and text. A white texel leaves the vertex colour as it
// is, and a glyph's texel, white with coverage in alpha, tints the letter and cuts it to shape.
constexpr const char* UiFragment = R"(#version 330 core
in vec4 vColor;
in vec2 vUv;
out vec4 outColor;
uniform sampler2D uTexture;
void main() { outColor = texture(uTexture, vUv) * vColor; }
)";

// The caller owns the returned shader. On failure the log is copied out before the shader is
// deleted, because it goes with the shader; a long log is cut to fit the array.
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

// Builds a program the caller must delete. If the fragment shader does not compile, the vertex
// shader made before it is deleted and the error passed on.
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
    // Shaders attached to a program are only marked here and go when the program does, so neither
    // a failed nor a successful link leaves them behind.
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

// One corner of a triangle as `TriangleVertex` reads it, 20 bytes. `Impl` describes this layout to
// GL by offset, so a changed field means changing the attribute setup and the shader as well.
// `additive` is 0 or 1 and the same on the three corners of a triangle.
struct SceneVertexData {
    float x, y, z;
    uint8_t r, g, b, a;
    float additive;
};

// One sprite, from which `SpriteVertex` makes six vertices; 56 bytes in all. The three depth
// values are read as one vec3, and `streak` with `additive` as one vec2, so each group must stay
// together and in order. `zTail` belongs to corners 0 and 3, `zHead` to 1 and 2. `depthBias` moves
// the sprite in the depth test but leaves its distance fade alone.
struct SpriteInstanceData {
    float x[4], y[4];
    float zTail, zHead, depthBias;
    uint8_t r, g, b, a;
    float streak, additive;
};

// A shader program from its parts: the version line, `defines`, then the sources in order.
std::string Source(std::initializer_list<const char*> parts, const char* defines = "") {
    // GLSL wants the version line before anything else, and the defines must precede the `#ifdef`
    // they steer. Parts passed in therefore carry no version line of their own.
    std::string s = "#version 330 core\n";
    s += defines;
    for (const char* p : parts) s += p;
    return s;
}

struct UiVertexData {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};

// A vertex array over one growing vertex buffer.
struct Stream {
    GLuint vao = 0, vbo = 0;
    std::size_t capacity = 0;  // bytes

    // Leaves the buffer bound. When it must grow, the capacity at least doubles: from 1000 bytes,
    // a need of 1200 gives 2000 and a need of 5000 gives 5000. The vertex array refers to the
    // buffer by name, so its attributes stay valid when the store is replaced.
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

// Describes one attribute of the bound vertex array, reading from the buffer bound to
// GL_ARRAY_BUFFER at this moment, so both must be bound before the call. `offset` counts bytes
// into that buffer and is a pointer only because GL's signature says so. With `normalized`, a byte
// of 255 reaches the shader as 1.0.
void Attribute(GLuint index, GLint size, GLenum type, bool normalized, std::size_t stride,
               std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, type, normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset));
}

// Decodes the UTF-8 code point at `i` (advancing it); U+FFFD for a malformed sequence.
uint32_t NextCodePoint(const std::string& s, std::size_t& i) {
    // `i` must lie inside the string. At least this one byte is consumed, so a loop over a string
    // always moves on.
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // Keeps the payload bits of the lead byte: 5, 4 or 3 of them for 1, 2 or 3 following bytes.
    // The bytes C3 A9 give 3, then 3 * 64 + 0x29 = 0xE9.
    uint32_t cp = b0 & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that does not fit is left unread, so decoding resumes with it: C3 followed by
        // `a` gives U+FFFD and then `a`.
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
        // False when the font gave no metrics or the atlas had no room; the layout then skips the
        // glyph. One with no picture is still valid, with `w` 0 and its advance.
        bool valid = false;
    };

    GlyphAtlas() {
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Size, Size, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     nullptr);
        // Nearest filtering is enough because text quads have the glyph's own pixel size and sit
        // at whole pixels, so one texel covers one pixel.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Also takes the generation to 1, so a new `TextLayout`, which starts at 0, does not pass
        // for up to date.
        Reset();
    }
    ~GlyphAtlas() { glDeleteTextures(1, &texture_); }
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    GLuint Texture() const { return texture_; }
    // The texture coordinate of the white block.
    static float WhiteU() { return 2.0f / Size; }
    // Rises each time the atlas starts over. Glyph positions taken under another generation no
    // longer hold.
    uint64_t Generation() const { return generation_; }

    // Gives the cached glyph or renders it now. The reference points into the map, which a later
    // call may clear, so use it before calling again. Invalid glyphs are cached too, so a code
    // point without metrics is not tried again until the atlas starts over.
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
    // The standard library has no hash for pairs. Multiplying the code point's hash keeps
    // neighbouring characters from differing in the low bits alone.
    struct KeyHash {
        std::size_t operator()(const std::pair<TTF_Font*, uint32_t>& k) const {
            return std::hash<const void*>()(k.first) ^
                   (std::hash<uint32_t>()(k.second) * 0x9E3779B97F4A7C15ull);
        }
    };

    // Forgets the glyphs but leaves their pixels in the texture, where new ones overwrite them.
    // The white block is written again each time.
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
        // The first shelf starts at x 6, two texels clear of the 4 x 4 block, and is at least 6
        // high, so the next shelf begins below the block.
        shelfX_ = 6;
        shelfY_ = 0;
        shelfH_ = 6;
    }

    // An invalid result means either that the font has no metrics for the code point or that there
    // was no room. The second case also sets `full_`, which `Find` looks at before starting over.
    Glyph Render(TTF_Font* font, uint32_t cp) {
        Glyph g;
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) return g;
        g.advance = advance;
        g.valid = true;
        SDL_Surface* s = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
        if (s == nullptr) return g;  // nothing to draw (a space): only the advance
        // The upload reads 0xAARRGGBB words, so other formats are converted first. That makes a
        // second surface, which is why the end frees `argb` only when it differs from `s`.
        SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? s
                                : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb != nullptr && argb->w > 0 && argb->h > 0) {
            // SDL2_ttf puts the pen at the surface's left edge, or the ink there when it starts left of it.
            g.left = std::min(0, minx);
            // A glyph too wide for the rest of the shelf opens a new one below the tallest glyph
            // so far. At x 1010 a glyph 20 wide needs 1031 of 1024, so it moves to x 0. The extra
            // 1 leaves a gap between neighbours.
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
                // SDL may pad its rows, so GL is told the row length in pixels: a pitch of 64
                // bytes is 16 pixels. Afterwards 0 brings back tightly packed rows.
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
        // The vertex array records which buffer each attribute reads, so the buffer is bound
        // before the `Attribute` calls. `EndFrame` then needs only the vertex array for its draws.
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

    // Call it before `BeginFrame`, which takes the first clip from this size. `EndFrame` uses the
    // size again for the projection and the scissor boxes.
    void Begin(int width, int height) {
        width_ = width;
        height_ = height;
    }
    std::size_t DrawCalls() const { return drawCalls_; }

    // Empties the frame's vertices and batches but keeps the caches. What gets drawn marks its
    // entry as seen again, and `EndFrame` ages the rest.
    void BeginFrame() override {
        vertices_.clear();
        batches_.clear();
        clip_ = {0, 0, width_, height_};
        for (auto& [k, e] : sprites_) e.seen = false;
        for (auto& [k, e] : texts_) e.seen = false;
    }

    void SetClip(const SDL_Rect& clip) override { clip_ = clip; }

    // Two triangles sampling the atlas's white block. As text uses the same texture, a rectangle
    // and the text after it share a batch when their clip is the same.
    void FillRect(const SDL_FRect& r, Color32 c) override {
        const float u = GlyphAtlas::WhiteU();
        const UiVertexData a{r.x, r.y, c.r, c.g, c.b, c.a, u, u};
        const UiVertexData b{r.x + r.w, r.y, c.r, c.g, c.b, c.a, u, u};
        const UiVertexData d{r.x + r.w, r.y + r.h, c.r, c.g, c.b, c.a, u, u};
        const UiVertexData e{r.x, r.y + r.h, c.r, c.g, c.b, c.a, u, u};
        Append(atlas_.Texture(), {a, b, d, a, d, e});
    }

    // Appends `n` vertices, three to a triangle. Without a sprite, or when no texture could be
    // made from it, the coordinates in `v` are ignored and the white block is sampled, which
    // leaves the plain vertex colours.
    void Triangles(const std::shared_ptr<UI::Sprite>& sprite, int rasterWidth, int rasterHeight, bool,
                   const UI::UIVertex* v, std::size_t n) override {
        GLuint texture = sprite ? SpriteTexture(sprite, rasterWidth, rasterHeight) : 0;
        const bool plain = texture == 0;
        if (plain) texture = atlas_.Texture();
        // Comes before the vertices are added, since a new batch starts at the present end of
        // `vertices_`.
        Open(texture);
        const float white = GlyphAtlas::WhiteU();
        for (std::size_t i = 0; i < n; ++i)
            vertices_.push_back({v[i].x, v[i].y, v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a,
                                 plain ? white : v[i].u, plain ? white : v[i].v});
        batches_.back().count += static_cast<GLsizei>(n);
    }

    void DrawText(const UI::UITextRun& run) override {
        TextLayout& layout = Layout(run);
        // `column` and `row` count in halves of the free space: 0 is left or top, 1 the middle, 2
        // right or bottom. With left 10, width 100, a text 40 wide and column 1, x0 is 10 + 60 * 1
        // * 0.5 = 40. Rounding to whole pixels keeps the glyphs sharp under nearest filtering.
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

    // Ages the caches first, so that also happens in a frame with nothing to draw. Then all
    // vertices are uploaded at once and the batches drawn in the order they were opened, later
    // elements covering earlier ones.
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
        // Alpha has its own source factor of one, which keeps an opaque target opaque:
        // half-transparent over full gives 0.5 + 1 * 0.5 = 1. With the colour's factor it would
        // drop to 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_SCISSOR_TEST);
        for (const Batch& b : batches_) {
            // A batch stays empty when, for example, a text has no glyph with a picture.
            if (b.count == 0) continue;
            glBindTexture(GL_TEXTURE_2D, b.texture);
            // Scissor boxes count y from the bottom: at a height of 600, a clip with y 100 and h
            // 50 starts at 450. GL rejects negative sizes, so they become 0 and the batch shows
            // nothing.
            glScissor(b.clip.x, height_ - (b.clip.y + b.clip.h), std::max(0, b.clip.w),
                      std::max(0, b.clip.h));
            glDrawArrays(GL_TRIANGLES, b.first, b.count);
            ++drawCalls_;
        }
        glDisable(GL_SCISSOR_TEST);
        glBindVertexArray(0);
    }

private:
    // A stretch of `vertices_`, from `first` on for `count` vertices, that shares one texture and
    // one clip.
    struct Batch {
        GLuint texture;
        SDL_Rect clip;
        GLint first;
        GLsizei count;
    };
    // The weak pointer lets a sprite die while its texture is cached. `EndFrame` deletes the
    // texture once the sprite is gone.
    struct SpriteEntry {
        std::weak_ptr<UI::Sprite> sprite;
        GLuint texture = 0;
        bool seen = false;
        int unseenFrames = 0;
    };
    // Sprite, then the rasterised width and height (0 x 0 for raster sprites).
    using SpriteKey = std::tuple<const UI::Sprite*, int, int>;
    // A text's glyphs placed relative to its top left corner, beside the values they were laid out
    // from. Each quad has its place in the text as `x`, `y` and its place in the atlas as `u`,
    // `v`, both in pixels. Colour and alignment are not kept, so changing them needs no new
    // layout.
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
    // Counted in frames, so about 10 seconds at 60 frames a second.
    static constexpr int KeepUnseenFrames = 600;

    // Only the last batch is considered. Joining an earlier one would change what covers what, so
    // elements using textures A, B, A make three batches.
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
        // A raster sprite has one entry whatever size it is drawn at, while a vector one has an
        // entry, and so a texture, for each drawn size.
        if (!sprite->IsVector()) width = height = 0;
        SpriteEntry& e = sprites_[SpriteKey{sprite.get(), width, height}];
        e.seen = true;
        // The key holds only the sprite's address, which a new sprite may get after the old one is
        // gone. The weak pointer then no longer matches, and the texture is made anew.
        if (e.texture != 0 && e.sprite.lock() == sprite) return e.texture;
        if (e.texture != 0) glDeleteTextures(1, &e.texture);
        e.texture = 0;
        e.sprite = sprite;
        // Declared out here because `px` may point at it until the upload.
        std::vector<uint32_t> rasterised;
        const std::vector<uint32_t>* px = &sprite->Pixels();
        int w = sprite->Width(), h = sprite->Height();
        if (sprite->IsVector()) {
            rasterised = sprite->Rasterize(width, height);
            px = &rasterised;
            w = width;
            h = height;
        }
        // GL would read past the end of too short an array. The entry keeps texture 0, so the
        // caller draws a plain shape and the next draw tries again.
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
            // Kerning depends on a pair of glyphs, so the first one of a line gets none; `prev` is
            // 0 there.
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
        // Ink can reach past the pen, as with slanted letters, so the farther of the two counts.
        // `width` only grows, which over several lines leaves the widest.
        width = std::max({width, pen, right});
    }

    // Measures the bytes from `begin` up to but not including `end`. They are copied because the
    // library wants a terminated string.
    int LineWidth(TTF_Font* font, const std::string& s, std::size_t begin, std::size_t end) {
        int w = 0, h = 0;
        const std::string line = s.substr(begin, end - begin);
        TTF_SizeUTF8(font, line.c_str(), &w, &h);
        return w;
    }

    // Keeps one layout per text element and redoes it only when the content, size, font, wrap
    // width or atlas generation differs. The whole content is compared, so a new element at an old
    // one's address does not get the old text. The reference holds until `EndFrame` drops the
    // entry.
    TextLayout& Layout(const UI::UITextRun& run) {
        TextLayout& e = texts_[run.text];
        e.seen = true;
        if (e.text == *run.content && e.size == run.pixelSize && e.font == *run.fontPath &&
            e.wrap == run.wrap && e.generation == atlas_.Generation())
            return e;
        const std::string& s = *run.content;
        // A glyph added while laying out may start the atlas over: then lay out again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // If this has changed by the end of the pass, the quads made before the change point
            // at overwritten pixels, and the second pass replaces them all. Two passes are the
            // limit, so a text that overflows the atlas by itself cannot loop for ever.
            const uint64_t generation = atlas_.Generation();
            e.quads.clear();
            e.w = 0;
            const int skip = TTF_FontLineSkip(run.font);
            int y = 0;
            if (s.find('\n') == std::string::npos) {
                LayoutLine(run.font, s, 0, s.size(), 0, e, e.w);
                int w = 0, h = 0;
                // The library's own measure, when it succeeds, replaces the width summed up by
                // `LayoutLine`.
                if (TTF_SizeUTF8(run.font, s.c_str(), &w, &h) == 0) e.w = w;
                e.h = TTF_FontHeight(run.font);
            } else {
                // Lines at each break, and words moved down where a line would pass `wrap`.
                std::size_t start = 0;
                // Equality is allowed so that a text ending in a break gets its empty last line:
                // `a` and a break have size 2, and the pass with `start` 2 lays out nothing but
                // adds a line's height.
                while (start <= s.size()) {
                    std::size_t stop = s.find('\n', start);
                    if (stop == std::string::npos) stop = s.size();
                    std::size_t lineStart = start;
                    while (true) {
                        std::size_t end = stop;
                        if (run.wrap > 0 &&
                            LineWidth(run.font, s, lineStart, end) > static_cast<int>(run.wrap)) {
                            // Tries the spaces from left to right and keeps the last one up to
                            // which the line fits. If each character were 1 wide and `wrap` 8,
                            // `one two three` would measure 13, fit up to the space at 7 and be
                            // cut there.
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
                        // Steps over the space, so the next line begins with the word after it.
                        lineStart = end + 1;
                    }
                    start = stop + 1;
                }
                // Each line added `skip`, but the last one counts with the font's height instead:
                // three lines with a skip of 20 and a height of 18 give 60 - 20 + 18 = 58.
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

// The scaled scene: a colour texture to stretch over the target, drawn into directly, or with
// multisampling (as many samples as the target has) into renderbuffers resolved into it.
struct SceneTarget {
    // `fbo` with its texture `color` holds the single-sample picture. The `ms` pair exists only
    // with multisampling, and `depth` is attached to whichever framebuffer is drawn into.
    GLuint fbo = 0, color = 0, depth = 0;
    GLuint msFbo = 0, msColor = 0;
    int w = 0, h = 0, samples = 0;

    // Sets the names back to 0, so calling it twice, or before anything was made, does no harm.
    void Release() {
        for (GLuint* f : {&fbo, &msFbo})
            if (*f != 0) glDeleteFramebuffers(1, f);
        if (color != 0) glDeleteTextures(1, &color);
        for (GLuint* r : {&depth, &msColor})
            if (*r != 0) glDeleteRenderbuffers(1, r);
        fbo = color = depth = msFbo = msColor = 0;
        w = h = samples = 0;
    }
    // The framebuffer the scene is drawn into.
    GLuint DrawFbo() const { return msFbo != 0 ? msFbo : fbo; }
    // Makes the texture hold what was drawn.
    void Resolve() const {
        // Without multisampling the scene was drawn into the texture itself, so there is nothing
        // to copy.
        if (msFbo == 0) return;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    // Rebuilds only when the size or the sample count changes; otherwise it makes no GL call. The
    // framebuffer binding therefore changes only on a rebuild, and `Render` binds `DrawFbo` itself
    // afterwards.
    bool Ensure(int width, int height, int sampleCount) {
        if (fbo != 0 && w == width && h == height && samples == sampleCount) return true;
        Release();
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The texture has one level, while GL's default minifying filter expects mipmaps and would
        // leave it incomplete for sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        if (sampleCount > 0) {
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
            glGenFramebuffers(1, &msFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
            glGenRenderbuffers(1, &msColor);
            glBindRenderbuffer(GL_RENDERBUFFER, msColor);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, GL_RGBA8, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
        }
        // Attached to the framebuffer bound last: `msFbo` with multisampling, otherwise `fbo`. A
        // sample count of 0 gives plain storage, which matches the texture.
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, sampleCount, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        w = width;
        h = height;
        samples = sampleCount;
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
};

}  // namespace

struct GlFrameRenderer::Impl {
    // Uniforms of the scene's programs.
    struct SceneProgram {
        GLuint id = 0;
        GLint screen = -1, clip = -1, fade = -1, horizon = -1;

        // A uniform the linked program does not use gets location -1. GL ignores values set there,
        // so `Use` can set all four for each program.
        void Make(const std::string& vertex, const std::string& fragment) {
            id = Link(vertex.c_str(), fragment.c_str());
            screen = glGetUniformLocation(id, "uScreen");
            clip = glGetUniformLocation(id, "uClip");
            fade = glGetUniformLocation(id, "uFade");
            horizon = glGetUniformLocation(id, "uHorizon");
        }
        void Use(const DrawList& drawn, int width, int height) const {
            glUseProgram(id);
            glUniform2f(screen, static_cast<float>(width), static_cast<float>(height));
            glUniform2f(clip, drawn.nearClip, drawn.farClip);
            // A step at the end when the fade has no length.
            const float length = drawn.fadeEnd - drawn.fadeStart;
            // The shader computes (z - start) * factor: with a fade from 50 to 150 the factor is
            // 0.01, and z 75 gives 0.25. When the end is not beyond the start, the large factor
            // turns the fade into a step at `fadeEnd` and avoids dividing by zero.
            glUniform2f(fade, length > 0 ? drawn.fadeStart : drawn.fadeEnd,
                        length > 0 ? 1.0f / length : 1e6f);
            glUniform3f(horizon, drawn.horizon.r, drawn.horizon.g, drawn.horizon.b);
        }
    };
    // A range of the blended items drawn with one call: triangles' vertices or sprite instances.
    struct Run {
        // Says which array `first` and `count` index: `instances` when true, `vertices` when
        // false.
        bool sprites = false;
        GLint first = 0;
        GLsizei count = 0;
    };

    // `skyVao` has no attributes. The core profile wants a vertex array bound for a draw, and the
    // screen-covering triangles take their corners from `gl_VertexID`; the stretch pass uses it
    // too.
    GLuint sky = 0, stretch = 0, skyVao = 0;
    SceneProgram opaque, blended, sprites;
    GLint stretchScreen = -1, stretchScene = -1;
    GLint skyScreen = -1, skyTop = -1, skyHorizon = -1, skyGround = -1, skyHorizonY = -1, skyGlowBelow = -1;
    Stream sceneStream, spriteStream;
    GlUIBackend uiBackend;
    UI::UIRenderer ui;
    SceneTarget scaled;
    DrawList list;
    // Cleared rather than freed between frames, so their storage is used again.
    std::vector<SceneVertexData> vertices;
    std::vector<SpriteInstanceData> instances;
    std::vector<Run> runs;
    std::size_t drawCalls = 0;

    Impl() {
        // When a constructor throws, the object's destructor does not run, so the programs linked
        // so far are deleted here. Finished members such as `uiBackend` are destroyed by the
        // language.
        try {
            sky = Link(SkyVertex, SkyFragment);
            stretch = Link(FullScreenVertex, StretchFragment);
            const std::string triangleVertex = Source({DepthFunction, TriangleVertex});
            opaque.Make(triangleVertex, Source({FadeFunction, TriangleFragment}));
            blended.Make(triangleVertex, Source({FadeFunction, TriangleFragment}, "#define BLENDED\n"));
            sprites.Make(Source({DepthFunction, SpriteVertex}), Source({FadeFunction, SpriteFragment}));
        } catch (...) {
            for (GLuint p : {sky, stretch, opaque.id, blended.id, sprites.id})
                if (p != 0) glDeleteProgram(p);
            throw;
        }
        // The shaders here expand sprites into quads and work out the distance fade. Both flags
        // are set once, as the same list serves each frame.
        list.spritesAsInstances = true;
        list.fadeInRenderer = true;
        stretchScreen = glGetUniformLocation(stretch, "uScreen");
        stretchScene = glGetUniformLocation(stretch, "uScene");
        glGenVertexArrays(1, &skyVao);
        glGenVertexArrays(1, &sceneStream.vao);
        glGenBuffers(1, &sceneStream.vbo);
        glBindVertexArray(sceneStream.vao);
        glBindBuffer(GL_ARRAY_BUFFER, sceneStream.vbo);
        Attribute(0, 3, GL_FLOAT, false, sizeof(SceneVertexData), offsetof(SceneVertexData, x));
        Attribute(1, 4, GL_UNSIGNED_BYTE, true, sizeof(SceneVertexData), offsetof(SceneVertexData, r));
        Attribute(2, 1, GL_FLOAT, false, sizeof(SceneVertexData), offsetof(SceneVertexData, additive));
        glGenVertexArrays(1, &spriteStream.vao);
        glGenBuffers(1, &spriteStream.vbo);
        glBindVertexArray(spriteStream.vao);
        glBindBuffer(GL_ARRAY_BUFFER, spriteStream.vbo);
        constexpr std::size_t stride = sizeof(SpriteInstanceData);
        Attribute(0, 4, GL_FLOAT, false, stride, offsetof(SpriteInstanceData, x));
        Attribute(1, 4, GL_FLOAT, false, stride, offsetof(SpriteInstanceData, y));
        Attribute(2, 3, GL_FLOAT, false, stride, offsetof(SpriteInstanceData, zTail));
        Attribute(3, 4, GL_UNSIGNED_BYTE, true, stride, offsetof(SpriteInstanceData, r));
        Attribute(4, 2, GL_FLOAT, false, stride, offsetof(SpriteInstanceData, streak));
        // Moves the five attributes on once per instance instead of once per vertex, so the six
        // vertices of a quad read the same sprite.
        for (GLuint i = 0; i < 5; ++i) glVertexAttribDivisor(i, 1);
        glBindVertexArray(0);
        skyScreen = glGetUniformLocation(sky, "uScreen");
        skyTop = glGetUniformLocation(sky, "uTop");
        skyHorizon = glGetUniformLocation(sky, "uHorizon");
        skyGround = glGetUniformLocation(sky, "uGround");
        skyHorizonY = glGetUniformLocation(sky, "uHorizonY");
        skyGlowBelow = glGetUniformLocation(sky, "uGlowBelow");
    }
    // `uiBackend` and its atlas delete their own GL objects after this body has run, so the
    // context must stay current until the whole object is gone.
    ~Impl() {
        scaled.Release();
        for (Stream* st : {&sceneStream, &spriteStream}) {
            glDeleteBuffers(1, &st->vbo);
            glDeleteVertexArrays(1, &st->vao);
        }
        glDeleteVertexArrays(1, &skyVao);
        for (GLuint p : {sky, stretch, opaque.id, blended.id, sprites.id}) glDeleteProgram(p);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Adds three vertices at a time, so ranges in `vertices` start and end on whole triangles.
    void Add(const DrawTriangle& t) {
        const float additive = t.blend == BlendMode::Additive ? 1.0f : 0.0f;
        for (const DrawVertex& v : t.v)
            vertices.push_back({v.x, v.y, v.z, v.color.r, v.color.g, v.color.b, v.color.a, additive});
    }

    void Add(const DrawSprite& p) {
        SpriteInstanceData d{};
        std::copy(std::begin(p.x), std::end(p.x), d.x);
        std::copy(std::begin(p.y), std::end(p.y), d.y);
        d.zTail = p.zTail;
        d.zHead = p.zHead;
        d.depthBias = p.depthBias;
        d.r = p.color.r;
        d.g = p.color.g;
        d.b = p.color.b;
        d.a = p.color.a;
        d.streak = p.streak ? 1.0f : 0.0f;
        d.additive = p.blend == BlendMode::Additive ? 1.0f : 0.0f;
        instances.push_back(d);
    }

    // Extends the last run when it is of the same kind and ends where this item begins.
    void Extend(bool spriteRun, GLint first, GLsizei count) {
        // Lets `closeGroup` pass groups without looking whether they hold anything.
        if (count == 0) return;
        if (!runs.empty() && runs.back().sprites == spriteRun &&
            runs.back().first + runs.back().count == first)
            runs.back().count += count;
        else
            runs.push_back({spriteRun, first, count});
    }

    // The blended triangles and the sprites merged far to near into runs. Additive light adds up
    // in any order, so between two alpha-blended items all additive triangles make one run and
    // all additive sprites another; alpha-blended items keep their place.
    void BuildBlendedRuns() {
        // Take, far to near, additive triangle A, additive sprite B, additive triangle C, alpha
        // triangle D, additive triangle E. The runs become A with C, then B, then D with E. E
        // joins D because its vertices follow directly and the `blended` program draws both kinds.
        runs.clear();
        const auto& tris = list.triangles;
        const auto& sps = list.sprites;
        // The two cursors expect lists ordered far to near. Opaque triangles are passed over, as
        // `DrawScene` has already put them at the front of `vertices`.
        std::size_t ti = 0, si = 0;
        // These mark where the additive items since the last alpha-blended one begin. Closing a
        // group turns what was added since into at most two runs; opening one moves the marks to
        // the present ends.
        auto groupTriangles = static_cast<GLint>(vertices.size());
        auto groupSprites = static_cast<GLint>(instances.size());
        auto closeGroup = [&] {
            Extend(false, groupTriangles, static_cast<GLsizei>(vertices.size()) - groupTriangles);
            Extend(true, groupSprites, static_cast<GLsizei>(instances.size()) - groupSprites);
        };
        auto openGroup = [&] {
            groupTriangles = static_cast<GLint>(vertices.size());
            groupSprites = static_cast<GLint>(instances.size());
        };
        while (true) {
            while (ti < tris.size() && tris[ti].blend == BlendMode::Opaque) ++ti;
            const bool haveT = ti < tris.size(), haveS = si < sps.size();
            if (!haveT && !haveS) break;
            // At equal depth the triangle goes before the sprite.
            if (haveT && (!haveS || tris[ti].depth >= sps[si].depth)) {
                if (tris[ti].blend == BlendMode::Alpha) {
                    // Light behind the alpha-blended item has to be drawn before it and light in
                    // front after it, so the group ends here and a new one starts once the item is
                    // in.
                    closeGroup();
                    Extend(false, static_cast<GLint>(vertices.size()), 3);
                    Add(tris[ti++]);
                    openGroup();
                } else {
                    Add(tris[ti++]);
                }
            } else if (sps[si].blend == BlendMode::Alpha) {
                closeGroup();
                // The index is read before `Add`, so it names the sprite about to be appended.
                Extend(true, static_cast<GLint>(instances.size()), 1);
                Add(sps[si++]);
                openGroup();
            } else {
                Add(sps[si++]);
            }
        }
        // The additive items nearer than the last alpha-blended one still wait for their runs.
        closeGroup();
    }

    // One instanced draw of `count` sprites from instance `first` (GL 3.3 has no base instance:
    // the attributes are pointed at it).
    void DrawSprites(GLint first, GLsizei count) {
        // Needs the sprite vertex array bound, as it rewrites that array's attributes. With 56
        // bytes to a sprite, instance 10 starts 560 bytes in.
        constexpr std::size_t stride = sizeof(SpriteInstanceData);
        const std::size_t base = static_cast<std::size_t>(first) * stride;
        glBindBuffer(GL_ARRAY_BUFFER, spriteStream.vbo);
        Attribute(0, 4, GL_FLOAT, false, stride, base + offsetof(SpriteInstanceData, x));
        Attribute(1, 4, GL_FLOAT, false, stride, base + offsetof(SpriteInstanceData, y));
        Attribute(2, 3, GL_FLOAT, false, stride, base + offsetof(SpriteInstanceData, zTail));
        Attribute(3, 4, GL_UNSIGNED_BYTE, true, stride, base + offsetof(SpriteInstanceData, r));
        Attribute(4, 2, GL_FLOAT, false, stride, base + offsetof(SpriteInstanceData, streak));
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, count);
    }

    // The triangle lies at depth 1, the value the buffer was cleared to, so it relies on the
    // GL_LEQUAL test `DrawScene` sets just before.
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

    // Opaque surfaces near to far with depth writes (what lies behind a drawn surface fails the
    // depth test before it is shaded), the sky where they left the far depth, then the blended
    // items far to near with depth testing and no depth writes.
    std::size_t DrawScene(Context& context, const SceneLight& light, int width, int height) {
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        // A clear obeys the depth mask, and the interface leaves depth writes off. Without this
        // line the last frame's depths would remain.
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        Camera* camera = Camera::Main(context);
        // With no camera the picture is black and counts no triangles; `Render` still draws the
        // interface over it.
        if (camera == nullptr) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            return 0;
        }
        glClear(GL_DEPTH_BUFFER_BIT);  // the sky covers every pixel
        SceneRenderer::BuildDrawList(context, *camera, width, height, light, list);
        vertices.clear();
        instances.clear();
        // The list is ordered far to near, so walking it backwards puts the nearest opaque
        // surfaces first.
        for (auto t = list.triangles.rbegin(); t != list.triangles.rend(); ++t)
            if (t->blend == BlendMode::Opaque) Add(*t);
        // Taken before `BuildBlendedRuns` appends to the same array, so one draw from 0 covers
        // exactly the opaque part.
        const auto opaqueCount = static_cast<GLsizei>(vertices.size());
        BuildBlendedRuns();
        if (!vertices.empty()) sceneStream.Upload(vertices.data(), vertices.size() * sizeof(SceneVertexData));
        if (!instances.empty())
            spriteStream.Upload(instances.data(), instances.size() * sizeof(SpriteInstanceData));
        glEnable(GL_DEPTH_TEST);
        if (opaqueCount > 0) {
            // Near to far; of two at one depth the first drawn stays, the later one of the far-to-near order.
            glDepthFunc(GL_LESS);
            opaque.Use(list, width, height);
            glBindVertexArray(sceneStream.vao);
            glDrawArrays(GL_TRIANGLES, 0, opaqueCount);
            ++drawCalls;
        }
        // The sky's depth equals the cleared one and would fail GL_LESS. Depth writes stay off
        // until the blended items are drawn, so these do not hide one another.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        DrawSky(*camera, width, height);
        if (!runs.empty()) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            bool current = false, first = true;
            for (const Run& r : runs) {
                // The program and vertex array change only when the kind of run does. `first`
                // forces the setup for the first run, as the sky's program is still in use.
                if (first || r.sprites != current) {
                    (r.sprites ? sprites : blended).Use(list, width, height);
                    glBindVertexArray(r.sprites ? spriteStream.vao : sceneStream.vao);
                    current = r.sprites;
                    first = false;
                }
                if (r.sprites)
                    DrawSprites(r.first, r.count);
                else
                    glDrawArrays(GL_TRIANGLES, r.first, r.count);
                ++drawCalls;
            }
            glDisable(GL_BLEND);
        }
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glBindVertexArray(0);
        // A sprite counts as the two triangles of its quad.
        return list.triangles.size() + 2 * list.sprites.size();
    }
};

// Finds a known software renderer's name anywhere in the string, ignoring case, so extra text
// around it does not matter. Characters go through `unsigned char` because `std::tolower` is
// undefined for negative values.
bool IsSoftwareRasterizer(std::string_view glRenderer) {
    std::string name(glRenderer);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* soft :
         {"llvmpipe", "softpipe", "swrast", "software", "swiftshader", "basic render driver"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

GlFrameRenderer::GlFrameRenderer() : impl_(std::make_unique<Impl>()) {}

// Defined here, where `Impl` is complete, because `unique_ptr` needs the full type to delete it.
GlFrameRenderer::~GlFrameRenderer() = default;

std::size_t GlFrameRenderer::DrawCalls() const {
    return impl_->drawCalls;
}

// Returns the scene's triangles; the interface's are not counted. The draw calls of the scene, the
// stretch and the interface add up in `drawCalls`, which starts from 0 on each call.
std::size_t GlFrameRenderer::Render(Context& context, unsigned framebuffer, int width, int height) {
    Impl& m = *impl_;
    m.drawCalls = 0;
    width = std::max(width, 1);
    height = std::max(height, 1);
    const auto* quality = context.Services().Find<RenderQuality>();
    // Without a quality service the scene is drawn at full size. A scale of 0.5 turns 1920 x 1080
    // into 960 x 540, and neither side falls below 1.
    const float scale = quality != nullptr ? std::clamp(quality->RenderScale, 0.1f, 1.0f) : 1.0f;
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
    std::size_t triangles = 0;
    int samples = 0;
    if (w < width || h < height) {
        // Multisampled as the target is, so scaling keeps the target's smooth edges.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // The query answers for the framebuffer bound just above, the caller's target.
        glGetIntegerv(GL_SAMPLES, &samples);
    }
    if ((w < width || h < height) && m.scaled.Ensure(w, h, samples)) {
        glBindFramebuffer(GL_FRAMEBUFFER, m.scaled.DrawFbo());
        triangles = m.DrawScene(context, Light, w, h);
        m.scaled.Resolve();
        // `Ensure` and `Resolve` may both have changed the bindings, and the scene used the
        // smaller viewport, so both are set for the real target again.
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
        // Frees the scaled target once the scale is back to 1. Below that it is kept, even if
        // rounding makes a very small picture full size: 1 pixel at 0.9 still rounds to 1.
        if (m.scaled.fbo != 0 && scale >= 1) m.scaled.Release();
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        triangles = m.DrawScene(context, Light, width, height);
    }
    glViewport(0, 0, width, height);
    // The interface gets the full size whatever the scene's scale, so text and edges stay sharp.
    // The backend must know the size before its frame begins.
    m.uiBackend.Begin(width, height);
    m.ui.Render(context, m.uiBackend);
    // The backend counts its draws in `EndFrame`, so the number is read after the interface has
    // been rendered.
    m.drawCalls += m.uiBackend.DrawCalls();
    return triangles;
}

}  // namespace Engine
