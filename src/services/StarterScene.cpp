/*
 * Prepares the shared objects that a scene's components look up in InstanceBox, and picks the
 * interface language. The constructor runs the registrations first, because the settings it then
 * reads come from the box, and adds the localisation table last; OnDestroy empties the whole box
 * again.
 */
#include "services/StarterScene.hpp"

#include <memory>

#include "core/GameSettings.hpp"
#include "core/InstanceBox.hpp"
#include "core/PlayerPreferences.hpp"
#include "platform/engine/Context.hpp"
#include "platform/engine/Log.hpp"
#include "platform/sdk/Localization.hpp"

namespace Lumenrun {

std::string StarterScene::ChooseLanguage(std::string_view systemLanguage, bool isForceEnglish) {
    using Engine::Sdk::Localization;
    std::string language(systemLanguage == Localization::kRussian ? Localization::kRussian
                                                                  : Localization::kEnglish);
    if (isForceEnglish) language = Localization::kEnglish;
    return language;
}

StarterScene::StarterScene(Engine::Context& context, std::vector<std::function<void()>> initObjects)
    : InitObjects(std::move(initObjects)) {
    // Goes through the member, since the parameter has been moved from. Empty functions are
    // skipped.
    for (const auto& registration : InitObjects)
        if (registration) registration();
    auto localization = std::make_shared<Engine::Sdk::Localization>();
    if (!localization->Load(context.Assets()))
        Engine::Log::Warning("the localisation table \"Localization\" does not load");
    const auto settings = Common::InstanceBox::Get<GameSettings>();
    const std::string chosen = PlayerPreferences::Language(context.Prefs());
    // A stored choice wins even when English is forced. The system language is consulted only if
    // nothing is stored or the table refuses the stored name.
    if (chosen.empty() || !localization->SetLanguage(chosen))
        localization->SetLanguage(ChooseLanguage(Engine::Sdk::Localization::SystemLanguage(),
                                                 settings && settings->IsForceEnglish));
    Common::InstanceBox::Add(localization);
    ApplyAudioPreferences(context);
}

void StarterScene::OnDestroy() {
    Common::InstanceBox::Clear();
}

}  // namespace Lumenrun
