// The player's finger: relative steering of the hero and the first touch that starts the run.
//
// - It receives the interface's pointer-down and drag events (Engine::EventSystem) on the input
//   surface it sits on; positions are screen pixels, origin at the bottom-left corner.
// - Touches are ignored until the song is loaded (SignalTrackLoaded); 0.6 s after it the hint
//   (`InputLine`) is shaken.
// - A pointer-down remembers the hero's x and the finger's position; a drag (of a pointer-down
//   taken after loading: a finger held down through the loading has no start to steer from) puts
//   the hero at
//   that x plus the finger's travel in pixels x `densityScale` x `Sensitivity`, where
//   `densityScale` maps half the main camera's width onto `GameSettings.MaxXAmplitude`. Not
//   clamped: the finger can steer past the lane's edges. The scale follows the screen's size (a
//   resize, fullscreen): it is checked at every pointer-down and drag, and a drag that sees a new
//   size steers on from where the hero is, at the new scale.
// - The first pointer-down of an attempt hides the hint panel (the hint's parent) and sends
//   SignalStartGame; a second chance (CODE_CONTINUE) starts a new attempt. Game over hides the hint.
// Main thread only.
#pragma once

#include <cstdint>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "platform/engine/Math.hpp"
#include "platform/engine/PointerEvents.hpp"

namespace Engine {
class Transform;
namespace UI {
class Image;
}
}  // namespace Engine

namespace Lumenrun {

class InputController : public ReceiverComponentOf<SignalTrackLoaded, SignalGame, SignalSecondChance>,
                        public Engine::IPointerDownHandler,
                        public Engine::IDragHandler {
public:
    // The steering hint; its object's parent is the hint panel. May be null.
    Engine::UI::Image* InputLine = nullptr;
    float Sensitivity = 1.0f;
    // Opacity the hint fades to when it is shaken.
    float fadeValue = 0.5f;

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;

    bool IsLoaded() const { return isLoaded; }
    bool IsFirstTap() const { return isFirstTap; }
    float DensityScale() const { return densityScale; }

    void HandleSignal(const SignalTrackLoaded& signal) override;
    void HandleSignal(const SignalGame& signal) override;
    void HandleSignal(const SignalSecondChance& signal) override;

protected:
    void Start() override;

private:
    // Recomputes the scale from the camera's width; true when it changed.
    bool UpdateDensityScale();
    void ChangeX(Engine::Vector2 position);
    void CheckStartGame();
    void ShakeInputLine();

    Engine::Transform* hero = nullptr;
    int32_t cameraHalfWidth = 0;
    float densityScale = 0.0f;
    bool isFirstTap = false;
    bool isLoaded = false;
    bool hasTouch = false;
    float heroStartX = 0.0f;
    Engine::Vector2 startPosition{};
};

}  // namespace Lumenrun
