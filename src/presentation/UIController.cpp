/*
 * Turns game signals and button clicks into panel changes, fades and scene loads. Score,
 * multiplier and orb count are read from the shared DataGameSession when a signal arrives, so the
 * signal mostly says that something changed, not its new value. Panel pointers may be null, and a
 * missing one is skipped without stopping the rest of the handler. The two buttons that leave the
 * scene share one flag, and both fade directions share one tween handle.
 */
#include "presentation/UIController.hpp"

#include <string>

#include "core/DataGameSession.hpp"
#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/Session.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/sdk/Localization.hpp"
#include "platform/ui/Clipboard.hpp"
#include "platform/ui/Graphic.hpp"
#include "presentation/ShareText.hpp"
#include "presentation/UIScorePanel.hpp"
#include "presentation/UISecondChance.hpp"
#include "services/AnalyticsHelper.hpp"
#include "services/GameInitialManager.hpp"

namespace Lumenrun {

using GameTools::AnalyticsHelper;

void UIController::Awake() {
    SetActive(LoadingScreen, true);
    SetActive(FinishPanel, false);
    if (FadeScreen != nullptr) FadeScreen->gameObject().SetActive(false);
}

void UIController::SetActive(Engine::GameObject* object, bool active) {
    if (object != nullptr) object->SetActive(active);
}

void UIController::SetScorePanel(bool active) {
    if (ScorePanel != nullptr) ScorePanel->gameObject().SetActive(active);
}

void UIController::Fade(bool show) {
    if (FadeScreen == nullptr) return;
    // Killed before either direction starts, so two fades never pull on the image's alpha
    // together.
    fadeTween.Kill();
    Engine::UI::Image& image = *FadeScreen;
    if (show) {
        // Activated before the tween, since a finished fade-out or Awake has left the object
        // inactive.
        image.gameObject().SetActive(true);
        fadeTween = GetContext().Tweens().Fade(image, FadeValue, FadeSeconds).SetTarget(&image.gameObject());
        return;
    }
    // The object stays active while its alpha falls and is switched off only on completion; doing
    // it here would cut the fade short.
    fadeTween = GetContext()
                    .Tweens()
                    .Fade(image, 0.0f, FadeSeconds)
                    .SetTarget(&image.gameObject())
                    .OnComplete([&image] { image.gameObject().SetActive(false); });
}

void UIController::HandleSignal(const SignalTrackLoaded& /*signal*/) {
    SetActive(LoadingScreen, false);
}

void UIController::HandleSignal(const SignalStartGame& /*signal*/) {
    if (Session::Instance().IsUI3()) SetActive(ProgressPanel, true);
}

void UIController::HandleSignal(const SignalAddScore& signal) {
    const auto run = Common::InstanceBox::Get<DataGameSession>();
    // Both are needed: the run holds the numbers and the panel shows them. With either missing the
    // signal has no effect.
    if (!run || ScorePanel == nullptr) return;
    ScorePanel->UpdateScore(run->Score);
    if (signal.IsChangedMultiplier) ScorePanel->UpdateMultiplier(run->Multiplier);
}

void UIController::HandleSignal(const SignalCollectable& /*signal*/) {
    const auto run = Common::InstanceBox::Get<DataGameSession>();
    if (run && TextBallsCounter != nullptr)
        TextBallsCounter->SetText(std::to_string(run->CollectedOrbsCount));
}

void UIController::HandleSignal(const SignalSecondChance& signal) {
    switch (signal.Code) {
        case SignalSecondChance::CODE_ASK:
            SetActive(OrbsPanel, false);
            SetActive(ProgressPanel, false);
            SetScorePanel(false);
            if (SecondChanceScreen != nullptr) SecondChanceScreen->gameObject().SetActive(true);
            Fade(true);
            // Called once the screen's object has been activated and the fade has started.
            if (SecondChanceScreen != nullptr) SecondChanceScreen->StartThinking();
            break;
        case SignalSecondChance::CODE_CONTINUE:
            SetScorePanel(true);
            if (SecondChanceScreen != nullptr) SecondChanceScreen->gameObject().SetActive(false);
            SetActive(OrbsPanel, true);
            SetActive(ProgressPanel, true);
            Fade(false);
            break;
        case SignalSecondChance::CODE_CANCEL:
            // Orbs and progress stay hidden as ASK left them; the GAMEOVER handler hides them as
            // well.
            SetScorePanel(true);
            if (SecondChanceScreen != nullptr) SecondChanceScreen->gameObject().SetActive(false);
            break;
        default:
            break;
    }
}

void UIController::HandleSignal(const SignalGame& signal) {
    // Other game states leave the panels as they are.
    if (signal.State != GameState::GAMEOVER) return;
    if (ScorePanel != nullptr) ScorePanel->ClearState();
    SetActive(OrbsPanel, false);
    SetActive(ProgressPanel, false);
    Fade(true);
    SetActive(FinishPanel, true);
}

void UIController::OnClickShare() {
    AnalyticsHelper::EventButtonClick("share");
    const auto run = Common::InstanceBox::Get<DataGameSession>();
    // A missing run costs only the analytics report. The text below takes its score and song from
    // Session, so sharing still goes on.
    if (run)
        AnalyticsHelper::EventShare(run->LastKnownAnalyticsData);
    else
        Engine::Log::Error("share analytics is null");
    const Session& session = Session::Instance();
    const auto table = Common::InstanceBox::Get<Engine::Sdk::Localization>();
    const GameInitialManager* manager = GameInitialManager::Current();
    const InitialSettingData* build = manager != nullptr ? manager->InitSettingData() : nullptr;
    // Table and build settings may both be missing: ShareText then uses its English sentence and,
    // given an empty store address, adds no second line.
    const std::string text = ShareText(table.get(), session.LastKnownScore, session.LastKnownTrackName,
                                       build ? build->store_url : "");
    Engine::Context& context = GetContext();
    // The toast depends on the copy having succeeded, so a failed copy or an empty text shows no
    // message.
    if (!text.empty() && Engine::CopyToClipboard(context, text)) {
        const std::string copied = table ? table->Get("key_share_copied") : std::string();
        // An empty entry counts as a missing one, so the toast is never blank.
        context.Signals().Send(SignalShowToast(copied.empty() ? "Copied to the clipboard" : copied));
    }
    Engine::Log::Info("Finish Sharing");
}

void UIController::OnClickRestart() {
    // Shared with OnClickMenu: the first of the two buttons pressed wins, and later clicks neither
    // load another scene nor send a second analytics event.
    if (leaving) return;
    leaving = true;
    AnalyticsHelper::EventButtonClick("restart");
    Engine::Context& context = GetContext();
    context.LoadScene(context.ActiveSceneName());
}

void UIController::OnClickMenu() {
    if (leaving) return;
    leaving = true;
    const auto settings = Common::InstanceBox::Get<GameSettings>();
    const auto scenes = Session::Instance().ScenesMap();
    // Without settings this counts as a normal build. In both branches a missing scene map or an
    // empty name falls back to a fixed scene name.
    if (settings && settings->IsContentTool) {
        GetContext().LoadScene(scenes && !scenes->ContentToolScene.empty() ? scenes->ContentToolScene
                                                                           : "ContentToolScene");
        return;
    }
    AnalyticsHelper::EventButtonClick("menu");
    GetContext().LoadScene(scenes && !scenes->MenuScene.empty() ? scenes->MenuScene : "MenuScene");
}

}  // namespace Lumenrun
