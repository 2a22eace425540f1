// libFuzzer target: the remote-configuration answer and the typed reads of its values.
#include <cstdint>
#include <string>

#include "platform/sdk/LocalFirebase.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    const auto values = Engine::Sdk::LocalFirebase::ParseRemoteConfigAnswer(body);
    if (!values) return 0;
    for (const auto& [key, text] : *values) {
        const Engine::Sdk::ConfigValue value(text, Engine::Sdk::ValueSource::RemoteValue);
        try {
            (void)value.LongValue();
        } catch (const Engine::Sdk::RemoteConfigFormatError&) {
        }
        try {
            (void)value.DoubleValue();
        } catch (const Engine::Sdk::RemoteConfigFormatError&) {
        }
        try {
            (void)value.BooleanValue();
        } catch (const Engine::Sdk::RemoteConfigFormatError&) {
        }
    }
    return 0;
}
