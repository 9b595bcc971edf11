#pragma once
// Shared by the level-file sources: the load error, the load context and the value loader.
#include "platform/json_util.h"
#include "platform/object.h"
#include "platform/reflect.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace kestrin::level {

using jsonutil::Json;

struct LoadError {
    std::string pointer;
    std::string message;
};

struct Ctx {
    const std::string& file;
    std::unordered_map<std::string, GameObject*>& ids;
    std::vector<std::string>& warnings;
    const std::string* text = nullptr; // the file's text, to give warnings a line and column
    // Warnings at a pointer of the merged scene, which the scene build locates in the file they came from.
    std::vector<LoadError>* located = nullptr;
};

// JSON pointer escaping of one key.
std::string Escape(const std::string& s);
[[noreturn]] void Fail(const std::string& ptr, const std::string& msg);
std::string Expect(const char* what, const Json& j);

// Loads one value of a described type, or throws LoadError at its pointer.
void LoadValue(const TypeInfo& t, const Json& j, void* p, const std::string& ptr, Ctx& ctx);
void LoadRecord(const std::vector<FieldDesc>& fields, const Json& j, void* owner, const std::string& ptr,
                Ctx& ctx, const std::string& className);

// A value of a described type as the state dump writes it (and a level file may hold it).
Json DumpValue(const TypeInfo& t, const void* p);

void* SelfOf(Component& c);
const void* SelfOf(const Component& c);

// The content folder the level files and assets of this run are read from.
std::string& ContentRoot();

// A load warning about the file an asset value at ptr names, when it is missing from the content folder.
void CheckAssetFile(const std::string& path, const std::string& ptr, Ctx& ctx);
// A load warning at ptr, located as the context locates them.
void WarnAt(const std::string& ptr, const std::string& message, Ctx& ctx);

} // namespace kestrin::level
