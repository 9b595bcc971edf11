#pragma once

namespace kestrin {
// Makes the environment effect components known to the registry.
void RegisterEnvironmentComponents();
} // namespace kestrin
