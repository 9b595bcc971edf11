// Mesh and image files from the fuzzer, read by the engine's decoders under the default budgets. An
// input that starts as a PNG or JPEG is an image; one that starts "glTF" is a binary mesh file; anything else
// is glTF text, and what follows its first NUL byte is the buffer file "buf.bin" beside it. A refusal is
// fine; a crash, a sanitizer report, a leak or a hang is not.
#include "platform/image_file.h"
#include "platform/mesh_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// One content folder for the whole run, its files rewritten for each input and removed at the end.
const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "kestrin-fuzz-assets-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    static const bool cleaned = (std::atexit([] {
                                     std::error_code ec;
                                     fs::remove_all(folder, ec);
                                 }),
                                 true);
    (void)cleaned;
    return folder;
}

void Write(const std::string& name, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(Folder() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// KESTRIN_FUZZ_SAY=1 prints each input's refusal (or "read"), to see what a reproducer or a seed does.
void Say(bool ok, const std::string& err) {
    static const bool say = std::getenv("KESTRIN_FUZZ_SAY") != nullptr;
    if (say) std::fprintf(stderr, "%s\n", ok ? "read" : err.c_str());
}

bool StartsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kestrin::AssetBudgets budgets;
    std::string err;
    if (StartsWith(data, size, "\x89PNG", 4) || StartsWith(data, size, "\xFF\xD8", 2)) {
        Write("image.png", data, size);
        kestrin::ImageData image;
        Say(kestrin::LoadImage(Folder(), "image.png", budgets, budgets.sceneDecodedBytes, image, &err), err);
        return 0;
    }
    kestrin::MeshData mesh;
    if (StartsWith(data, size, "glTF", 4)) {
        Write("mesh.glb", data, size);
        Say(kestrin::LoadGltf(Folder(), "mesh.glb", budgets, budgets.sceneDecodedBytes, mesh, &err), err);
        return 0;
    }
    const auto* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    std::size_t text = nul ? static_cast<std::size_t>(nul - data) : size;
    Write("mesh.gltf", data, text);
    Write("buf.bin", nul ? nul + 1 : data, nul ? size - text - 1 : 0);
    Say(kestrin::LoadGltf(Folder(), "mesh.gltf", budgets, budgets.sceneDecodedBytes, mesh, &err), err);
    return 0;
}
