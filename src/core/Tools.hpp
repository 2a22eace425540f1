#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Routine.hpp"
#include "platform/engine/Vector3.hpp"

namespace Engine {
class Component;
class Random;
}  // namespace Engine

namespace Common {

// Static utilities shared by the game.
class Tools {
public:
    static Engine::Vector3 ChangeX(Engine::Vector3 v, float x) { return {x, v.y, v.z}; }
    static Engine::Vector3 ChangeY(Engine::Vector3 v, float y) { return {v.x, y, v.z}; }
    static Engine::Vector3 ChangeZ(Engine::Vector3 v, float z) { return {v.x, v.y, z}; }
    static Engine::Vector3 ScaleVector(float value) { return {value, value, value}; }

    // On `mono`, waits `time` seconds of scaled game time, then calls `action` once. The routine
    // stops with the component.
    static Engine::RoutineId StartTimer(Engine::Component& mono, float time, std::function<void()> action);
    // On `mono`, waits for the end of the current frame, then calls `action`.
    static Engine::RoutineId NextFrame(Engine::Component& mono, std::function<void()> action);
    // The routine NextFrame starts, not started.
    static Engine::Routine StartEndOfFrame(std::function<void()> action);

    // Every random draw of the game comes from one uniform generator: the current engine
    // context's (`Engine::Context::Rng`, seeded by --seed); throws std::logic_error without a
    // current context. Seeding it makes a level reproducible.
    static Engine::Random& Random();
    static void SeedRandom(uint64_t seed);
    // A uniform real in 0..1, both ends included.
    static float RandomValue();
    // A uniform integer in minInclusive .. maxExclusive - 1 (minInclusive when they are equal).
    static int32_t RandomRange(int32_t minInclusive, int32_t maxExclusive);
    // True when `chance`, clamped to 0..1, is greater than RandomValue(): never for 0, and for 1
    // always but when the draw is exactly 1. A NaN chance counts as 0.
    static bool Chance(float chance);

    // value / all, not clamped; 0 when `all` is 0 or the quotient is not a number.
    static float Percent(float value, float all);
    // value / all clamped to 0..1; 0 when `all` is 0 or the quotient is not a number.
    static float Percent01(float value, float all);

    // The part after the last "/", cut at its first ".".
    static std::string GetFileName(std::string_view filePath);
    // Whether a regular file (or a link to one) that this process may read is at the path;
    // false for an empty path, a folder or anything else.
    static bool IsTrackLoaded(std::string_view filepath);
    // "A;B" gives "B\nA"; any other text gives the text followed by a line break.
    static std::string GetSongAuthorString(std::string_view name);
};

}  // namespace Common
