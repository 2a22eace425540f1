// The content tool's scenes: the content-tool scene and the start scene's content-tool start-up.
//
// - The content-tool scene (registered under every ScenesMap's ContentToolScene): StarterScene,
//   a canvas "ContentTool" with the title, the list ("ContentList": ContentToolListAdapter rows
//   "Item" with "BackgroundImage" (the button) and "TitleText"), "NoContent" ("no content",
//   shown when nothing is listed) and ContentToolScreenController. Esc quits.
// - `AddContentToolStartUp`: on the start scene's object a ContentToolStartUp that the controller
//   hands over to in a content-tool build, and its hidden error panel "ContentToolError" (the
//   listing's error and a "Retry" button).
#pragma once

namespace Engine {
class Context;
class Transform;
}  // namespace Engine

namespace Lumenrun {
class StartSceneController;
}

namespace Glowdash::App {

void BuildContentToolScene(Engine::Context& ctx);

void AddContentToolStartUp(Engine::Context& ctx, Lumenrun::StartSceneController& controller,
                           Engine::Transform& canvas);

}  // namespace Glowdash::App
