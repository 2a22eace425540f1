#pragma once

#include <any>
#include <map>
#include <string>

namespace Lumenrun {

// A message left in the session for the next scene.
class Intent {
public:
    std::string Action;

    Intent() = default;
    explicit Intent(std::string action) : Action(std::move(action)) {}

    // Throws std::invalid_argument when `key` is already present.
    void Add(const std::string& key, std::any value);
    // The value under `key` as text: strings as they are, numbers and truth values written out.
    // Throws std::out_of_range for a missing key.
    std::string GetStringVal(const std::string& key) const;

private:
    std::map<std::string, std::any> parameters;
};

}  // namespace Lumenrun
