/*
 * Checks how a component that handles several signal types joins and leaves the signal bus.
 * Enabling the component registers it for each of its types and disabling it, or deactivating its
 * object, removes it again, while IsReceive decides whether enabling registers it at all. The
 * tests send signals on the bus of a headless engine and look at what the handlers recorded, in
 * which order, and how many receivers remain.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ReceiverComponent.hpp"
#include "core/Signals.hpp"
#include "platform/engine/Context.hpp"
#include "support/Headless.hpp"

using namespace Lumenrun;
using TestSupport::HeadlessEngine;

namespace {

// Handles two signal types and writes both into one list, so the tests can check the order across
// types as well as the content.
class ScoreAndToastReceiver : public ReceiverComponentOf<SignalAddScore, SignalShowToast> {
public:
    std::vector<std::string> got;
    void HandleSignal(const SignalAddScore& s) override {
        got.push_back(s.IsChangedMultiplier ? "score+multiplier" : "score");
    }
    void HandleSignal(const SignalShowToast& s) override { got.push_back("toast:" + s.Message); }
};

struct Scene {
    HeadlessEngine engine;
    // Members are initialised in the order they are declared, so engine has to stay above object
    // and bus, which both call into it.
    Engine::GameObject& object = engine->CreateGameObject("Receiver");
    Engine::SignalBus& bus = engine->Signals();
};

}  // namespace

TEST(ReceiverComponent, ReceivesEachOfItsTypesOnlyWhileEnabled) {
    Scene s;
    auto& r = s.object.AddComponent<ScoreAndToastReceiver>();
    s.bus.Send(SignalAddScore{true});
    s.bus.Send(SignalShowToast(ConstantMessages::NOT_ENOUGHT_ORBS));
    s.bus.Send(SignalGame{GameState::GAMEOVER});  // nobody handles it
    EXPECT_EQ(r.got, (std::vector<std::string>{"score+multiplier", "toast:Not enough ORBS"}));

    r.SetEnabled(false);
    s.bus.Send(SignalAddScore{});
    r.SetEnabled(true);
    s.bus.Send(SignalAddScore{});
    // Two signals arrived before the component was disabled and one after it was enabled again.
    // The one sent in between is lost, not queued.
    EXPECT_EQ(r.got.size(), 3u);
    EXPECT_EQ(r.got.back(), "score");

    // Deactivating the object must unregister the component although its own enabled flag is still
    // set.
    s.object.SetActive(false);
    s.bus.Send(SignalAddScore{});
    EXPECT_EQ(r.got.size(), 3u);
    EXPECT_EQ(s.bus.ReceiverCount<SignalAddScore>(), 0u);
    EXPECT_EQ(s.bus.ReceiverCount<SignalShowToast>(), 0u);
}

TEST(ReceiverComponent, WithoutIsReceiveItGetsNothingEvenWhileEnabled) {
    Scene s;
    Engine::Template tmpl("Quiet", [](Engine::GameObject& root) {
        // The flag is cleared while the template builds the object, so it is already false when
        // the instance becomes enabled. Clearing it after AddComponent on a live object comes too
        // late to prevent registration, as the next test relies on.
        root.AddComponent<ScoreAndToastReceiver>().IsReceive = false;
    });
    auto& r = *s.engine->Instantiate(tmpl).GetComponent<ScoreAndToastReceiver>();
    ASSERT_TRUE(r.IsActiveAndEnabled());
    s.bus.Send(SignalAddScore{});
    EXPECT_TRUE(r.got.empty());
    EXPECT_FALSE(r.IsRegistered());
}

TEST(ReceiverComponent, ClearingIsReceiveWhileRegisteredStillUnregistersOnDisable) {
    Scene s;
    auto& r = s.object.AddComponent<ScoreAndToastReceiver>();
    // The component is already registered at this point. Disabling it must go by the actual
    // registration and not by this flag, or the bus would keep a receiver that should be gone.
    r.IsReceive = false;
    r.SetEnabled(false);
    s.bus.Send(SignalAddScore{});
    EXPECT_TRUE(r.got.empty());
    EXPECT_EQ(s.bus.ReceiverCount<SignalAddScore>(), 0u);
}

TEST(ReceiverComponent, ReceiversAreCalledInRegistrationOrder) {
    Scene s;
    std::vector<int> order;
    struct Numbered : ReceiverComponentOf<SignalSecondChance> {
        std::vector<int>* order = nullptr;
        int id = 0;
        // Combines the receiver and the signal code in one number: id 1 with code 2 gives 12, so
        // the expected list proves both the order and the payload.
        void HandleSignal(const SignalSecondChance& s) override { order->push_back(id * 10 + s.Code); }
    };
    for (int id : {1, 2, 3}) {
        auto& n = s.engine->CreateGameObject("N").AddComponent<Numbered>();
        n.order = &order;
        n.id = id;
    }
    s.bus.Send(SignalSecondChance(SignalSecondChance::CODE_CONTINUE));
    EXPECT_EQ(order, (std::vector<int>{12, 22, 32}));
}
