#pragma once
// The game's backends as one table (platform/backend_table.h): SDL2 for the window, OpenGL ES 3 for the
// picture, OpenAL Soft for the sound on the device or through the loopback mix, Dear ImGui for the inspector;
// the rows of backends left out of the build are not there.
#include "platform/backend_table.h"

namespace kestrin {

const BackendTable& DefaultBackendTable();

} // namespace kestrin
