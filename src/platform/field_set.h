#pragma once
// Setting one described field of a live component while the game runs: the inspector's edits and the input
// script's "set" steps. The value is read exactly as a level file's value is (objects named by id, enums by
// name, assets by path under content/), so a bad value gives the loader's error and changes nothing.
#include "platform/reflect.h"

#include <string>
#include <string_view>

namespace kestrin {

class Engine;

// A field by path inside a class's description: a field name ("SizeThreshold"), then, through nested records
// and lists, a field or an index each ("Graficas/quality", "waypoints/2"). The type at the end of the path,
// or null with the reason.
const TypeInfo* FindFieldType(const ClassDesc& desc, std::string_view path, std::string* error);

// Reads `jsonValue` (JSON text) into the field at `path` of `c`. On any fault (no such field, an index past a
// list's end, malformed JSON, a value of the wrong kind or range, a reference to no object) the component is
// left as it was and error says where and what. A value that names a missing content file still sets and
// adds a warning, as at load.
// References are looked up among the objects of `engine` (null: none).
bool SetField(const Engine* engine, Component& c, std::string_view path, const std::string& jsonValue,
              std::string* error, std::string* warning = nullptr);

// The field's current value as JSON text, written as the state dump writes it; "" when there is no such
// field.
std::string FieldValueJson(const Component& c, std::string_view path);

// The component a set names: the object by id, else the active object of that name; then its first component
// of that class. Null with the reason (naming what the object does carry) when either is missing.
Component* FindNamedComponent(const Engine& e, std::string_view object, std::string_view component,
                              std::string* error);

} // namespace kestrin
