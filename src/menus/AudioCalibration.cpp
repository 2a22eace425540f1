/*
 * Measures how far a player's taps fall from a series of timed clicks and turns the median into an
 * audio offset. Build creates the hidden screen, Show resets it, and Begin starts a run. During
 * the run Tap collects offsets while Update draws the beat and watches for the end; Finish then
 * evaluates the taps and ShowResult decides whether Apply is offered. Taps, flashes and the end of
 * the run are all timed by the audio player's position, so they share one clock.
 */
#include "menus/AudioCalibration.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "content/demo/ClickTrack.hpp"
#include "core/PlayerPreferences.hpp"
#include "menus/MenuArt.hpp"
#include "platform/engine/AudioSource.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Preferences.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/Widgets.hpp"

namespace Lumenrun {

namespace {

using Engine::Color;
using Engine::Vector2;
using Engine::UI::Image;
using Engine::UI::Label;
using Engine::UI::Picture;
using Engine::UI::RectTransform;
using Engine::UI::Text;
using Engine::UI::Widget;
using P = MenuPalette;

// The outlier limit never drops below this, so very even tapping does not cause slightly uneven
// taps to be thrown out.
constexpr double kOutlierFloorMs = 25.0;
constexpr double kFlashSeconds = 0.12;
constexpr Color kIdle{0.30f, 0.90f, 1.00f, 0.22f};

// Takes its own copy because sorting reorders the values. An even count averages the middle two:
// 10, 12, 14, 200 gives 13.
double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// 12.4 gives "+12 ms", or "12 ms" with `sign` off; a negative value keeps its minus either way.
std::string Ms(double value, bool sign = true) {
    char text[32];
    std::snprintf(text, sizeof text, sign ? "%+.0f ms" : "%.0f ms", value);
    return text;
}

RectTransform& BoxRect(Image& image) {
    return *image.gameObject().GetComponent<RectTransform>();
}

// Without a sprite there is nothing to slice, so the image is left as a plain one.
void Sliced(Image& image, float scale) {
    if (image.sprite == nullptr) return;
    image.Type = Engine::UI::ImageType::Sliced;
    image.SliceScale = scale;
}

Engine::UI::Button& TextButton(Engine::Context& ctx, const char* name, RectTransform& parent,
                               Vector2 position, float width, const char* text, Color color,
                               std::function<void()> onClick) {
    auto& rect = Widget(ctx, name, parent, {0.5f, 0}, position, {width, 56});
    auto& image = rect.gameObject().AddComponent<Image>();
    image.color = P::White;
    image.sprite = MenuArt::Of(ctx).Sprite("button");
    Sliced(image, 0.45f);
    auto& button = rect.gameObject().AddComponent<Engine::UI::Button>();
    button.TargetGraphic = &image;
    button.onClick.AddListener(std::move(onClick));
    Label(ctx, "Text", rect, {0.5f, 0.5f}, {0, 0}, {width - 10, 50}, text, 26, true).color = color;
    return button;
}

}  // namespace

CalibrationResult EvaluateTaps(const std::vector<double>& offsetsMs, int clicks) {
    CalibrationResult result;
    result.Taps = static_cast<int>(offsetsMs.size());
    // With no taps the defaults stand, so Usable stays false.
    if (offsetsMs.empty()) return result;
    const double median = Median(offsetsMs);
    std::vector<double> deviations;
    deviations.reserve(offsetsMs.size());
    for (const double v : offsetsMs) deviations.push_back(std::abs(v - median));
    // The factor 1.4826 scales a median absolute deviation to a standard deviation for normally
    // distributed data, so the limit is about three deviations. Offsets 10, 12, 14 and 200 have
    // median 13 and deviations 3, 1, 1 and 187, whose median is 2. That gives about 8.9, so the 25
    // ms floor applies: 200 is dropped, and the median of the rest is 12.
    const double limit = std::max(3.0 * 1.4826 * Median(deviations), kOutlierFloorMs);
    std::vector<double> kept;
    for (const double v : offsetsMs)
        if (std::abs(v - median) <= limit) kept.push_back(v);
    result.Used = static_cast<int>(kept.size());
    result.MedianMs = Median(kept);
    double sum = 0;
    for (const double v : kept) sum += (v - result.MedianMs) * (v - result.MedianMs);
    // Divides by one less than the count, as for a sample: 10, 12 and 14 give 2. A single tap
    // would divide by zero, so its spread is 0.
    result.SpreadMs = kept.size() > 1 ? std::sqrt(sum / static_cast<double>(kept.size() - 1)) : 0.0;
    // Doubling the count avoids integer division: of 16 clicks, 8 taps pass (16 >= 16) and 7 do
    // not (14).
    result.Usable = result.Used * 2 >= clicks;
    return result;
}

// Puts the audio source, the screen component and all widgets under one backdrop object, so
// switching that object on or off shows or hides everything. The button handlers capture the
// screen or backdrop by reference and rely on it living as long as the buttons beneath it.
AudioCalibration& AudioCalibration::Build(Engine::Context& ctx, Engine::Transform& parent,
                                          std::function<void()> applied) {
    MenuArt& art = MenuArt::Of(ctx);
    auto& backdrop = ctx.CreateGameObject("CalibrationScreen", &parent).AddComponent<RectTransform>();
    backdrop.Stretch();
    auto& dim = backdrop.gameObject().AddComponent<Image>();
    dim.color = Color{0.01f, 0.0f, 0.04f, 0.9f};
    auto& audio = backdrop.gameObject().AddComponent<Engine::AudioSource>();
    audio.SetPlayOnAwake(false);
    auto& screen = backdrop.gameObject().AddComponent<AudioCalibration>();
    screen.audio_ = &audio;
    screen.applied_ = std::move(applied);

    auto& box =
        Picture(ctx, "Box", backdrop, {0.5f, 0.5f}, {0, 0}, {760, 600}, P::White, art.Sprite("panel"));
    Sliced(box, 0.5f);
    RectTransform& b = BoxRect(box);
    Label(ctx, "Title", b, {0.5f, 1}, {0, -46}, {600, 56}, "AUDIO OFFSET", 38, true).color = P::Cyan;
    screen.hint_ = &Label(ctx, "Hint", b, {0.5f, 1}, {0, -104}, {700, 44},
                          "Tap on every click: mouse, Space or touch", 24);
    screen.hint_->color = P::TextDim;

    // The tap area: the middle of the box, around the beat tile.
    auto& tapArea = Widget(ctx, "TapArea", b, {0.5f, 0.5f}, {0, 40}, {700, 250});
    tapArea.gameObject().AddComponent<Image>().color = Color{1, 1, 1, 0.04f};
    // No handler of its own: a press on it (or anywhere but a button) reaches the screen's.
    auto& beat = Picture(ctx, "Beat", tapArea, {0.5f, 0.5f}, {0, 10}, {150, 150}, kIdle);
    screen.beat_ = &beat;
    screen.progress_ = &Label(ctx, "Progress", tapArea, {0.5f, 0}, {0, 22}, {400, 36}, "", 24, true);
    screen.progress_->color = P::Text;

    screen.resultText_ = &Label(ctx, "Result", b, {0.5f, 0}, {0, 150}, {720, 80}, "", 26, true);
    screen.resultText_->color = P::Gold;
    TextButton(ctx, "ButtonStart", b, {-270, 60}, 190, "Start", P::Cyan, [&screen] { screen.Begin(false); });
    TextButton(ctx, "ButtonVisual", b, {-75, 60}, 190, "Visual", P::Violet,
               [&screen] { screen.Begin(true); });
    screen.apply_ = &TextButton(ctx, "ButtonApply", b, {120, 60}, 190, "Apply", P::Pink, [&screen] {
                         screen.Apply();
                     }).gameObject();
    TextButton(ctx, "ButtonBack", b, {295, 60}, 150, "Back", P::TextDim,
               [&backdrop] { backdrop.gameObject().SetActive(false); });
    backdrop.gameObject().SetActive(false);
    return screen;
}

// Clears the previous result as well as the texts, so an old suggestion cannot be applied after
// the screen is reopened.
void AudioCalibration::Show() {
    gameObject().SetActive(true);
    running_ = false;
    result_ = {};
    if (apply_ != nullptr) apply_->SetActive(false);
    if (hint_ != nullptr) hint_->SetText("Press Start, then tap on every click: mouse, Space or touch");
    if (progress_ != nullptr) progress_->SetText("");
    const int current = PlayerPreferences::AudioOffsetMs(GetContext().Prefs());
    if (resultText_ != nullptr) resultText_->SetText("Audio offset now " + Ms(current));
}

void AudioCalibration::Begin(bool visual) {
    if (OnBegin) OnBegin();
    visual_ = visual;
    running_ = true;
    offsets_.clear();
    // One flag per click, sized before any tap of this run can index it.
    tapped_.assign(kClicks, false);
    result_ = {};
    if (apply_ != nullptr) apply_->SetActive(false);
    if (hint_ != nullptr)
        hint_->SetText(visual ? "Tap when the tile flashes (no sound)"
                              : "Tap on every click: mouse, Space or touch");
    if (resultText_ != nullptr) resultText_->SetText("");
    std::vector<double> times;
    for (int i = 0; i < kClicks; ++i) times.push_back(kFirstClick + kInterval * i);
    const int rate = GetContext().Audio().System().SampleRate();
    // Clicks fall at 1.0, 1.5 and so on to 8.5 s, and the clip lasts 9.5 s. Update ends the run at
    // 9.0 s, so the clip outlasts it and the last click keeps its full beat.
    const double seconds = kFirstClick + kInterval * (kClicks + 1);
    auto& player = audio_->Player();
    player.SetClip(Engine::AudioClip::Create("calibration_clicks", 2, rate,
                                             Demo::RenderClickTrack(rate, times, seconds)));
    player.SetLoop(false);
    // The visual check plays the same clip at volume 0 rather than none, because the player's
    // position is what times the flashes and taps.
    player.SetVolume(visual ? 0.0f : PlayerPreferences::EffectsVolume(GetContext().Prefs()));
    player.Play();
}

double AudioCalibration::Position() const {
    return audio_->Player().timePrecise();
}

// Assigns the tap to its nearest click and stores the difference. At 2.7 s, (2.7 - 1.0) / 0.5 =
// 3.4 rounds to click 3, due at 2.5 s, so +200 ms is stored. Taps outside the run, before the
// first or after the last click's range, or on a click already taken are ignored.
void AudioCalibration::Tap() {
    if (!running_) return;
    const double position = Position();
    const auto index = static_cast<int>(std::lround((position - kFirstClick) / kInterval));
    if (index < 0 || index >= kClicks || tapped_[static_cast<size_t>(index)]) return;
    const double offset = position - (kFirstClick + kInterval * index);
    // Rounding already picks the nearest click, so this drops the exact tie: 2.75 s rounds to
    // click 4 at 3.0 s, an offset of -0.25 s.
    if (std::abs(offset) >= kInterval / 2) return;
    tapped_[static_cast<size_t>(index)] = true;
    offsets_.push_back(offset * 1000.0);
}

void AudioCalibration::Update() {
    if (!running_) return;
    const auto& player = audio_->Player();
    const double position = Position();
    // Time since the latest click. The added interval keeps the value from going negative just
    // before the first click. At 2.6 s, 2.1 modulo 0.5 is 0.1, under 0.12, so the tile is lit.
    const double sinceClick = std::fmod(position - kFirstClick + kInterval, kInterval);
    const bool flash = position >= kFirstClick - 0.001 && sinceClick < kFlashSeconds &&
                       position < kFirstClick + kInterval * kClicks;
    if (beat_ != nullptr) {
        beat_->color = flash ? (visual_ ? P::White : P::Cyan) : kIdle;
        beat_->transform().SetLocalScale(flash ? Engine::Vector3{1.15f, 1.15f, 1} : Engine::Vector3{1, 1, 1});
    }
    // Number of clicks reached so far: 0 during the lead-in, 1 from 1.0 s, 4 at 2.6 s. The clamp
    // holds it at 16 once the last beat is over.
    const auto next =
        std::clamp(static_cast<int>(std::floor((position - kFirstClick) / kInterval)) + 1, 0, kClicks);
    if (progress_ != nullptr)
        progress_->SetText("Click " + std::to_string(next) + " / " + std::to_string(kClicks) + "   taps " +
                           std::to_string(offsets_.size()));
    // A player that has stopped also ends the run, since its position would no longer advance to
    // the end time.
    if (!player.isPlaying() || position >= kFirstClick + kInterval * kClicks) Finish();
}

void AudioCalibration::Finish() {
    running_ = false;
    audio_->Player().Stop();
    if (beat_ != nullptr) {
        beat_->color = kIdle;
        beat_->transform().SetLocalScale({1, 1, 1});
    }
    result_ = EvaluateTaps(offsets_, kClicks);
    const int current = PlayerPreferences::AudioOffsetMs(GetContext().Prefs());
    // The median is added to the stored offset because the measured positions already include it.
    // With 40 stored and a median of +25 the suggestion is 65; 490 and +25 would give 515 and is
    // clamped to 500.
    suggested_ = std::clamp(current + static_cast<int>(std::lround(result_.MedianMs)),
                            PlayerPreferences::AudioOffsetMin, PlayerPreferences::AudioOffsetMax);
    ShowResult();
}

void AudioCalibration::ShowResult() {
    if (resultText_ == nullptr) return;
    const std::string taps = std::to_string(result_.Used) + " of " + std::to_string(kClicks) + " taps";
    if (!result_.Usable) {
        resultText_->SetText("Too few taps (" + taps + "); press Start to try again");
        if (apply_ != nullptr) apply_->SetActive(false);
        return;
    }
    const std::string figures =
        "Median " + Ms(result_.MedianMs) + ", spread " + Ms(result_.SpreadMs, false) + " (" + taps + ")";
    // The visual figure includes the player's reaction time, so it is shown without offering
    // Apply.
    if (visual_) {
        resultText_->SetText(figures + "\nDisplay lag with your reaction: " + Ms(result_.MedianMs, false));
        if (apply_ != nullptr) apply_->SetActive(false);
    } else {
        resultText_->SetText(figures + "\nSuggested audio offset: " + Ms(suggested_));
        if (apply_ != nullptr) apply_->SetActive(true);
    }
}

void AudioCalibration::Apply() {
    // Checked here too, not just by hiding the button, because Apply is public. Begin and Show
    // reset the result, so a call during a run or before one does nothing.
    if (!result_.Usable || visual_) return;
    // ApplyAudioPreferences receives only the context, so the new offset has to be stored before
    // it is called. The suggestion is a complete offset, not a change, so applying it twice stores
    // the same value.
    PlayerPreferences::SetAudioOffsetMs(GetContext().Prefs(), suggested_);
    ApplyAudioPreferences(GetContext());
    if (resultText_ != nullptr) resultText_->SetText("Audio offset set to " + Ms(suggested_));
    if (apply_ != nullptr) apply_->SetActive(false);
    if (applied_) applied_();
}

void AudioCalibration::HandleSignal(const Engine::KeyPressedSignal& signal) {
    // Needs no check for a running calibration, as Tap ignores calls outside a run.
    if (signal.key == Engine::Key::Space) Tap();
}

void AudioCalibration::OnPointerDown(Engine::PointerEventData& /*eventData*/) {
    Tap();
}

// Closing the screen during a run abandons it: Finish is not called, so no result is evaluated.
// The base version is called explicitly because this override replaces it.
void AudioCalibration::OnDisable() {
    running_ = false;
    ReceiverComponentOf::OnDisable();
}

}  // namespace Lumenrun
