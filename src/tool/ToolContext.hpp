// An engine context for a subcommand that runs game code (the game's state, its random generator
// included, lives in a context): headless, over a scratch data folder removed with it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/engine/Context.hpp"

namespace Glowdash::Tool {

class ToolContext {
public:
    // `seed`: of the context's random generator (from the system when none). `frameSeconds`:
    // the fixed frame duration (0: measured).
    explicit ToolContext(std::optional<uint64_t> seed, double frameSeconds = 0);
    ~ToolContext();
    ToolContext(const ToolContext&) = delete;
    ToolContext& operator=(const ToolContext&) = delete;

    Engine::Context& operator*() { return *context_; }
    Engine::Context* operator->() { return context_.get(); }

private:
    std::filesystem::path folder_;
    std::unique_ptr<Engine::Context> context_;
};

}  // namespace Glowdash::Tool
