#pragma once
// Counts heap allocations of the whole test program (global operator new is replaced where this is linked).
#include <cstddef>

namespace kestrin::testing {
std::size_t AllocationCount();
// Allocations made while f runs.
template <typename F> std::size_t CountAllocations(F&& f) {
    std::size_t before = AllocationCount();
    f();
    return AllocationCount() - before;
}
} // namespace kestrin::testing
