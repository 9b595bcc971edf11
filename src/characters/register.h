#pragma once

namespace kestrin {
// Makes this subsystem's component classes known to the registry.
void RegisterCharactersComponents();
} // namespace kestrin
