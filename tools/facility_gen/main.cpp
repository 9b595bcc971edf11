// Writes the facility's meshes, textures and level fragments under a content folder:
//   facility_gen OUTPUT_DIR
// The output depends on nothing but this program, so two runs give the same bytes.
#include "content.h"
#include "textures.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: facility_gen OUTPUT_DIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path root = argv[1];
    try {
        std::vector<facility_gen::OutFile> files;
        for (auto& t : facility_gen::Textures())
            files.push_back({t.path, t.bytes});
        for (auto* part : {&facility_gen::PropMeshes, &facility_gen::FacilityLevel, &facility_gen::Figures,
                           &facility_gen::MenuBackdrop, &facility_gen::UiSprites})
            for (auto& f : (*part)())
                files.push_back(std::move(f));
        for (auto& f : files) {
            fs::path p = root / f.path;
            fs::create_directories(p.parent_path());
            std::ofstream out(p, std::ios::binary | std::ios::trunc);
            out.write(f.bytes.data(), std::streamsize(f.bytes.size()));
            if (!out) {
                std::fprintf(stderr, "facility_gen: cannot write %s\n", p.string().c_str());
                return 1;
            }
        }
        std::printf("facility_gen: %zu files under %s\n", files.size(), root.string().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "facility_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
