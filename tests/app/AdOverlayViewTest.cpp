// The visible ad stand-in: the local ad network shows an interstitial and a rewarded video on
// the overlay; the player's presses are injected through the event system.
#include "app/AdOverlayView.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Context.hpp"
#include "platform/input/EventSystem.hpp"
#include "platform/render/Offscreen.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Graphic.hpp"
#include "platform/ui/UIRenderer.hpp"
#include "support/TempFolder.hpp"

namespace {

using Engine::Sdk::AdUnit;
using Glowdash::App::AdOverlayView;

// Runs the overlay against the local ad network on a fixed clock of 0.1 s a frame. The network's
// events are written to `log` in the order they arrive, so a test can compare the whole sequence
// and notice an extra or missing event.
class AdOverlayViewTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 0.1;

    void SetUp() override {
        Engine::ContextOptions options;
        options.dataFolder = data.Path();
        options.fixedFrameSeconds = kFrame;
        options.seed = 3;
        context = std::make_unique<Engine::Context>(options);
        events = std::make_unique<Engine::EventSystem>(*context);
        Engine::Sdk::AdNetworkSettings settings;
        settings.seed = 5;
        // The fourth figure is the length of the ad in seconds: the interstitial starts its
        // countdown at 6, and the rewarded video runs for 15.
        settings.interstitial = {1.0, 0.1, 0.1, 6.0, 10.0};
        settings.rewardedVideo = {1.0, 0.1, 0.1, 15.0, 10.0};
        // The network takes its time from the context, so ads advance with the stepped frames and
        // not with the wall clock.
        network = std::make_unique<Engine::Sdk::LocalAdNetwork>(
            settings, [this] { return context->GetTime().RealTime(); });
        auto& e = network->Events();
        e.onInterstitialAdClosed.Subscribe([this] { log.push_back("i_closed"); });
        e.onInterstitialAdClicked.Subscribe([this] { log.push_back("i_clicked"); });
        e.onRewardedVideoAdRewarded.Subscribe(
            [this](const Engine::Sdk::AdPlacement&) { log.push_back("rewarded"); });
        e.onRewardedVideoAdClosed.Subscribe([this] { log.push_back("rv_closed"); });
        view = &Glowdash::App::CreateAdOverlay(*context, *network);
        // Comes after the subscriptions and the overlay, so no event of the network can be missed.
        network->Init("key", {AdUnit::Interstitial, AdUnit::RewardedVideo});
    }
    void TearDown() override {
        // The order follows the references: the event system was built on the context, and the
        // overlay was created in the context with a reference to the network, so the network goes
        // last.
        events.reset();
        context.reset();
        network.reset();
    }

    void Frames(double seconds) {
        // The small tolerance absorbs the rounding of repeated 0.1 steps. Ten of them add up to
        // just under 1.0, so without it `Frames(1.0)` would run eleven frames instead of ten.
        for (double t = 0; t < seconds - 1e-9; t += kFrame) {
            events->Dispatch();
            context->Step();
            // Ticks after the step, so the network sees the time this frame has advanced to.
            network->Tick(context->GetTime().RealTime());
        }
    }
    // A press and release at the centre of `button`, in window pixels (y down).
    void Press(const Engine::UI::Button& button) {
        auto* rect = button.gameObject().GetComponent<Engine::UI::RectTransform>();
        const Engine::Vector2 at = rect->ScreenRect().Center();  // window pixels, y down
        events->Inject(Engine::InputEvent::Down(at));
        events->Inject(Engine::InputEvent::Up(at));
        // A press also costs one frame, 0.1 s of the running ad, which counts towards its
        // countdown.
        Frames(kFrame);
    }
    bool PanelShown() const { return view->Panel->ActiveInHierarchy(); }
    bool CloseShown() const { return view->ButtonClose->gameObject().ActiveInHierarchy(); }

    TestSupport::TempFolder data;
    std::unique_ptr<Engine::Context> context;
    std::unique_ptr<Engine::EventSystem> events;
    std::unique_ptr<Engine::Sdk::LocalAdNetwork> network;
    AdOverlayView* view = nullptr;
    std::vector<std::string> log;
};

