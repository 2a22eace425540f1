/*
 * Reads a number with std::stod and turns its exceptions into an empty result.
 */
#include "app/NumberText.hpp"

#include <cmath>
#include <exception>

namespace Glowdash::App {

std::optional<double> ParseFiniteNumber(const std::string& text) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // std::stod stops at the first character it cannot use: "12px" leaves used at 2, not 4.
    if (used != text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace Glowdash::App
