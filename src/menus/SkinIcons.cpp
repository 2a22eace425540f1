/*
 * Draws a skin's icon by building a small studio far from the scene, with the hero model and a
 * camera, rendering one picture and removing the studio again. Results are kept by prefab, so
 * skins with the same prefab share an icon and later calls skip the studio.
 */
#include "menus/SkinIcons.hpp"

#include "core/SkinPack.hpp"
#include "platform/engine/Context.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/CameraSprite.hpp"
#include "platform/ui/Graphic.hpp"

namespace Lumenrun {

namespace {

struct SkinIconsHolder {
    SkinIcons icons;
};

// Far below anything a scene shows, and out of its cameras' fade distance.
constexpr Engine::Vector3 kStudio{0, -500, 0};

}  // namespace

SkinIcons& SkinIcons::Of(Engine::Context& context) {
    return context.Services().GetOrCreate<SkinIconsHolder>().icons;
}

std::shared_ptr<Engine::UI::Sprite> SkinIcons::For(Engine::Context& context, const Skin& skin,
                                                   const TemplateFor& templates, const DressCamera& dress) {
    if (auto it = icons_.find(skin.Prefab); it != icons_.end()) return it->second;
    std::shared_ptr<const Engine::Template> hero = templates ? templates(skin.Prefab) : nullptr;
    // A missing template is not remembered, so a later call tries again.
    if (!hero) return nullptr;

    Engine::GameObject& studio = context.CreateGameObject("SkinIconStudio");
    studio.transform().SetPosition(kStudio);
    Engine::GameObject& model = context.Instantiate(*hero, &studio.transform());
    model.transform().SetLocalPosition({0, 0, 0});
    Engine::GameObject& eye = context.CreateGameObject("IconCamera", &studio.transform());
    auto& camera = eye.AddComponent<Engine::Camera>();
    // Runs before the settings below, so that they win over the scene's field of view and fade.
    if (dress) dress(camera);
    // Close up, from behind and above as in play, the ball filling most of the picture.
    camera.FieldOfView = 30;
    camera.FadeStart = 20;
    camera.FadeEnd = 30;
    eye.transform().SetLocalPosition({0, 1.0f, -2.6f});
    // From 1.0 up and 2.6 back, atan(1.0 / 2.6) is about 21 degrees, which aims the camera at the
    // model's origin.
    eye.transform().SetLocalEulerAngles({21, 0, 0});

    auto icon = Engine::RenderCameraSprite(context, camera, IconPixels, IconPixels);
    studio.SetActive(false);
    context.Destroy(studio);
    ++drawn_;
    if (icon) icon->name = "skin icon " + skin.Prefab;
    // A null picture is stored too, so a failed drawing is not repeated.
    icons_.emplace(skin.Prefab, icon);
    return icon;
}

}  // namespace Lumenrun
