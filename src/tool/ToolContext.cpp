/*
 * Makes a uniquely named scratch folder, builds an engine context on it, and deletes the folder
 * once the context is gone.
 */
#include "tool/ToolContext.hpp"

#include <cstdlib>
#include <string>
#include <system_error>

#include "tool/Commands.hpp"

namespace Glowdash::Tool {

ToolContext::ToolContext(std::optional<uint64_t> seed, double frameSeconds) {
    // `mkdtemp` replaces the six X characters in place, so this must be a writable string, and it
    // holds the real folder name afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / "glowdash-tool-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) Fail("cannot make a scratch folder");
    folder_ = tmpl;
    Engine::ContextOptions options;
    options.dataFolder = folder_;
    options.fixedFrameSeconds = frameSeconds;
    options.seed = seed;
    try {
        context_ = std::make_unique<Engine::Context>(options);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the folder has to
        // be removed here.
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
        throw;
    }
}

ToolContext::~ToolContext() {
    // Destroyed by hand first: members otherwise go only after this body, when the folder under
    // the context would already be deleted.
    context_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

}  // namespace Glowdash::Tool
