/*
 * Checks that FollowScript moves a camera with a hero along chosen axes, by taking the offset at
 * the start and adding it to the hero's later position.
 */
#include <gtest/gtest.h>

#include "presentation/FollowScript.hpp"
#include "support/Headless.hpp"

using namespace Lumenrun;
using Engine::Vector3;
using TestSupport::HeadlessEngine;

namespace {

TEST(FollowScript, FollowsOnlyTheChosenAxesKeepingTheStartOffset) {
    struct Case {
        Vector3 direction;
        Vector3 expected;  // after the hero moved from (0, 1, 0) to (2, 3, 10)
    };
    const Case cases[] = {
        {{0, 0, 1}, {5, 4, 3}},                               // the default: forward only
        {{1, 0, 1}, {7, 4, 3}},                               // sideways and forward, not up and down
        {{1, 1, 1}, {7, 6, 3}},  {{0, -1, 0.5f}, {5, 4, 3}},  // only components above 0 count
        {{0, 0, 0}, {5, 4, -7}},
    };
    for (const Case& c : cases) {
        HeadlessEngine engine;
        auto& hero = engine->CreateGameObject("Hero");
        hero.transform().SetPosition({0, 1, 0});
        auto& camera = engine->CreateGameObject("Camera");
        camera.transform().SetPosition({5, 4, -7});
        auto& follow = camera.AddComponent<FollowScript>();
        follow.FollowObject = &hero.transform();
        follow.FollowDirection = c.direction;
        engine.Step();
        // The offset is camera minus hero at the first step, (5, 4, -7) - (0, 1, 0), so that step
        // must run before the hero moves. A chosen axis then gets hero plus offset: z is 10 - 7 =
        // 3, even for a direction of 0.5.
        EXPECT_EQ(follow.Offset(), (Vector3{5, 3, -7}));
        hero.transform().SetPosition({2, 3, 10});
        engine.Step();
        EXPECT_EQ(camera.transform().Position(), c.expected)
            << c.direction.x << " " << c.direction.y << " " << c.direction.z;
    }
}

}  // namespace
