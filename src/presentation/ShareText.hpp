// The text a player shares after a run: the localisation table's "key_sharing_text_android" with
// {0} = the score and {1} = the song's name (shown as "artist - title" where the catalogue writes
// "artist;title"), then a line break and the store page's address when one is set. It never
// throws: without a table or an entry it falls back to an English sentence of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Engine::Sdk {
class Localization;
}

namespace Lumenrun {

inline constexpr const char* ShareTextKey = "key_sharing_text_android";

std::string ShareText(const Engine::Sdk::Localization* table, int64_t score, std::string_view trackName,
                      std::string_view storeUrl) noexcept;

}  // namespace Lumenrun
