#pragma once
// Reading a scripted input file into its steps; what the steps do each frame is the playback's.
#include "platform/input_types.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrin {

class InputBindings;

// The file's steps in its order, each field set's place in the file already located for its warning. On
// failure nothing, with error naming the file, line:column and the entry's JSON pointer. Unknown key, button
// and axis names (neither a device's nor the bindings') are not errors: they are added to warnings, located
// the same way.
std::optional<std::vector<ScriptedInput>> ReadInputScript(const std::string& path,
                                                          const InputBindings& bindings, std::string* error,
                                                          std::vector<std::string>* warnings);

} // namespace kestrin
