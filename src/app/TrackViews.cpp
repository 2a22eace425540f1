/*
 * Builds the templates the block track draws from, plus the hero's finish effect and the progress
 * marker. Two shared builders, one for tiles and one for pick-ups, return closures that put
 * components and child parts on a root object. The public functions choose only the template name,
 * the dressing methods and, for pick-ups, the type and collider size. Each closure holds a shared
 * pointer to the look, which keeps it alive as long as the closure. Parts are created before the
 * look is consulted, so a template without one has the same structure, undressed.
 */
#include "app/TrackViews.hpp"

#include <utility>

#include "gameplay/DataCollectable.hpp"
#include "gameplay/TileScript.hpp"
#include "platform/engine/Physics.hpp"

namespace Lumenrun::TrackViews {

namespace {

using Dress = void (LaneLook::*)(Engine::GameObject&) const;

Engine::GameObject& Child(Engine::GameObject& parent, const char* name, bool active) {
    Engine::GameObject& child = parent.GetContext().CreateGameObject(name, &parent.transform());
    child.SetActive(active);
    return child;
}

// The dressing step is a pointer to a LaneLook method, so tile and decoy share this one builder
// and differ only in how the root is drawn.
Engine::Template::Builder TileBuilder(Look look, Dress body) {
    return [look = std::move(look), body](Engine::GameObject& root) {
        auto& tile = root.AddComponent<TileScript>();
        tile.FX_OnPerfectHit = &Child(root, PerfectFxName, false);
        // Must stay below the wiring of the effect child: an undressed tile still needs that
        // pointer, and the member call below would go through a null look.
        if (!look) return;
        ((*look).*body)(root);
        look->DressPerfectHit(*tile.FX_OnPerfectHit);
    };
}

// The collider and component sit on the root, while the look goes to the two children, body to one
// and burst to the other. Hiding the body therefore leaves the root and its component in place.
Engine::Template::Builder Collectable(BlockType type, Engine::Vector3 colliderSize, Look look, Dress body,
                                      Dress burst) {
    return [type, colliderSize, look = std::move(look), body, burst](Engine::GameObject& root) {
        auto& box = root.AddComponent<Engine::BoxCollider>();
        box.Size = colliderSize;
        auto& pickUp = root.AddComponent<DataCollectable>();
        pickUp.Type = type;
        pickUp.View = &Child(root, BodyName, true);
        pickUp.DeathFX = &Child(root, DeathFxName, false);
        if (!look) return;
        ((*look).*body)(*pickUp.View);
        ((*look).*burst)(*pickUp.DeathFX);
    };
}

}  // namespace

std::shared_ptr<const Engine::Template> Tile(Look look) {
    return std::make_shared<const Engine::Template>("Platform",
                                                    TileBuilder(std::move(look), &LaneLook::DressTile));
}

std::shared_ptr<const Engine::Template> DecoyTile(Look look) {
    return std::make_shared<const Engine::Template>("FakePlatform",
                                                    TileBuilder(std::move(look), &LaneLook::DressDecoy));
}

std::shared_ptr<const Engine::Template> Orb(Look look) {
    return std::make_shared<const Engine::Template>(
        "Orb", Collectable(BlockType::ORB, {1.0f, 1.0f, 1.0f}, std::move(look), &LaneLook::DressOrb,
                           &LaneLook::DressOrbBurst));
}

// The box is twice as wide and high as the orb's but half as deep, 2 x 2 x 0.5 against 1 x 1 x 1.
std::shared_ptr<const Engine::Template> Hoop(Look look) {
    return std::make_shared<const Engine::Template>(
        "Hoop", Collectable(BlockType::HOOP, {2.0f, 2.0f, 0.5f}, std::move(look), &LaneLook::DressHoop,
                            &LaneLook::DressHoopBurst));
}

std::shared_ptr<const Engine::Template> HeroFinish(Look look) {
    return std::make_shared<const Engine::Template>("HeroFinishFX",
                                                    [look = std::move(look)](Engine::GameObject& root) {
                                                        if (look) look->DressFinish(root);
                                                    });
}

// The look is used only during this call and is not kept, so a plain pointer is enough here,
// unlike in the templates.
TrackPointScript& CreateTrackPoint(Engine::Context& context, Engine::Transform* parent,
                                   const LaneLook* look) {
    Engine::GameObject& marker = context.CreateGameObject("TrackPoint", parent);
    auto& point = marker.AddComponent<TrackPointScript>();
    if (look != nullptr) look->DressTrackPoint(marker);
    return point;
}

void Assign(KelSpawner& spawner, TrackPointScript* trackPoint, const Look& look) {
    spawner.PlatformPrefab = Tile(look);
    spawner.FakePlatformPrefab = DecoyTile(look);
    spawner.OrbPrefab = Orb(look);
    spawner.HoopPrefab = Hoop(look);
    spawner.TrackPoint = trackPoint;
}

}  // namespace Lumenrun::TrackViews
