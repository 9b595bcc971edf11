#pragma once
// The developers' inspector, apart from its drawing: the scene's objects in their hierarchy, each component's
// described fields with their values, and edits made through the same self-description that loads levels.
// The drawing (Dear ImGui, in a backend) shows what this gives and hands every edit back to it.
#include "platform/object.h"

#include <string>
#include <vector>

namespace kestrin {

class Engine;

struct InspectorObject {
    Ref<GameObject> object;
    std::string id, name;
    int depth = 0; // 0 for a root
    bool activeSelf = true, activeInHierarchy = true;
    bool hasChildren = false;
};

struct InspectorField {
    std::string path;  // for SetField: "SizeThreshold", "Graficas/quality", "waypoints/2"
    std::string label; // the last part of the path
    int depth = 0;     // 0 for a field of the component itself, one more per record or list it is inside
    const TypeInfo* type = nullptr;
    std::string value; // JSON text, as the state dump writes it
};

struct InspectorComponent {
    Ref<Component> component;
    std::string type;
    bool enabled = true;
    std::vector<InspectorField> fields;
};

class Inspector {
  public:
    // Lists longer than this show their first entries as rows; the whole list is still one editable value.
    static constexpr std::size_t kListRows = 32;

    bool open = false;
    std::string selected;     // the id of the object whose components are shown
    Engine* engine = nullptr; // whose objects are edited, and whose log and recording hear of it

    // Every object of the scene, each root followed by its children depth first, as they are now.
    static std::vector<InspectorObject> Objects(const Engine& e);
    // The object's components and their described fields (records and lists opened into rows).
    static std::vector<InspectorComponent> Components(const GameObject& g);

    // Edits: through SetField, so a bad value gives the loader's error and changes nothing. False with the
    // message kept in lastError. A made edit is also heard by the input recording, as a "set".
    bool Set(Component& c, const std::string& path, const std::string& jsonValue);
    bool Set(const std::string& object, const std::string& component, const std::string& path,
             const std::string& jsonValue);
    void SetEnabled(Component& c, bool on) { c.SetEnabled(on); }
    void SetActive(GameObject& g, bool on) { g.SetActive(on); }

    std::string lastError;
};

} // namespace kestrin
