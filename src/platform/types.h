#pragma once
// Plain types shared by the engine and its backends: GLM only, no engine classes.
#include "platform/math.h"

#include <compare>
#include <cstdint>
#include <functional>

namespace kestrin {

// A backend's handle for one of its things; 0 means none. The tag keeps a collider id from being passed where
// an agent id is expected.
template <typename Tag> struct Id {
    std::uint32_t value = 0;
    constexpr Id() = default;
    constexpr explicit Id(std::uint32_t v) : value(v) {}
    constexpr explicit operator bool() const { return value != 0; }
    constexpr auto operator<=>(const Id&) const = default;
};

} // namespace kestrin

template <typename Tag> struct std::hash<kestrin::Id<Tag>> {
    std::size_t operator()(kestrin::Id<Tag> id) const noexcept {
        return std::hash<std::uint32_t>{}(id.value);
    }
};
