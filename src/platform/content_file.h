#pragma once
// A file of the content folder read for a backend that needs its bytes (the inspector's font): the engine
// layer opens it under the rules every file of the game follows, and the backend opens nothing.
#include <optional>
#include <string>

namespace kestrin {

// The bytes of `path` (under contentDir, or absolute) when it is a regular file whose resolved path, links
// followed, lies inside contentDir and within the size limit of the game's files; nothing otherwise, with
// the file and the reason in `error`.
std::optional<std::string> ReadContentFile(const std::string& contentDir, const std::string& path,
                                           std::string* error = nullptr);

} // namespace kestrin
