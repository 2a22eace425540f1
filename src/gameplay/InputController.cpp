#include "gameplay/InputController.hpp"

#include <algorithm>

#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Tools.hpp"
#include "platform/engine/Context.hpp"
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

}  // namespace

void InputController::Start() {
    Engine::Context& context = GetContext();
    if (Engine::GameObject* object = context.FindWithTag(kHeroTag)) hero = &object->transform();
    UpdateDensityScale();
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

void InputController::OnPointerDown(Engine::PointerEventData& eventData) {
    if (!isLoaded || hero == nullptr) return;
    UpdateDensityScale();
    heroStartX = hero->Position().x;
    startPosition = eventData.position;
    hasTouch = true;
    CheckStartGame();
}

void InputController::OnDrag(Engine::PointerEventData& eventData) {
    if (!isLoaded || !hasTouch || hero == nullptr) return;
    // The screen changed size during the drag: steer on from here at the new scale.
    if (UpdateDensityScale()) {
        heroStartX = hero->Position().x;
        startPosition = eventData.position;
    }
    ChangeX(eventData.position);
}

void InputController::ChangeX(Engine::Vector2 position) {
    const float x = (position.x - startPosition.x) * densityScale * Sensitivity + heroStartX;
    hero->SetPosition(Common::Tools::ChangeX(hero->Position(), x));
}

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
    if (signal.Code == SignalSecondChance::CODE_CONTINUE) isFirstTap = false;
}

}  // namespace Lumenrun
