/*
 * Finds, loads and unloads shared libraries through dlopen: Candidates lists the absolute paths to
 * try, Open loads one of them, and Symbol looks names up in it until Close gives the handle back.
 */
#include "platform/native_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace kestrin {

std::vector<std::string> NativeLibrary::Candidates(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    const std::filesystem::path dir = exe.parent_path();
    const std::string file = "lib" + name + ".so";
    // Absolute paths only, so that the loader never searches the library path or the current directory.
    return {(dir / ".." / "lib" / file).string(), (dir / file).string()};
}

NativeLibrary NativeLibrary::Open(const std::string& path, std::string* error) {
    NativeLibrary lib;
    // RTLD_NOW resolves the undefined symbols at load, so a library with a missing dependency
    // fails here and not at its first call.
    lib.handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle_) {
        const char* why = dlerror();
        if (error) *error = path + ": cannot be loaded: " + (why ? why : "unknown reason");
    }
    return lib;
}

void* NativeLibrary::Symbol(const char* name) const {
    if (!handle_) return nullptr;
    dlerror();
    return dlsym(handle_, name);
}

void NativeLibrary::Close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

} // namespace kestrin
