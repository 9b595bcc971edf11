// The test world's failures reach the running GoogleTest test; benchmarks, which have none, print them.
#include "support/world.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kestrin::testing {

void Fail(const std::string& message) {
    if (::testing::UnitTest::GetInstance()->current_test_info())
        ADD_FAILURE() << message;
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

} // namespace kestrin::testing
