// Writes the generated Crowd scene: make_crowd_scene [FILE] [CHARACTERS] (defaults: the content folder's
// scenes/Crowd.json, 60 characters).
#include "support/crowd_level.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : std::string(KESTRIN_CONTENT_DIR) + "/scenes/Crowd.json";
    int characters = argc > 2 ? std::atoi(argv[2]) : 60;
    // atoi gives 0 for text that is no number, so a mistyped count is turned away here as well.
    // Two is the smallest crowd with both kinds: one enemy and one civilian.
    if (characters < 2) {
        std::fprintf(stderr, "make_crowd_scene: CHARACTERS must be at least 2\n");
        return 2;
    }
    std::ofstream out(path, std::ios::binary);
    out << kestrin::testing::CrowdLevel(characters);
    // A file that could not be opened fails this check too, as writing to it does nothing.
    if (!out) {
        std::fprintf(stderr, "make_crowd_scene: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%s: %d characters\n", path.c_str(), characters);
    return 0;
}
