#pragma once
#include "mesh.h"

#include <string>

namespace facility_gen {

// The mesh of a named prop ("shelf", "crate", ...), as written to meshes/<name>.gltf.
Mesh PropMesh(const std::string& name);

} // namespace facility_gen
