/*
 * Drives the opacity, scale and label meshes of the lane's effects from the engine's per-frame
 * callbacks. The flash and the flicker both end in Recolour, which reads the source's colour
 * afresh on each call and writes it with their own alpha into their material, so a change of the
 * source shows at the next call. The flash keeps its place in `elapsed`, which OnEnable resets;
 * the flicker keeps no state and computes from game time. A label's text becomes rectangles in
 * SegmentGlyphs and vertices in SegmentMesh, which MarkerLabel calls when its text has changed.
 */
#include "app/LaneEffects.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "gameplay/TrackPointScript.hpp"
#include "platform/engine/ColorConversion.hpp"
#include "platform/engine/Context.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace Lumenrun {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

void Recolour(Engine::Material& material, const Engine::Material* source, float alpha, float hueShift = 0) {
    // Without a source the material keeps its own colour and just the alpha changes; with one, the
    // source's alpha is dropped in favour of `alpha`.
    Engine::Color c = source != nullptr ? source->MainColor() : material.MainColor();
    if (hueShift != 0) {
        float h = 0, s = 0, v = 0;
        Engine::RGBToHSV(c, h, s, v);
        // fmod keeps the sign, hence the next line: 0.8 + 0.35 wraps to 0.15, while 0.1 - 0.3
        // stays -0.2 and is lifted to 0.8.
        h = std::fmod(h + hueShift, 1.0f);
        if (h < 0) h += 1;
        c = Engine::HSVToRGB(h, s, v);
    }
    c.a = alpha;
    material.SetColor(Engine::Material::ColorProperty, c);
}

void EnableRenderers(Engine::GameObject& object, bool enabled) {
    if (auto* mesh = object.GetComponent<Engine::MeshRenderer>()) mesh->SetEnabled(enabled);
    if (auto* glow = object.GetComponent<Engine::GlowRenderer>()) glow->SetEnabled(enabled);
}

// Glyph proportions, in units of the text's height.
constexpr float kGlyphWidth = 0.58f;
constexpr float kStroke = 0.13f;
constexpr float kGap = 0.02f;
constexpr float kSpacing = 0.22f;

// Seven segments a (top), b, c (right, top to bottom), d (bottom), e, f (left, bottom to top), g
// (middle): bit 0 is a.
constexpr uint8_t kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void AddDigit(std::vector<GlyphSegment>& out, float left, uint8_t mask) {
    const float w = kGlyphWidth, t = kStroke;
    // Gives 0.58 - 0.26 - 0.04 = 0.28: with left = 0 a bar spans 0.15 to 0.43, kGap clear of the
    // uprights, which cover 0 to 0.13 and 0.45 to 0.58.
    const float across = w - 2 * t - 2 * kGap;
    const float upright = 0.5f - t / 2 - 2 * kGap;
    const float upperY = (0.5f + 1 - t / 2) / 2, lowerY = (t / 2 + 0.5f) / 2;
    const GlyphSegment segments[7] = {
        {left + w / 2, 1 - t / 2, across, t, 0},    // a
        {left + w - t / 2, upperY, t, upright, 0},  // b
        {left + w - t / 2, lowerY, t, upright, 0},  // c
        {left + w / 2, t / 2, across, t, 0},        // d
        {left + t / 2, lowerY, t, upright, 0},      // e
        {left + t / 2, upperY, t, upright, 0},      // f
        {left + w / 2, 0.5f, across, t, 0},         // g
    };
    for (int i = 0; i < 7; ++i)
        if ((mask >> i) & 1) out.push_back(segments[i]);
}

void AddPercent(std::vector<GlyphSegment>& out, float left) {
    const float w = kGlyphWidth;
    out.push_back({left + 0.11f, 0.86f, 0.2f, 0.26f, 0});
    out.push_back({left + w - 0.11f, 0.14f, 0.2f, 0.26f, 0});
    // The stroke follows the diagonal of the glyph's cell: atan2(1, 0.58) is about 60 degrees.
    const float degrees = std::atan2(1.0f, w) * 180.0f / std::numbers::pi_v<float>;
    out.push_back({left + w / 2, 0.5f, std::sqrt(w * w + 1) * 0.9f, kStroke * 0.85f, degrees});
}

}  // namespace

// Has to run before the first OnEnable: Apply scales from this remembered size, not from the
// current one, so replays do not compound, and a size still at 0 would make the glow vanish.
void FadeOutFlash::Awake() {
    if (auto* glow = GetComponent<Engine::GlowRenderer>()) glowSize = glow->Size;
}

