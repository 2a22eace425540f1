// Templates ("prefabs"): named factories that build a game-object tree. `Instantiate` creates
// the root object (named after the template, under `parent` if given), runs the builder on it,
// and only then wakes the new components (Awake/OnEnable in creation order), so the builder can
// add children and components and set their fields before any lifecycle call.
#pragma once

#include <functional>
#include <string>

namespace Engine {

class GameObject;

class Template {
public:
    using Builder = std::function<void(GameObject& root)>;

    Template() = default;
    Template(std::string name, Builder build) : name_(std::move(name)), build_(std::move(build)) {}

    const std::string& Name() const { return name_; }
    void Build(GameObject& root) const {
        if (build_) build_(root);
    }
    explicit operator bool() const { return static_cast<bool>(build_); }

private:
    std::string name_;
    Builder build_;
};

}  // namespace Engine
