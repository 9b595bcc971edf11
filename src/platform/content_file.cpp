/*
 * Turns a name into a path under the content folder and leaves the reading and its checks to
 * jsonutil::ReadText; empty names fail before that.
 */
#include "platform/content_file.h"

#include "platform/json_util.h"

namespace kestrin {

std::optional<std::string> ReadContentFile(const std::string& contentDir, const std::string& path,
                                           std::string* error) {
    if (contentDir.empty() || path.empty()) {
        if (error) *error = "no file named under a content folder";
        return std::nullopt;
    }
    // A leading slash keeps the path as given; contentDir goes along in either case.
    return jsonutil::ReadText(path[0] == '/' ? path : contentDir + "/" + path, error, contentDir);
}

} // namespace kestrin