void FadeOutFlash::OnEnable() {
    elapsed = 0.0f;
    EnableRenderers(gameObject(), true);
    // Applied at once, so that the object does not show the end scale and zero opacity of its last
    // play until the next Update.
    Apply();
}

void FadeOutFlash::Update() {
    if (Progress() >= 1.0f) return;
    elapsed += static_cast<float>(GetContext().GetTime().DeltaTime());
    Apply();
    // Reached once per play, on the frame that crosses the end; later frames return at the top.
    if (Progress() >= 1.0f) EnableRenderers(gameObject(), false);
}

float FadeOutFlash::Progress() const {
    return Seconds > 0 ? std::clamp(elapsed / Seconds, 0.0f, 1.0f) : 1.0f;
}

void FadeOutFlash::Apply() {
    const float t = Progress();
    // Halfway through, t = 0.5 gives 0.75: a flash from 1 to 2.6 is already at scale 2.2, with a
    // quarter of its alpha left.
    const float eased = 1 - (1 - t) * (1 - t);
    const float scale = FromScale + (ToScale - FromScale) * eased;
    transform().SetLocalScale({scale, scale, scale});
    if (auto* glow = GetComponent<Engine::GlowRenderer>()) glow->Size = glowSize * scale;
    if (material) Recolour(*material, source.get(), Alpha * (1 - eased));
}

float Flicker::FactorAt(double seconds) const {
    const float period = PeriodSeconds > 0 ? PeriodSeconds : 1.0f;
    // Wrapping in double keeps the float small enough for smooth sines after hours of play. The
    // wrap does not show: 1000 turns are 2700 whole cycles of the faster sine.
    const auto turns = static_cast<float>(std::fmod(seconds / period, 1000.0)) + Phase;
    // A slow swell with a faster, weaker shimmer on it: even, yet not quite regular.
    const float w = 0.5f + 0.35f * std::sin(kTwoPi * turns) + 0.15f * std::sin(kTwoPi * turns * 2.7f + 1.3f);
    return 1 - std::clamp(Depth, 0.0f, 1.0f) * std::clamp(w, 0.0f, 1.0f);
}

void Flicker::Update() {
    Apply(GetContext().GetTime().GameTime());
}

void Flicker::Apply(double seconds) {
    if (material) Recolour(*material, source.get(), Alpha * FactorAt(seconds), HueShift);
}

std::vector<GlyphSegment> SegmentGlyphs(std::string_view text) {
    std::vector<GlyphSegment> out;
    float left = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') AddDigit(out, left, kDigits[c - '0']);
        if (c == '%') AddPercent(out, left);
        left += kGlyphWidth + kSpacing;
    }
    // The last glyph adds no spacing: three characters advance 3 x 0.8 = 2.4, are 2.2 wide, and so
    // move left by 1.1.
    const float width = text.empty() ? 0 : left - kSpacing;
    for (GlyphSegment& s : out) s.x -= width / 2;
    return out;
}

std::shared_ptr<Engine::Mesh> SegmentMesh(std::string_view text, float height) {
    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->closed = false;
    for (const GlyphSegment& s : SegmentGlyphs(text)) {
        const float radians = s.degrees * std::numbers::pi_v<float> / 180.0f;
        const float cs = std::cos(radians), sn = std::sin(radians);
        auto corner = [&](float dx, float dy) {
            dx *= s.width / 2;
            dy *= s.height / 2;
            return Engine::Vector3{(s.x + dx * cs - dy * sn) * height, (s.y + dx * sn + dy * cs) * height, 0};
        };
        // Segments share no vertices, so the second one starts at index 4 and adds 4, 5, 6 and 4,
        // 6, 7.
        const auto first = static_cast<uint32_t>(mesh->vertices.size());
        // Clockwise seen from -z, as the engine's quads.
        for (auto [dx, dy] : {std::pair{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}})
            mesh->vertices.push_back(corner(dx, dy));
        mesh->triangles.insert(mesh->triangles.end(),
                               {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    return mesh;
}

void MarkerLabel::LateUpdate() {
    const auto* point = GetComponent<TrackPointScript>();
    // Comparing first avoids building a new mesh each frame.
    if (point == nullptr || Label == nullptr || point->Text == shown) return;
    shown = point->Text;
    auto* renderer = Label->GetComponent<Engine::MeshRenderer>();
    if (renderer != nullptr) renderer->mesh = SegmentMesh(shown, Height);
}

}  // namespace Lumenrun
