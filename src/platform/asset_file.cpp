/*
 * Reads asset files from inside one content folder. Both public functions go through Resolve,
 * which turns folder and file into canonical paths and compares them; ReadAssetFile then checks
 * kind and size before it loads the bytes.
 */
#include "platform/asset_file.h"

#include <filesystem>
#include <fstream>

namespace kestrin {

namespace fs = std::filesystem;

namespace {

// The file's resolved path and the content folder's, or why it may not be read.
bool Resolve(const std::string& folder, const std::string& relative, fs::path& real, std::string& why) {
    if (relative.empty()) {
        why = "no file named";
        return false;
    }
    std::error_code ec;
    // The folder is made canonical too; if it were reached through a link, its own files would
    // seem to lie outside.
    fs::path root = fs::canonical(folder, ec);
    if (ec) {
        why = "the content folder " + folder + " cannot be read";
        return false;
    }
    // An absolute path is allowed, but must pass the same test below.
    fs::path p = fs::path(relative).is_absolute() ? fs::path(relative) : root / relative;
    real = fs::canonical(p, ec);
    if (ec) {
        why = "no such file under " + root.string();
        return false;
    }
    // Compares whole path components. For root /a/content, the file /a/content2/x gives
    // ../content2/x and is refused, where a plain text prefix would match.
    auto rel = real.lexically_relative(root);
    if (rel.empty() || *rel.begin() == "..") {
        why = "refused: the file lies outside the content folder";
        return false;
    }
    return true;
}

} // namespace

bool ResolveAssetPath(const std::string& folder, const std::string& relative, std::string& canonical,
                      std::string* error) {
    fs::path real;
    std::string why;
    if (!Resolve(folder, relative, real, why)) {
        if (error) *error = relative + ": " + why;
        return false;
    }
    canonical = real.string();
    return true;
}

bool ReadAssetFile(const std::string& folder, const std::string& relative, std::size_t maxBytes,
                   std::vector<unsigned char>& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = relative + ": " + why;
        return false;
    };
    fs::path real;
    std::string why;
    if (!Resolve(folder, relative, real, why)) return fail(why);
    std::error_code ec;
    // Folders and devices are turned away before a size is asked for.
    if (!fs::is_regular_file(real, ec)) return fail("not a regular file");
    auto size = fs::file_size(real, ec);
    if (ec) return fail("cannot be read");
    if (size > maxBytes) return fail("larger than " + std::to_string(maxBytes >> 20) + " MB");
    std::ifstream in(real, std::ios::binary);
    if (!in) return fail("cannot be read");
    // Reached only after the size check, which bounds the allocation. An empty file succeeds with
    // an empty buffer.
    out.resize(static_cast<std::size_t>(size));
    if (size && !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size)))
        return fail("cannot be read");
    return true;
}

} // namespace kestrin
