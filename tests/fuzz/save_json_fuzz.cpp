// libFuzzer target: the save's JSON form (`glowdash-tool save write`). A save that reads writes
// out and reads again to the same JSON.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "save/DataSaveFormat.hpp"
#include "save/DataSaveJson.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto json = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) return 0;
    try {
        const Lumenrun::DataSave save = Lumenrun::DataSaveJson::FromJson(json);
        const auto bytes = Lumenrun::DataSaveFormat::Encode(save);
        const Lumenrun::DataSave again = Lumenrun::DataSaveFormat::Decode(bytes);
        if (Lumenrun::DataSaveJson::ToJson(again) != Lumenrun::DataSaveJson::ToJson(save)) std::abort();
    } catch (const std::exception&) {
        // A JSON form that is no save: the tool reports it.
    }
    return 0;
}
