/*
 * Turns pointer drags, steering keys, pad buttons and the left stick into the hero's x, and sends
 * the signal that starts a run. Keys and buttons pass through Hold to StepLane, which sets up a
 * glide that Update plays out; drag and stick cancel that glide and place the hero directly
 * through SteerTo. Input has no effect on the hero until SignalTrackLoaded has arrived and Start
 * has found the hero. The first press sends SignalStartGame, and a continued second chance arms
 * that again.
 */
#include "gameplay/InputController.hpp"

#include <algorithm>
#include <cmath>

#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/PlayerPreferences.hpp"
#include "core/Tools.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Preferences.hpp"
#include "platform/engine/Tween.hpp"
#include "platform/render/Camera.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/RectTransform.hpp"

namespace Lumenrun {

namespace {

constexpr const char* kHeroTag = "Hero";
constexpr float kShakeDelaySeconds = 0.6f;
constexpr double kFadeSeconds = 0.5;
constexpr float kShakeOffset = 10.0f;
// The outer legs cover 10 units in 0.375 s and the crossing 20 units in 0.75 s, so with linear
// easing the hint moves at one constant speed.
constexpr double kShakeOuterSeconds = 0.375;
constexpr double kShakeAcrossSeconds = 0.75;

// The hint's x: its anchored position when it has a RectTransform, else its local position.
float LineX(const Engine::UI::Image& line) {
    if (const auto* rect = line.GetComponent<Engine::UI::RectTransform>()) return rect->AnchoredPosition.x;
    return line.transform().LocalPosition().x;
}

void SetLineX(Engine::UI::Image& line, float x) {
    if (auto* rect = line.GetComponent<Engine::UI::RectTransform>()) {
        rect->AnchoredPosition.x = x;
        return;
    }
    line.transform().SetLocalPosition(Common::Tools::ChangeX(line.transform().LocalPosition(), x));
}

// Steering keys and buttons: keys by their code, controller buttons after them.
constexpr int32_t kPadSource = 1 << 16;

int KeyDirection(Engine::Key key) {
    if (key == Engine::Key::Left || key == Engine::Key::A) return -1;
    if (key == Engine::Key::Right || key == Engine::Key::D) return 1;
    return 0;
}

int PadDirection(Engine::PadButton button) {
    if (button == Engine::PadButton::DPadLeft || button == Engine::PadButton::LeftShoulder) return -1;
    if (button == Engine::PadButton::DPadRight || button == Engine::PadButton::RightShoulder) return 1;
    return 0;
}

// Gives default settings when none are registered. The reference does not own the registered
// object, so use it within the call and do not store it.
const GameSettings& Settings() {
    static const GameSettings fresh;
    const auto settings = Common::InstanceBox::Get<GameSettings>();
    return settings ? *settings : fresh;
}

}  // namespace

void InputController::Start() {
    Engine::Context& context = GetContext();
    if (Engine::GameObject* object = context.FindWithTag(kHeroTag)) hero = &object->transform();
    UpdateDensityScale();
    LaneSnap = PlayerPreferences::ReadBool(context.Prefs(), PlayerPreferences::LaneSnapKey, true);
    if (InputHint != nullptr) InputHint->SetText(PointerHint);
}

void InputController::SteerTo(float x) {
    if (hero == nullptr) return;
    hero->SetPosition(Common::Tools::ChangeX(hero->Position(), x));
}

// Lanes are spread evenly from -amplitude to +amplitude: 5 steps with amplitude 2 give -2, -1, 0,
// 1 and 2. The minimum of 2 steps keeps the divisor above zero.
float InputController::LaneX(int32_t step) const {
    const GameSettings& settings = Settings();
    const int32_t steps = std::max<int32_t>(settings.XSteps, 2);
    const float amplitude = settings.MaxXAmplitude;
    return static_cast<float>(step) * (2 * amplitude / static_cast<float>(steps - 1)) - amplitude;
}

// During a glide the target counts as the position, so two quick presses move two lanes instead of
// measuring the second from somewhere between lanes.
float InputController::StepTarget() const {
    if (stepping) return stepTo;
    return hero != nullptr ? hero->Position().x : 0.0f;
}

void InputController::StepLane(int direction) {
    if (hero == nullptr || direction == 0) return;
    const GameSettings& settings = Settings();
    const int32_t steps = std::max<int32_t>(settings.XSteps, 2);
    const float from = StepTarget();
    constexpr float kSame = 1e-3f;  // a position this close counts as reached
    float to = from;
    // Snapping picks the nearest lane strictly beyond the start: with lanes 1 apart, a hero at 0.4
    // goes to 1 on a right press and to 0 on a left one.
    if (LaneSnap) {
        if (direction > 0) {
            for (int32_t s = 0; s < steps; ++s)
                if (LaneX(s) > from + kSame) {
                    to = LaneX(s);
                    break;
                }
        } else {
            for (int32_t s = steps - 1; s >= 0; --s)
                if (LaneX(s) < from - kSame) {
                    to = LaneX(s);
                    break;
                }
        }
    } else {
        // Without snapping the offset from the lanes is kept: with lanes 1 apart and the edge at
        // 2, right presses from 0.4 lead to 1.4 and then to 2.
        const float spacing = LaneX(1) - LaneX(0);
        const float edge = direction > 0 ? LaneX(steps - 1) : LaneX(0);
        to = from + static_cast<float>(direction) * spacing;
        // Never past the lane's edge (a hero dragged beyond it is not moved further out).
        to = direction > 0 ? std::min(to, std::max(from, edge)) : std::max(to, std::min(from, edge));
    }
    if (to == from) return;  // at the lane's edge: a step under way goes on undisturbed
    // The glide starts where the hero is now, not at the old target, so a press in mid-glide
    // causes no jump.
    stepFrom = hero->Position().x;
    stepTo = to;
    stepElapsed = 0.0f;
    // Both ends are equal when a press is undone by the opposite one before the hero has moved;
    // then there is nothing to glide.
    stepping = stepFrom != stepTo;
}

// The stick's deflection is the hero's position, not a speed. The range outside the dead zone is
// stretched to 0..1: with a dead zone of 0.2, a value of 0.6 gives 0.5, half the amplitude before
// Sensitivity. The first value back inside the dead zone still passes and centres the hero.
void InputController::SteerStick(float value) {
    const float magnitude = std::fabs(value);
    const bool out = magnitude > StickDeadZone;
    if (!out && !stickOut) return;  // resting (or jittering) in the dead zone: the other inputs steer
    stickOut = out;
    const float shaped = out ? std::min(1.0f, (magnitude - StickDeadZone) / (1.0f - StickDeadZone)) : 0.0f;
    stepping = false;
    SteerTo(std::copysign(shaped, value) * Settings().MaxXAmplitude * Sensitivity);
}

// A paused run has time scale 0, so presses, stick moves and glides have no effect while it lasts.
bool InputController::Steerable() const {
    return isLoaded && hero != nullptr && GetContext().GetTime().TimeScale() > 0;
}

void InputController::Used(Device device) {
    if (device == lastDevice) return;
    lastDevice = device;
    if (InputHint == nullptr) return;
    InputHint->SetText(device == Device::KEYS ? KeysHint : device == Device::PAD ? PadHint : PointerHint);
}

// Each direction keeps the set of sources holding it, so with Left and A both down, letting go of
// one does not stop the repeat. The repeat follows the direction pressed last.
void InputController::Hold(int32_t source, int direction, bool down) {
    std::set<int32_t>& held = direction < 0 ? heldLeft : heldRight;
    if (!down) {
        held.erase(source);
        if (held.empty() && repeatDirection == direction) repeatDirection = 0;
        return;
    }
    // A repeated down event for a source already held stops here; otherwise it would add a step
    // and restart the repeat delay.
    if (!held.insert(source).second) return;
    StepLane(direction);
    repeatDirection = direction;
    repeatLeft = RepeatDelaySeconds;
}

void InputController::Update() {
    // Unscaled time keeps glide and repeat speed independent of the time scale.
    const auto dt = static_cast<float>(GetContext().GetTime().UnscaledDeltaTime());
    if (!Steerable()) return;
    if (repeatDirection != 0) {
        repeatLeft -= dt;
        // A long frame catches up on its missed repeats: with an interval of 0.1 s and -0.23 s
        // left, three steps are made and 0.07 s remains. RepeatSeconds must be above zero or the
        // loop would not end.
        while (repeatLeft <= 0.0f) {
            StepLane(repeatDirection);
            repeatLeft += RepeatSeconds;
        }
    }
    if (!stepping) return;
    stepElapsed += dt;
    const float t = std::min(1.0f, stepElapsed / StepSeconds);
    const float eased = t * (2.0f - t);  // out-quadratic
    SteerTo(stepFrom + (stepTo - stepFrom) * eased);
    if (t >= 1.0f) stepping = false;
}

void InputController::HandleSignal(const Engine::KeyPressedSignal& signal) {
    const int direction = KeyDirection(signal.key);
    const bool start = signal.key == Engine::Key::Space || signal.key == Engine::Key::Return;
    if ((direction == 0 && !start) || !Steerable()) return;
    Used(Device::KEYS);
    if (start) {
        CheckStartGame();
        return;
    }
    Hold(static_cast<int32_t>(signal.key), direction, true);
}

// Releases are handled even when steering is blocked; a key let go during a pause would otherwise
// stay held and go on repeating after it.
void InputController::HandleSignal(const Engine::KeyReleasedSignal& signal) {
    if (const int direction = KeyDirection(signal.key); direction != 0)
        Hold(static_cast<int32_t>(signal.key), direction, false);
}

void InputController::HandleSignal(const Engine::PadButtonSignal& signal) {
    const int direction = PadDirection(signal.button);
    const int32_t source = kPadSource + static_cast<int32_t>(signal.button);
    if (!signal.down) {
        if (direction != 0) Hold(source, direction, false);
        return;
    }
    const bool start = signal.button == Engine::PadButton::A;
    if ((direction == 0 && !start) || !Steerable()) return;
    Used(Device::PAD);
    if (start) {
        CheckStartGame();
        return;
    }
    Hold(source, direction, true);
}

void InputController::HandleSignal(const Engine::PadAxisSignal& signal) {
    if (signal.axis != Engine::PadAxis::LeftX || !Steerable()) return;
    const bool wasOut = stickOut;
    SteerStick(signal.value);
    // Counting the return to rest as use, but not jitter inside the dead zone, keeps an idle stick
    // from switching the hint text.
    if (stickOut || wasOut) Used(Device::PAD);
}

bool InputController::UpdateDensityScale() {
    Engine::Context& context = GetContext();
    const Engine::Camera* camera = Engine::Camera::Main(context);
    const int32_t halfWidth = (camera != nullptr ? camera->PixelWidth() : context.GetScreen().Width()) / 2;
    if (halfWidth == cameraHalfWidth && densityScale > 0.0f) return false;
    cameraHalfWidth = halfWidth;
    const auto settings = Common::InstanceBox::Get<GameSettings>();
    const float amplitude = settings ? settings->MaxXAmplitude : GameSettings{}.MaxXAmplitude;
    densityScale = amplitude / static_cast<float>(std::max<int32_t>(cameraHalfWidth, 1));
    return true;
}

// Stores the hero's x and the pointer's position as the drag's anchor, so the hero moves relative
// to the press and does not jump to the finger. Ending the glide stops Update from overwriting the
// drag.
void InputController::OnPointerDown(Engine::PointerEventData& eventData) {
    if (!isLoaded || hero == nullptr) return;
    Used(Device::POINTER);
    stepping = false;
    UpdateDensityScale();
    heroStartX = hero->Position().x;
    startPosition = eventData.position;
    hasTouch = true;
    CheckStartGame();
}

void InputController::OnDrag(Engine::PointerEventData& eventData) {
    // A pointer already down when the track finishes loading has no anchor, so its drag is ignored
    // until the next press.
    if (!isLoaded || !hasTouch || hero == nullptr) return;
    // The screen changed size during the drag: steer on from here at the new scale.
    if (UpdateDensityScale()) {
        heroStartX = hero->Position().x;
        startPosition = eventData.position;
    }
    stepping = false;
    ChangeX(eventData.position);
}

// At 0.005 units per pixel and Sensitivity 1, a drag of 100 pixels from x 0.5 gives 1.0. The
// result is not limited to the lane, which is why StepLane allows for a hero beyond the edge.
void InputController::ChangeX(Engine::Vector2 position) {
    SteerTo((position.x - startPosition.x) * densityScale * Sensitivity + heroStartX);
}

// isFirstTap is true once the start has been sent, so later presses only steer.
void InputController::CheckStartGame() {
    if (isFirstTap) return;
    isFirstTap = true;
    if (InputLine != nullptr)
        if (Engine::Transform* panel = InputLine->transform().Parent()) panel->gameObject().SetActive(false);
    GetContext().Signals().Send(SignalStartGame{});
}

void InputController::ShakeInputLine() {
    if (InputLine == nullptr) return;
    auto& tweens = GetContext().Tweens();
    Engine::GameObject* object = &InputLine->gameObject();
    tweens.Fade(*InputLine, fadeValue, kFadeSeconds).SetTarget(object);

    Engine::UI::Image* line = InputLine;  // the tweens end with its object
    auto getX = [line] { return LineX(*line); };
    auto setX = [line](float x) { SetLineX(*line, x); };
    // Read once before the moves are built, so the shake ends where it began: from x 0 it goes to
    // -10, 10 and back to 0 in 1.5 s.
    const float x = getX();
    auto move = [&](float to, double seconds) {
        return tweens.Float(getX, setX, to, seconds).SetEase(Engine::Ease::Linear);
    };
    tweens.Sequence()
        .Append(move(x - kShakeOffset, kShakeOuterSeconds))
        .Append(move(x + kShakeOffset, kShakeAcrossSeconds))
        .Append(move(x, kShakeOuterSeconds))
        .SetTarget(object);
}

void InputController::HandleSignal(const SignalTrackLoaded& /*signal*/) {
    isLoaded = true;
    Common::Tools::StartTimer(*this, kShakeDelaySeconds, [this] { ShakeInputLine(); });
}

void InputController::HandleSignal(const SignalGame& signal) {
    if (signal.State == GameState::GAMEOVER && InputLine != nullptr) InputLine->gameObject().SetActive(false);
}

void InputController::HandleSignal(const SignalSecondChance& signal) {
    // Lets the next press send SignalStartGame again, so the continued run waits for the player.
    if (signal.Code == SignalSecondChance::CODE_CONTINUE) isFirstTap = false;
}

}  // namespace Lumenrun
