/*
 * Chooses the camera to draw with and turns its object's transform and the screen size into a
 * projection. Main walks the object tree for one camera, and WorldToScreenPoint goes through
 * Projection, which takes its default pixel size from the context's screen. The sky colours are
 * worked out on each call, so nothing here has to be refreshed when the material changes.
 */
#include "platform/render/Camera.hpp"

#include "platform/engine/Context.hpp"
#include "platform/render/Material.hpp"

namespace Engine {

namespace {
// An inactive or destroyed object ends the walk for its whole subtree. Parents come before
// children, and both results keep their first match.
void CollectCameras(Transform& t, Camera*& tagged, Camera*& first) {
    GameObject& o = t.gameObject();
    if (!o.ActiveInHierarchy() || o.IsDestroyed()) return;
    o.ForEachComponent<Camera>([&](Camera* c) {
        if (!c->IsEnabled()) return;
        if (first == nullptr) first = c;
        if (tagged == nullptr && o.CompareTag(Camera::MainCameraTag)) tagged = c;
    });
    for (Transform* child : t.Children()) CollectCameras(*child, tagged, first);
}
}  // namespace

Camera* Camera::Main(Context& context) {
    Camera* tagged = nullptr;
    Camera* first = nullptr;
    context.Objects().ForEachRootObject([&](GameObject* root) {
        // Once a tagged camera is found, the remaining roots are skipped.
        if (tagged == nullptr) CollectCameras(root->transform(), tagged, first);
    });
    return tagged != nullptr ? tagged : first;
}

int Camera::PixelWidth() const {
    return GetContext().GetScreen().Width();
}

int Camera::PixelHeight() const {
    return GetContext().GetScreen().Height();
}

ViewProjection Camera::Projection(int width, int height) const {
    const Transform& t = transform();
    return ViewProjection::Make(t.Position(), t.Rotation(), FieldOfView, width, height, NearClipPlane,
                                FarClipPlane);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    ViewProjection p = Projection();
    Vector3 v = p.ToView(world);
    // Zero depth has no perspective projection, so the screen centre stands in.
    if (v.z == 0) return {p.centerX, p.centerY, 0};
    Vector2 s = p.ToScreen(v);
    // Flips y to count from the bottom: with a height of 720, 100 becomes 620.
    return {s.x, static_cast<float>(PixelHeight()) - s.y, v.z};
}

Color Camera::EffectiveSkyTop() const {
    return SkyMaterial ? SkyMaterial->GetColor("_TopColor", SkyTop) : SkyTop;
}
Color Camera::EffectiveSkyHorizon() const {
    return SkyMaterial ? SkyMaterial->GetColor("_HorizonColor", SkyHorizon) : SkyHorizon;
}
Color Camera::EffectiveGround() const {
    return SkyMaterial ? SkyMaterial->GetColor("_GroundColor", Ground) : Ground;
}

}  // namespace Engine
