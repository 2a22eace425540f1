// A headless engine for tests: a Context over a fresh temporary data folder, with a fixed frame
// duration and a fixed seed, stepped frame by frame.
#pragma once

#include <memory>

#include "platform/engine/Context.hpp"
#include "support/TempFolder.hpp"

namespace TestSupport {

class HeadlessEngine {
public:
    explicit HeadlessEngine(double frameSeconds = 0.25, uint64_t seed = 1) {
        Engine::ContextOptions options;
        options.dataFolder = folder_.Path();
        options.fixedFrameSeconds = frameSeconds;
        options.seed = seed;
        context_ = std::make_unique<Engine::Context>(options);
    }

    Engine::Context& operator*() { return *context_; }
    Engine::Context* operator->() { return context_.get(); }
    const std::filesystem::path& DataFolder() const { return folder_.Path(); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) context_->Step();
    }
    // Drops the context (all objects destroyed) while keeping the data folder.
    void Shutdown() { context_.reset(); }

private:
    TempFolder folder_;
    std::unique_ptr<Engine::Context> context_;
};

}  // namespace TestSupport
