#pragma once
// Everything the generator writes, as files under the content folder, in a fixed order.
#include <string>
#include <vector>

namespace facility_gen {

struct OutFile {
    std::string path; // relative to content/
    std::string bytes;
};

std::vector<OutFile> PropMeshes();    // meshes/*.gltf
std::vector<OutFile> FacilityLevel(); // meshes/facility/*.gltf and scenes/facility/level.json
std::vector<OutFile> Figures();       // scenes/facility/figures.json
std::vector<OutFile> MenuBackdrop();  // meshes/menu/*.gltf and scenes/menu/backdrop.json
std::vector<OutFile> UiSprites();     // ui/*.png

} // namespace facility_gen
