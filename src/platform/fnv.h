#pragma once
// The 64-bit FNV-1a hash: what the navigation cache names its files by and checks its data with, on both
// sides of the backend, so the two must agree.
#include <cstddef>
#include <cstdint>

namespace kestrin {

inline std::uint64_t Fnv(const void* p, std::size_t n, std::uint64_t h = 1469598103934665603ull) {
    auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= b[i];
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace kestrin