TEST_F(AdOverlayViewTest, InterstitialShowsACountdownAndCloseAfterItsDelay) {
    network->LoadInterstitial();
    Frames(0.5);
    ASSERT_TRUE(network->IsInterstitialReady());
    EXPECT_FALSE(PanelShown());
    network->ShowInterstitial();
    Frames(0.5);
    ASSERT_TRUE(PanelShown());
    EXPECT_EQ(view->TextKind->GetText(), "Interstitial");
    // About 5.5 s are left here and the text still says 6, so a started second is not cut off.
    EXPECT_EQ(view->TextCountdown->GetText(), "Ad ends in 6 s");
    EXPECT_FALSE(CloseShown());

    Press(*view->ButtonAd);
    // The click is the sole entry: pressing the ad reports it but does not close it.
    EXPECT_EQ(log, (std::vector<std::string>{"i_clicked"}));

    // Counted on top of the 0.6 s already played, so the close delay has certainly passed.
    Frames(AdOverlayView::InterstitialCloseSeconds);
    EXPECT_TRUE(CloseShown());
    EXPECT_EQ(view->TextCountdown->GetText(), "Ad ends in 3 s");
    Press(*view->ButtonClose);
    Frames(0.2);
    EXPECT_FALSE(PanelShown());
    EXPECT_FALSE(network->Showing());
    EXPECT_EQ(log, (std::vector<std::string>{"i_clicked", "i_closed"}));
}

TEST_F(AdOverlayViewTest, RewardedVideoClosedEarlyGrantsNothingAndWatchedToTheEndRewards) {
    // No load call here, unlike the interstitial: the network fetches rewarded videos by itself
    // after `Init`.
    Frames(0.5);
    ASSERT_TRUE(network->IsRewardedVideoAvailable());
    network->ShowRewardedVideo();
    Frames(0.5);
    ASSERT_TRUE(PanelShown());
    EXPECT_EQ(view->TextClose->GetText(), "Close (no reward)");
    Frames(AdOverlayView::RewardedCloseSeconds);
    ASSERT_TRUE(CloseShown());
    Press(*view->ButtonClose);
    Frames(0.2);
    EXPECT_FALSE(PanelShown());
    // The exact comparison also proves that no reward was logged before the close.
    EXPECT_EQ(log, (std::vector<std::string>{"rv_closed"}));

    // Emptied so that the last comparison covers the second video alone.
    log.clear();
    Frames(1.0);  // the next video loads on its own
    ASSERT_TRUE(network->IsRewardedVideoAvailable());
    network->ShowRewardedVideo();
    // Outlasts the 15 s video without a press: the panel has to go away by itself, with the reward
    // logged before the close.
    Frames(16.0);
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(log, (std::vector<std::string>{"rewarded", "rv_closed"}));
}

TEST_F(AdOverlayViewTest, ThePanelCoversTheSceneAndIsDrawnOverEveryCanvas) {
    network->LoadInterstitial();
    Frames(0.5);
    network->ShowInterstitial();
    Frames(0.2);
    const int w = context->GetScreen().Width();
    const int h = context->GetScreen().Height();
    Engine::OffscreenTarget target(w, h);
    // White makes a gap visible: a pixel the panel left uncovered would read 255, far above the
    // limit of 40 below.
    SDL_SetRenderDrawColor(target.Renderer(), 255, 255, 255, 255);
    SDL_RenderClear(target.Renderer());
    Engine::UI::UIRenderer ui;
    ui.Render(*context, target.Renderer());
    // SDL queues its drawing, so the queue is carried out before pixels are read.
    SDL_RenderFlush(target.Renderer());
    const auto corner = target.PixelAt(10, h - 10);  // the dimmed panel over a white scene
    EXPECT_LT(corner.r, 40);
    const auto centre = target.PixelAt(w / 2, h / 2 + 150);  // the ad area, below its texts
    EXPECT_GT(centre.b, corner.b);
}

}  // namespace
