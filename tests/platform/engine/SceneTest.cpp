/*
 * Checks how a scene change is requested and carried out. LoadScene only notes a request; at the
 * end of the frame the old scene is torn down, its listeners are told, and the builder registered
 * under the new name fills the next one. Tracer components and the listeners write into one list,
 * which shows that order. Further tests cover unknown names and loading the active scene again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "support/Headless.hpp"

using namespace Engine;
using TestSupport::HeadlessEngine;

namespace {
using Events = std::vector<std::string>;

class Tracer : public Component {
public:
    Tracer(Events& e, std::string n) : ev(&e), name(std::move(n)) {}
    Events* ev;
    std::string name;
    std::string loadOnUpdate;

protected:
    void Awake() override { ev->push_back(name + ":Awake"); }
    void Update() override {
        if (!loadOnUpdate.empty()) {
            GetContext().LoadScene(loadOnUpdate);
            // The name is read right after the request to show that the old scene is still the
            // active one.
            ev->push_back(name + ":asked " + loadOnUpdate + " in " + GetContext().ActiveSceneName());
            // Cleared so that the request is made in one frame only.
            loadOnUpdate.clear();
        }
    }
    void LateUpdate() override { ev->push_back(name + ":LateUpdate"); }
    void OnDisable() override { ev->push_back(name + ":OnDisable"); }
    void OnDestroy() override { ev->push_back(name + ":OnDestroy"); }
};
}  // namespace

TEST(Scene, LoadTakesEffectAtEndOfFrameOldSceneTornDownFirst) {
    Events ev;
    HeadlessEngine engine;
    SceneManager& scenes = engine->Scenes();
    scenes.Register("Menu", [&](Context& ctx) {
        ctx.CreateGameObject("M1").AddComponent<Tracer>(ev, "M1").loadOnUpdate = "Play";
        ctx.CreateGameObject("M2").AddComponent<Tracer>(ev, "M2");
    });
    scenes.Register("Play", [&](Context& ctx) {
        // Counting inside the builder proves that the old objects are already gone when the new
        // scene is built.
        ev.push_back("build Play, objects left: " + std::to_string(ctx.Objects().ObjectCount()));
        ctx.CreateGameObject("P").AddComponent<Tracer>(ev, "P");
    });
    scenes.AddUnloadedListener([&](const std::string& n) { ev.push_back("unloaded " + n); });
    scenes.AddLoadedListener([&](const std::string& n) { ev.push_back("loaded " + n); });
    GameObject& keeper = engine->CreateGameObject("Keeper");
    keeper.AddComponent<Tracer>(ev, "K");
    engine->Objects().DontDestroyOnLoad(keeper);

    ASSERT_TRUE(engine->LoadScene("Menu"));
    // Carries out the request without a frame, so the Step below is the first one in which Menu's
    // components update.
    scenes.ApplyPending();
    EXPECT_EQ(engine->ActiveSceneName(), "Menu");
    ev.clear();
    engine.Step();
    // Even M2, which updates after the request, finishes its frame with LateUpdate. Then M1 and M2
    // are both disabled before either is destroyed. The keeper gets neither call and is the one
    // object left.
    EXPECT_EQ(ev, (Events{"M1:asked Play in Menu", "K:LateUpdate", "M1:LateUpdate", "M2:LateUpdate",
                          "M1:OnDisable", "M2:OnDisable", "M1:OnDestroy", "M2:OnDestroy", "unloaded Menu",
                          "build Play, objects left: 1", "P:Awake", "loaded Play"}));
    EXPECT_EQ(engine->ActiveSceneName(), "Play");
    EXPECT_EQ(engine->Find("M1"), nullptr);
    EXPECT_NE(engine->Find("Keeper"), nullptr);
}

TEST(Scene, UnknownNameLogsErrorAndKeepsTheScene) {
    HeadlessEngine engine;
    engine->Scenes().Register("Start", [](Context& ctx) { ctx.CreateGameObject("S"); });
    engine->LoadScene("Start");
    engine.Step();
    LogCapture capture(true);
    // The refusal shows in the return value at once, not only at the end of the frame.
    EXPECT_FALSE(engine->LoadScene("Nowhere"));
    engine.Step();
    EXPECT_EQ(engine->ActiveSceneName(), "Start");
    EXPECT_NE(engine->Find("S"), nullptr);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "Scene is not registered: Nowhere"));

    // A valid request stays pending when a later one is refused.
    engine->Scenes().Register("Other", [](Context& ctx) { ctx.CreateGameObject("O"); });
    engine->LoadScene("Other");
    engine->LoadScene("Nowhere");
    engine.Step();
    EXPECT_EQ(engine->ActiveSceneName(), "Other");
}

TEST(Scene, ReloadingTheSameSceneRebuildsIt) {
    HeadlessEngine engine;
    int builds = 0;
    engine->Scenes().Register("Play", [&](Context& ctx) {
        ++builds;
        ctx.CreateGameObject("P");
    });
    engine->LoadScene("Play");
    engine.Step();
    // The name equals the active scene's, and the request must still not be dropped as needless.
    engine->LoadScene("Play");
    engine.Step();
    EXPECT_EQ(builds, 2);
    // A single object means the P of the first build was destroyed, not kept beside the second.
    EXPECT_EQ(engine->Objects().ObjectCount(), 1u);
}
