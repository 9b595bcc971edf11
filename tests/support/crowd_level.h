#pragma once
// Generated crowd levels for the benchmarks: civilians walking a path network and pursuing enemies hunting
// them on one floor with a few pillars, as the characters of the shipped levels are built. The committed
// scene content/scenes/Crowd.json is CrowdLevel(60), written by the make_crowd_scene tool.
#include <string>

namespace kestrin::testing {

// The enemies of a crowd of n characters: a fifth of them, at least one and at most 12; the rest are
// civilians. The floor grows with the crowd, so that it stays as dense.
int CrowdEnemies(int characters);
std::string CrowdLevel(int characters);

} // namespace kestrin::testing
