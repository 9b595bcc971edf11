// The test world's failures in a fuzzing run: printed only, since a refused level is what a harness expects.
#include "support/world.h"

#include <cstdio>

namespace kestrin::testing {

void Fail(const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }

} // namespace kestrin::testing
