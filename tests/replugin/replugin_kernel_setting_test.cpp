// KESTRIN_REPLUGIN_KERNEL forces a kernel where the machine can run it; anything else leaves the choice to
// the machine.
#include "replugin_internal.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

RePath Automatic() {
    ::unsetenv("KESTRIN_REPLUGIN_KERNEL");
    ReForgetSelectedPath();
    return ReSelectedPath();
}

TEST(ReKernelSetting, ForcesAnAvailableKernelAndIgnoresTheRest) {
    const RePath machine = Automatic();
    struct Case {
        const char* value;
        RePath wanted;
    };
    const Case cases[] = {
        {"scalar", RE_PATH_SCALAR}, {"sse2", RE_PATH_BLOCK4}, {"neon", RE_PATH_BLOCK4},
        {"avx2", RE_PATH_AVX2},     {"AVX2", machine},        {"", machine},
        {"fastest", machine},
    };
    for (const Case& c : cases) {
        ::setenv("KESTRIN_REPLUGIN_KERNEL", c.value, 1);
        ReForgetSelectedPath();
        const RePath expect = RePathAvailable(c.wanted) ? c.wanted : machine;
        EXPECT_EQ(ReSelectedPath(), expect) << c.value;
    }
    EXPECT_EQ(Automatic(), machine);
}

} // namespace
