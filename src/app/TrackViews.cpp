#include "app/TrackViews.hpp"

#include "gameplay/DataCollectable.hpp"
#include "gameplay/TileScript.hpp"
#include "platform/engine/Physics.hpp"

namespace Lumenrun::TrackViews {

namespace {

Engine::GameObject& Child(Engine::GameObject& parent, const char* name, bool active) {
    Engine::GameObject& child = parent.GetContext().CreateGameObject(name, &parent.transform());
    child.SetActive(active);
    return child;
}

void BuildTile(Engine::GameObject& root) {
    auto& tile = root.AddComponent<TileScript>();
    tile.FX_OnPerfectHit = &Child(root, PerfectFxName, false);
}

Engine::Template::Builder Collectable(BlockType type, Engine::Vector3 colliderSize) {
    return [type, colliderSize](Engine::GameObject& root) {
        auto& box = root.AddComponent<Engine::BoxCollider>();
        box.Size = colliderSize;
        auto& pickUp = root.AddComponent<DataCollectable>();
        pickUp.Type = type;
        pickUp.View = &Child(root, BodyName, true);
        pickUp.DeathFX = &Child(root, DeathFxName, false);
    };
}

}  // namespace

std::shared_ptr<const Engine::Template> Tile() {
    return std::make_shared<const Engine::Template>("Platform", BuildTile);
}

std::shared_ptr<const Engine::Template> DecoyTile() {
    return std::make_shared<const Engine::Template>("FakePlatform", BuildTile);
}

std::shared_ptr<const Engine::Template> Orb() {
    return std::make_shared<const Engine::Template>("Orb", Collectable(BlockType::ORB, {1.0f, 1.0f, 1.0f}));
}

std::shared_ptr<const Engine::Template> Hoop() {
    return std::make_shared<const Engine::Template>("Hoop", Collectable(BlockType::HOOP, {2.0f, 2.0f, 0.5f}));
}

TrackPointScript& CreateTrackPoint(Engine::Context& context, Engine::Transform* parent) {
    return context.CreateGameObject("TrackPoint", parent).AddComponent<TrackPointScript>();
}

void Assign(KelSpawner& spawner, TrackPointScript* trackPoint) {
    spawner.PlatformPrefab = Tile();
    spawner.FakePlatformPrefab = DecoyTile();
    spawner.OrbPrefab = Orb();
    spawner.HoopPrefab = Hoop();
    spawner.TrackPoint = trackPoint;
}

}  // namespace Lumenrun::TrackViews
