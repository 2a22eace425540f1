// The per-scene bootstrap, the first component of each scene: registers the scene's settings
// assets and chooses the interface language.
//
// - At creation (its constructor: before the scene's other components wake) it runs `InitObjects` in list
// order (each registers one asset with InstanceBox),
//   then loads the localisation table "Localization", sets its language (`ChooseLanguage` of the
//   system language and GameSettings.IsForceEnglish) and registers the table with InstanceBox.
// - When destroyed with its scene it clears InstanceBox, before the next scene registers its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.hpp"

namespace Engine {
class Context;
}

namespace Lumenrun {

class StarterScene : public Engine::Component {
public:
    StarterScene(Engine::Context& context, std::vector<std::function<void()>> initObjects);

    // "Russian" for a Russian system language unless English is forced; else "English".
    static std::string ChooseLanguage(std::string_view systemLanguage, bool isForceEnglish);

    std::vector<std::function<void()>> InitObjects;

protected:
    void OnDestroy() override;
};

}  // namespace Lumenrun
