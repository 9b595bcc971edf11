#pragma once
// Level-data faults the components tolerate, apart from the loader so that a component's check needs only
// this.
#include <string>
#include <vector>

namespace kestrin {

class Component;
class GameObject;

// Level-data faults the components tolerate: reported at load with object, component and field.
class LevelWarnings {
  public:
    LevelWarnings(std::vector<std::string>& out, const std::string& file, const GameObject& g,
                  const Component& c)
        : out_(out), file_(file), object_(g), component_(c) {}
    void Warn(const std::string& field, const std::string& consequence);
    // An empty slot: "<field>: empty: <consequence>", the one wording every component uses for it.
    void Empty(const std::string& field, const std::string& consequence) {
        Warn(field, "empty: " + consequence);
    }

  private:
    std::vector<std::string>& out_;
    const std::string& file_;
    const GameObject& object_;
    const Component& component_;
};

} // namespace kestrin
