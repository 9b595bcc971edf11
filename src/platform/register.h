#pragma once

namespace kestrin {
// Makes the engine's own component classes known to the registry (level files name them).
void RegisterEngineComponents();
} // namespace kestrin
