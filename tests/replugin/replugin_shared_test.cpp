// The shared library as the game loads it: by path, with the two plain C entry
// points resolved by name and the view kept inside the library between calls.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "replugin_support.h"

namespace kestrin::replugin::testing {
namespace {

using SetFrustumFn = void (*)(float, float, float, float, float, float, float, float, float, float, float,
                              float, float);
using CheckBoundsFn = void (*)(const float*, int, int*, float, int*, int*);

// Test programs land in <build>/bin and libraries in <build>/lib.
std::filesystem::path LibraryPath() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / ".." / "lib" / "libREPlugin.so";
}

class SharedLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::filesystem::path path = LibraryPath();
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << "cannot load " << path << ": " << dlerror();
    }
    void TearDown() override {
        if (handle) dlclose(handle);
    }
    void* handle = nullptr;
};

TEST_F(SharedLibrary, ResolvesBothEntryPointsAndKeepsTheViewBetweenCalls) {
    auto setFrustum = reinterpret_cast<SetFrustumFn>(dlsym(handle, "SetFrustum"));
    auto checkBounds = reinterpret_cast<CheckBoundsFn>(dlsym(handle, "CheckBounds"));
    ASSERT_NE(setFrustum, nullptr) << dlerror();
    ASSERT_NE(checkBounds, nullptr) << dlerror();

    // A big near box and a tiny far one, five of each to cover a block and the remainder.
    std::vector<Box> boxes;
    for (int i = 0; i < 5; ++i) {
        boxes.push_back({0, 0, 10, 3, 3, 3});
        boxes.push_back({0, 0, 400, 0.05f, 0.05f, 0.05f});
    }
    const std::vector<float> bounds = Flatten(boxes);
    std::vector<int> results(10, 0);
    std::vector<int> diff(10, -1);
    int changeCount = 0;

    // This copy of the library has had no view yet: nothing is judged small.
    checkBounds(bounds.data(), 10, results.data(), 16.0f, diff.data(), &changeCount);
    EXPECT_EQ(results, std::vector<int>(10, 1));
    EXPECT_EQ(changeCount, 10);

    setFrustum(16.0f / 9.0f, 60.0f, 0.1f, 1000.0f, 0, 0, 0, 0, 0, 1, 0, 1, 0);
    changeCount = 0;
    checkBounds(bounds.data(), 10, results.data(), 16.0f, diff.data(), &changeCount);
    EXPECT_EQ(results, (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
    ASSERT_EQ(changeCount, 5);
    EXPECT_EQ(std::vector<int>(diff.begin(), diff.begin() + 5), (std::vector<int>{1, 3, 5, 7, 9}));
}

} // namespace
} // namespace kestrin::replugin::testing
