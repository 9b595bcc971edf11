#pragma once
// Deep copies of templates through the component descriptions, apart from the loader so that the engine's
// Instantiate needs only this.
#include <utility>
#include <vector>

namespace kestrin {

class Component;
class GameObject;

// Copies the described fields of src into dst (same class).
void CopyFields(const Component& src, Component& dst);
// Points references that target objects or components of the copied tree at their copies.
void RemapReferences(Component& c, const std::vector<std::pair<GameObject*, GameObject*>>& map);

} // namespace kestrin
