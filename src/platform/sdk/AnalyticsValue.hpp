// Values of analytics event parameters and the ordered parameter map the analytics calls take.
//
// - `AnalyticsValue` holds what game code puts into an event map: text, 32-bit or 64-bit whole
//   numbers, single or double floating values, bools. The destinations decide what each kind
//   becomes (see the analytics services).
// - `EventParams` keeps its keys in insertion order; setting a key again replaces its value in
//   place, as a dictionary does.
// - `ValueText` is a value's text: whole numbers in decimal, floating values in their shortest
//   round-trip form ("2" for 2.0, "0.1" for 0.1f), bools as "True"/"False".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>  // ordered_json: parameters keep their order
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Engine::Sdk {

using AnalyticsValue = std::variant<std::string, int32_t, int64_t, float, double, bool>;

std::string ValueText(const AnalyticsValue& value);
// The value as typed JSON: text, whole number, floating number (a float through its shortest
// text, so 0.1f is written 0.1) or bool.
nlohmann::ordered_json ValueJson(const AnalyticsValue& value);

class EventParams {
public:
    using Entry = std::pair<std::string, AnalyticsValue>;

    EventParams() = default;
    EventParams(std::initializer_list<Entry> entries);

    void Set(std::string key, AnalyticsValue value);
    const AnalyticsValue* Find(std::string_view key) const;
    void Clear() { entries_.clear(); }
    bool Empty() const { return entries_.empty(); }
    std::size_t Size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

// The typed parameter of an analytics SDK call: text, 64-bit whole number or double.
struct Parameter {
    std::string name;
    std::variant<std::string, int64_t, double> value;

    Parameter(std::string n, std::string v) : name(std::move(n)), value(std::move(v)) {}
    Parameter(std::string n, const char* v) : name(std::move(n)), value(std::string(v)) {}
    Parameter(std::string n, int64_t v) : name(std::move(n)), value(v) {}
    Parameter(std::string n, double v) : name(std::move(n)), value(v) {}
};

nlohmann::ordered_json ParametersJson(const std::vector<Parameter>& parameters);
nlohmann::ordered_json ParamsJson(const EventParams& params);

}  // namespace Engine::Sdk
