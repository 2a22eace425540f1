/*
 * Builds the share sentence from score and song name, taking the table's entry when there is one
 * and turning an exception into a log line and an empty result.
 */
#include "presentation/ShareText.hpp"

#include <exception>

#include "platform/engine/Log.hpp"
#include "platform/sdk/Localization.hpp"

namespace Lumenrun {

namespace {

std::string DisplayName(std::string_view name) {
    const auto sep = name.find(';');
    if (sep == std::string_view::npos) return std::string(name);
    // Splits at the first semicolon, so "A;B;C" becomes "A - B;C".
    return std::string(name.substr(0, sep)) + " - " + std::string(name.substr(sep + 1));
}

}  // namespace

std::string ShareText(const Engine::Sdk::Localization* table, int64_t score, std::string_view trackName,
                      std::string_view storeUrl) noexcept {
    try {
        const std::string name = DisplayName(trackName);
        const std::string points = std::to_string(score);
        std::string text = table != nullptr && table->HasKey(ShareTextKey)
                               ? table->Format(ShareTextKey, points, name)
                               : "I scored " + points + " on " + name + "!";
        if (!storeUrl.empty()) text += "\n" + std::string(storeUrl);
        return text;
    } catch (const std::exception& e) {
        Engine::Log::Error(std::string("share text not made: ") + e.what());
    } catch (...) {
        Engine::Log::Error("share text not made");
    }
    // Reached after a caught exception; UIController::OnClickShare takes empty text as nothing to
    // copy.
    return {};
}

}  // namespace Lumenrun
