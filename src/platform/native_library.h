#pragma once
// Native libraries shipped with the application, opened by absolute path only: the one place that speaks to
// the operating system's dynamic loader.
#include <string>
#include <vector>

namespace kestrin {

class NativeLibrary {
  public:
    // Where a library named `name` ("REPlugin") ships, in order: the application's library directory
    // (<exe dir>/../lib) and then the executable's directory. Never the current directory or the search path.
    static std::vector<std::string> Candidates(const std::string& name);
    // Opens one file; on failure the result is not open and `error` says which file and why. The library
    // stays loaded for the rest of the run, so symbols taken from it stay valid.
    static NativeLibrary Open(const std::string& path, std::string* error);
    bool open() const { return handle_ != nullptr; }
    void* Symbol(const char* name) const;
    // Unloads a library none of whose symbols are kept.
    void Close();

  private:
    void* handle_ = nullptr;
};

} // namespace kestrin
