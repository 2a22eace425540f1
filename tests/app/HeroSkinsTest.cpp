/*
 * Instantiates the template of every skin in the default skin pack in a headless engine, checks
 * its name, its two effect children and its body, and collects the looks in a set to show that
 * none repeats.
 */
#include "app/HeroSkins.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/CatalogueAssets.hpp"
#include "platform/engine/Resources.hpp"
#include "platform/render/MeshRenderer.hpp"
#include "support/Headless.hpp"

namespace {

using namespace Lumenrun;

TEST(HeroSkins, EverySkinOfThePackHasATemplateWithItsEffectsAndItsOwnLook) {
    const auto resources = Engine::Resources::Default();
    const auto pack =
        SettingsAssets::LoadSkinPack([&](const std::string& path) { return resources.LoadText(path); });
    TestSupport::HeadlessEngine engine;
    // A look is the body's red, green and blue plus its vertex count, so two skins may share a
    // colour or a mesh size but not both.
    std::set<std::tuple<float, float, float, std::size_t>> looks;
    for (const Skin& skin : pack->skins) {
        SCOPED_TRACE(skin.Prefab);
        const auto tmpl = HeroSkins::ForPrefab(skin.Prefab);
        ASSERT_NE(tmpl, nullptr);
        Engine::GameObject& hero = engine->Instantiate(*tmpl);
        EXPECT_EQ(hero.Name(), skin.Prefab);
        for (const char* fx : {HeroSkins::ImpactFxName, HeroSkins::PickUpFxName}) {
            Engine::Transform* child = hero.transform().Find(fx);
            ASSERT_NE(child, nullptr) << fx;
            // The effects must start switched off, or they would show as soon as the hero is
            // created.
            EXPECT_FALSE(child->gameObject().ActiveSelf()) << fx;
        }
        Engine::Transform* body = hero.transform().Find(HeroSkins::BodyName);
        ASSERT_NE(body, nullptr);
        const auto* renderer = body->gameObject().GetComponent<Engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        const Engine::Color c = renderer->material->MainColor();
        looks.insert({c.r, c.g, c.b, renderer->mesh->vertices.size()});
    }
    EXPECT_EQ(looks.size(), pack->skins.size());  // no two skins look alike
    EXPECT_EQ(HeroSkins::ForPrefab("NoSuchHero"), nullptr);
}

}  // namespace
