#pragma once
#include <string>
#include <vector>

namespace facility_gen {

struct TextureFile {
    std::string path; // under content/
    std::string bytes;
};

// Every surface texture of the facility, in a fixed order.
std::vector<TextureFile> Textures();

} // namespace facility_gen
