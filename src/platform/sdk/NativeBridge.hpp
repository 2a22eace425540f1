// The bridge to native code: static methods of native classes called by class name, and messages
// the native side sends back to the game.
//
// Contract:
// - `CallStatic(className, method, args)` calls a static method with text arguments and answers
//   its whole-number result, or none for a method without one. An unknown class throws
//   `NativeCallError`; whatever the native method throws passes through to the caller.
// - `SetMessageReceiver(className, receiver)` names the game's receiver for the messages of one
//   native class (one receiver per class; a later one replaces it, an empty one removes it).
//   Messages reach the receiver on the main thread, in the order they were sent.
// - `LocalNativeBridge` is the desktop bridge: native classes are local objects registered by
//   name (borrowed; they must outlive their registration), and their messages (`SendMessage`,
//   from any thread) are queued on the main-thread queue and delivered there, on a later frame.
//   A message whose class has no receiver when it is delivered is dropped. After the bridge is
//   destroyed, messages still queued are dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class DoOnMainThread;
}

namespace Engine::Sdk {

class NativeCallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class INativeBridge {
public:
    using MessageReceiver = std::function<void(const std::string& message)>;

    virtual ~INativeBridge() = default;
    virtual std::optional<int32_t> CallStatic(std::string_view className, std::string_view method,
                                              const std::vector<std::string>& args) = 0;
    virtual void SetMessageReceiver(std::string_view className, MessageReceiver receiver) = 0;
};

// A native class of the desktop bridge.
class INativeClass {
public:
    virtual ~INativeClass() = default;
    virtual std::optional<int32_t> CallStatic(std::string_view method,
                                              const std::vector<std::string>& args) = 0;
};

class LocalNativeBridge : public INativeBridge {
public:
    explicit LocalNativeBridge(DoOnMainThread& mainThread);
    ~LocalNativeBridge() override;
    LocalNativeBridge(const LocalNativeBridge&) = delete;
    LocalNativeBridge& operator=(const LocalNativeBridge&) = delete;

    void RegisterClass(std::string className, INativeClass& nativeClass);
    void UnregisterClass(std::string_view className);

    std::optional<int32_t> CallStatic(std::string_view className, std::string_view method,
                                      const std::vector<std::string>& args) override;
    void SetMessageReceiver(std::string_view className, MessageReceiver receiver) override;

    // From the native side, any thread.
    void SendMessage(std::string className, std::string message);

private:
    struct Receivers {
        std::mutex mutex;
        std::map<std::string, MessageReceiver, std::less<>> byClass;
    };

    DoOnMainThread& mainThread_;
    std::map<std::string, INativeClass*, std::less<>> classes_;
    std::shared_ptr<Receivers> receivers_ = std::make_shared<Receivers>();
};

}  // namespace Engine::Sdk
