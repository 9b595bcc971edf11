// Meshes and textures the renderer reads: glTF files with their buffers, images, and names it refuses.
#include "render_fixture.h"

#include <cstring>
#include <filesystem>

#include <sys/stat.h>

namespace kestrin::testing {
namespace {

namespace fs = std::filesystem;

// A content folder of its own: one triangle as glTF with an external buffer, a 2 x 2 image, and a file
// beside the folder that no asset may reach.
class Assets : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        root = fs::path(TempPath("assets"));
        fs::create_directories(root / "content" / "meshes");
        const float pos[9] = {-1, -1, 0, 1, -1, 0, 0, 1, 0};
        const std::uint16_t idx[4] = {0, 1, 2, 0};
        std::ofstream bin(root / "content" / "meshes" / "tri.bin", std::ios::binary);
        bin.write(reinterpret_cast<const char*>(pos), sizeof pos);
        bin.write(reinterpret_cast<const char*>(idx), sizeof idx);
        bin.close();
        std::ofstream(root / "outside.bin") << std::string(44, 'x');
        // The same triangle in one binary file: the JSON chunk, then the buffer as the BIN chunk.
        {
            std::string json = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
              "nodes": [{"mesh": 0}], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
              "buffers": [{"byteLength": 44}],
              "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                              {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
              "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
                            {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
            json.resize((json.size() + 3) / 4 * 4, ' ');
            std::string bytes(reinterpret_cast<const char*>(pos), sizeof pos);
            bytes.append(reinterpret_cast<const char*>(idx), sizeof idx);
            std::string glb;
            auto u32 = [&glb](std::uint32_t v) { glb.append(reinterpret_cast<const char*>(&v), 4); };
            glb += "glTF";
            u32(2);
            u32(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bytes.size()));
            u32(static_cast<std::uint32_t>(json.size()));
            u32(0x4E4F534Au); // JSON
            glb += json;
            u32(static_cast<std::uint32_t>(bytes.size()));
            u32(0x004E4942u); // BIN
            glb += bytes;
            std::ofstream(root / "content" / "meshes" / "tri.glb", std::ios::binary) << glb;
        }
        // tri.bin's triangle, then indices as floats (one far below zero) and as shorts (one past the
        // three vertices).
        {
            const float fidx[3] = {-1e30f, 1, 2};
            const std::uint16_t past[3] = {0, 1, 7};
            std::ofstream odd(root / "content" / "meshes" / "odd.bin", std::ios::binary);
            odd.write(reinterpret_cast<const char*>(pos), sizeof pos);
            odd.write(reinterpret_cast<const char*>(fidx), sizeof fidx);
            odd.write(reinterpret_cast<const char*>(past), sizeof past);
        }
        Gltf("tri.gltf", "tri.bin");
        Gltf("escape.gltf", "../../outside.bin");
        std::ofstream(root / "content" / "meshes" / "broken.gltf") << "{\"asset\": ";
        const std::vector<std::uint8_t> px = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
        ASSERT_TRUE(WritePng((root / "content" / "red.png").string(), px, 2, 2, nullptr));

        std::string err;
        auto ctx = MakeOffscreenGlContext(&err);
        ASSERT_TRUE(ctx) << err;
        auto r = MakeGlRenderer(std::move(ctx), (root / "content").string(), &err);
        ASSERT_TRUE(r) << err;
        own = r.get();
        w.engine().render().SetBackend(std::move(r));
    }
    void Gltf(const std::string& name, const std::string& bufferUri) {
        std::ofstream(root / "content" / "meshes" / name) << R"({"asset": {"version": "2.0"}, "scene": 0,
          "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
          "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
          "buffers": [{"uri": ")" + bufferUri + R"(", "byteLength": 44}],
          "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                          {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
          "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                         "min": [-1, -1, 0], "max": [1, 1, 0]},
                        {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
    }
    fs::path root;
    GlRenderBackend* own = nullptr;
};

TEST_F(Assets, MeshNamesThatCannotBeDrawnAreRefusedWithTheReason) {
    struct Case {
        const char* name;
        bool ok;
        const char* says;
    } cases[] = {
        {"box", true, ""},
        {"capsule", true, ""},
        {"meshes/tri.gltf", true, ""},
        {"meshes/tri.glb", true, ""},
        {"teapot", false, "neither a built-in primitive"},
        {"meshes/tri.bin", false, "neither a built-in primitive"},
        {"meshes/missing.gltf", false, "no such file"},
        {"meshes/broken.gltf", false, "not a readable glTF file"},
        {"meshes/escape.gltf", false, "outside the content folder"},
        {"../outside.gltf", false, "no such file"},
    };
    for (const Case& c : cases) {
        std::string err;
        MeshId id = own->LoadMesh(c.name, &err);
        EXPECT_EQ(static_cast<bool>(id), c.ok) << c.name << ": " << err;
        if (!c.ok) {
            EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
        }
    }
    std::string err;
    EXPECT_FALSE(own->LoadTexture("../outside.bin", &err));
    EXPECT_FALSE(err.empty());
}

// The glTF triangle faces glTF's +Z, toward a camera placed on that side; a texture tints what it covers.
TEST_F(Assets, AGltfMeshAndATextureShowOnScreen) {
    std::string err;
    ASSERT_TRUE(w.LoadText(R"({"objects": [
        {"id": "cam", "name": "Camera", "tag": "MainCamera", "position": [0, 0, 4], "rotation": [0, 180, 0],
         "components": [{"type": "Camera", "clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1]}]},
        {"id": "sun", "name": "Sun", "rotation": [0, 180, 0],
         "components": [{"type": "Light", "lightType": "Directional", "intensity": 1}]},
        {"id": "tri", "name": "Triangle", "position": [0, 0, 0],
         "components": [{"type": "MeshRenderer", "mesh": "meshes/tri.gltf", "color": [1, 1, 1, 1],
                         "texture": "red.png"}]}]})",
                           &err))
        << err;
    Picture p = Shot();
    int red = 0, other = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            Vector3 c = p.At(x, y);
            if (c.r > 0.5f && c.g < 0.05f && c.b < 0.05f)
                ++red;
            else if (c.r + c.g + c.b > 0.05f)
                ++other;
        }
    EXPECT_GT(red, 500) << "the triangle shows, red from its texture";
    EXPECT_EQ(other, 0);
    EXPECT_TRUE(w.engine().warnings().empty()) << w.engine().warnings().front();
    if (HasFailure() || KeepPictures()) p.Save("gltf");
}

// tri.gltf with some of its parts replaced.
struct TriParts {
    std::string buffer = R"({"uri": "tri.bin", "byteLength": 44})";
    std::string views = R"({"buffer": 0, "byteOffset": 0, "byteLength": 36},
                           {"buffer": 0, "byteOffset": 36, "byteLength": 6})";
    std::string position = R"({"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"})";
    std::string indices = R"({"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"})";
    std::string nodes = R"({"mesh": 0})";
    std::string Text() const {
        return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [)" + nodes +
               R"(], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}], "buffers": [)" +
               buffer + R"(], "bufferViews": [)" + views + R"(], "accessors": [)" + position + ", " +
               indices + "]}";
    }
};

template <typename Edit> std::string Tri(Edit edit) {
    TriParts p;
    edit(p);
    return p.Text();
}

// Hostile files, each named by one renderer of a scene beside a good one: each is refused with a warning that
// names the file and the field in it that is wrong, draws nothing, and the scene goes on drawing the good
// one.
TEST_F(Assets, HostileMeshFilesAreRefusedWhereTheyAreWrongAndTheSceneGoesOn) {
    const std::string odd = R"({"uri": "odd.bin", "byteLength": 54})";
    const std::string oddViews = R"({"buffer": 0, "byteOffset": 0, "byteLength": 36},
                                    {"buffer": 0, "byteOffset": 36, "byteLength": 12},
                                    {"buffer": 0, "byteOffset": 48, "byteLength": 6})";
    // Forty levels of nodes, each naming the next twice: 2^40 instances of one triangle.
    std::string fanout;
    for (int i = 0; i < 40; ++i)
        fanout += R"({"children": [)" + std::to_string(i + 1) + ", " + std::to_string(i + 1) + "]}, ";
    fanout += R"({"mesh": 0})";
    struct Case {
        const char* file;
        std::string text;
        const char* says;
    } cases[] = {
        // The bounds check and the allocation both wrapped: a write far past the buffer.
        {"wrapping_count.gltf", Tri([](TriParts& p) {
             p.position = R"({"bufferView": 0, "componentType": 5126, "count": 12297829382473034411,
                              "type": "VEC3"})";
         }),
         "accessors[0].count: "},
        // Four-byte indices: the extent wrapped to nothing and the allocation threw.
        {"huge_index_count.gltf", Tri([](TriParts& p) {
             p.indices = R"({"bufferView": 1, "componentType": 5125, "count": 4611686018427387905,
                             "type": "SCALAR"})";
         }),
         "accessors[1].count: "},
        {"fanout.gltf", Tri([&](TriParts& p) { p.nodes = fanout; }),
         "nodes[39]: more than 10000 node instances"},
        {"float_indices.gltf", Tri([&](TriParts& p) {
             p.buffer = odd;
             p.views = oddViews;
             p.indices = R"({"bufferView": 1, "componentType": 5126, "count": 3, "type": "SCALAR"})";
         }),
         "accessors[1].componentType: "},
        {"index_past_vertices.gltf", Tri([&](TriParts& p) {
             p.buffer = odd;
             p.views = oddViews;
             p.indices = R"({"bufferView": 2, "componentType": 5123, "count": 3, "type": "SCALAR"})";
         }),
         "accessors[1]: index 2 (7"},
        {"view_past_buffer.gltf", Tri([](TriParts& p) {
             p.views = R"({"buffer": 0, "byteOffset": 8, "byteLength": 40},
                          {"buffer": 0, "byteOffset": 36, "byteLength": 6})";
         }),
         "bufferViews[0].byteLength: "},
        {"narrow_stride.gltf", Tri([](TriParts& p) {
             p.views = R"({"buffer": 0, "byteOffset": 0, "byteLength": 36, "byteStride": 4},
                          {"buffer": 0, "byteOffset": 36, "byteLength": 6})";
         }),
         "bufferViews[0].byteStride: "},
        {"past_view.gltf", Tri([](TriParts& p) {
             p.position = R"({"bufferView": 0, "byteOffset": 4, "componentType": 5126, "count": 3,
                              "type": "VEC3"})";
         }),
         "accessors[0].count: "},
        {"short_positions.gltf", Tri([](TriParts& p) {
             p.position = R"({"bufferView": 0, "componentType": 5123, "count": 3, "type": "VEC3"})";
         }),
         "accessors[0].componentType: "},
        {"sparse.gltf", Tri([](TriParts& p) {
             p.position = R"({"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                              "sparse": {"count": 1, "indices": {"bufferView": 1, "componentType": 5123},
                                         "values": {"bufferView": 0}}})";
         }),
         "accessors[0].sparse: "},
        {"scalar_positions.gltf", Tri([](TriParts& p) {
             p.position = R"({"bufferView": 0, "componentType": 5126, "count": 3, "type": "SCALAR"})";
         }),
         "accessors[0].type: "},
    };
    std::string objects = R"({"id": "cam", "name": "Camera", "tag": "MainCamera", "position": [0, 0, 4],
         "rotation": [0, 180, 0],
         "components": [{"type": "Camera", "clearFlags": "SolidColor", "backgroundColor": [0, 0, 0, 1]}]},
        {"id": "sun", "name": "Sun", "rotation": [0, 180, 0],
         "components": [{"type": "Light", "lightType": "Directional", "intensity": 1}]},
        {"id": "good", "name": "Good", "position": [1.2, 0, 0], "scale": [0.5, 0.5, 0.5],
         "components": [{"type": "MeshRenderer", "mesh": "meshes/tri.gltf", "color": [0, 1, 0, 1]}]})";
    int n = 0;
    for (const Case& c : cases) {
        std::ofstream(root / "content" / "meshes" / c.file) << c.text;
        objects += R"(, {"id": "h)" + std::to_string(n++) + R"(", "name": ")" + c.file +
                   R"(", "position": [-1, 0, 0], "components": [{"type": "MeshRenderer", "mesh": "meshes/)" +
                   c.file + R"(", "color": [1, 0, 0, 1]}]})";
    }
    std::string err;
    ASSERT_TRUE(w.LoadText(R"({"objects": [)" + objects + "]}", &err)) << err;
    auto count = [](const Picture& p, bool red) {
        int k = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                Vector3 px = p.At(x, y);
                if (red ? px.r > 0.2f && px.g < 0.05f : px.g > 0.2f && px.r < 0.05f) ++k;
            }
        return k;
    };
    Picture p = Shot(3);
    EXPECT_EQ(own->stats().litInstances, 1) << "only the good triangle is drawn";
    EXPECT_EQ(count(p, true), 0) << "no hostile file draws anything";
    EXPECT_GT(count(p, false), 100) << "the good triangle still shows";
    // Each file is warned about once, at the field that is wrong.
    for (const Case& c : cases) {
        std::string located = std::string(c.file) + ": MeshRenderer: meshes/" + c.file + ": ";
        std::vector<std::string> said;
        for (const auto& m : w.engine().warnings())
            if (m.find(located) != std::string::npos) said.push_back(m);
        ASSERT_EQ(said.size(), 1u) << "no single warning names meshes/" << c.file;
        EXPECT_NE(said[0].find(located + c.says), std::string::npos) << said[0];
    }
    // A renderer's mesh changed while the scene runs (a script's set, the inspector) is read on the next
    // frame the same way.
    Get<MeshRenderer>("good")->mesh = "meshes/wrapping_count.gltf";
    Picture after = Shot(2);
    EXPECT_EQ(own->stats().litInstances, 0);
    EXPECT_EQ(count(after, false), 0);
    EXPECT_EQ(w.Warned("Good: MeshRenderer: meshes/wrapping_count.gltf: accessors[0].count: "), 1u);
    if (HasFailure() || KeepPictures()) p.Save("hostile");
}

// The budgets of content/quality.json reach the renderer: a file over one is refused before it is
// decoded, naming the budget, and loads again once the budget allows it.
TEST_F(Assets, AFileOverABudgetIsRefusedNamingTheBudget) {
    auto budgets = [&](const std::string& json) {
        std::string path = (root / "content" / "quality.json").string();
        std::ofstream(path) << R"({"levels": [{"name": "Only"}], "budgets": )" + json + "}";
        std::string err;
        std::vector<std::string> warnings;
        ASSERT_TRUE(w.engine().render().LoadQuality(path, &err, &warnings)) << err;
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    };
    struct Case {
        const char* budgets;
        const char* file;
        const char* says;
    } cases[] = {
        {R"({"meshVertices": 2})", "meshes/tri.gltf", "meshes/tri.gltf: accessors[0].count: 3 more vertices"},
        {R"({"meshIndices": 2})", "meshes/tri.gltf", "meshes/tri.gltf: accessors[1].count: 3 more indices"},
        {R"({"nodeInstances": 1})", "meshes/two_nodes.gltf", "meshes/two_nodes.gltf: nodes[1]: more than 1"},
        {R"({"sceneDecodedBytes": 100})", "meshes/tri.gltf", "(budgets.sceneDecodedBytes)"},
        {R"({"texturePixels": 3})", "red.png", "red.png: width x height: 2 x 2 = 4 pixels"},
        {R"({"sceneDecodedBytes": 15})", "red.png", "(budgets.sceneDecodedBytes)"},
    };
    std::ofstream(root / "content" / "meshes" / "two_nodes.gltf")
        << Tri([](TriParts& p) { p.nodes = R"({"children": [1]}, {"mesh": 0})"; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budgets);
        budgets(c.budgets);
        std::string err;
        bool image = std::string(c.file).ends_with(".png");
        bool loaded = image ? static_cast<bool>(own->LoadTexture(c.file, &err))
                            : static_cast<bool>(own->LoadMesh(c.file, &err));
        EXPECT_FALSE(loaded);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    budgets("{}");
    std::string err;
    EXPECT_TRUE(own->LoadMesh("meshes/two_nodes.gltf", &err)) << err;
    EXPECT_TRUE(own->LoadTexture("red.png", &err)) << err;
}

// Buffers outside the folder or not plain files, and images too large or cut short, stay refused with the
// file named.
TEST_F(Assets, WhatLiesOutsideOrCannotBeReadStaysRefused) {
    fs::create_symlink(root / "outside.bin", root / "content" / "meshes" / "link.bin");
    ASSERT_EQ(mkfifo((root / "content" / "meshes" / "fifo.bin").c_str(), 0600), 0);
    const struct {
        const char* file;
        std::string uri;
    } buffers[] = {
        {"absolute.gltf", (root / "outside.bin").string()},
        {"link.gltf", "link.bin"},
        {"fifo.gltf", "fifo.bin"},
        {"zero.gltf", "/dev/zero"},
        {"file_uri.gltf", "file://" + (root / "outside.bin").string()},
        {"escaped.gltf", "..%2F..%2Foutside.bin"},
    };
    for (const auto& b : buffers) {
        Gltf(b.file, b.uri);
        std::string err;
        EXPECT_FALSE(own->LoadMesh(std::string("meshes/") + b.file, &err)) << b.file;
        EXPECT_NE(err.find(std::string("meshes/") + b.file + ": "), std::string::npos) << err;
    }
    // Headers of 60000 and 9000 pixels a side with nothing after them, and the start of a good image.
    auto header = [](const char* side) {
        return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string(side, 4) +
               std::string(side, 4) + std::string("\x08\x06\0\0\0\0\0\0\0", 9);
    };
    std::ofstream(root / "content" / "huge.png", std::ios::binary) << header("\0\0\xea\x60");
    std::ofstream(root / "content" / "wide.png", std::ios::binary) << header("\0\0\x23\x28");
    std::ifstream red(root / "content" / "red.png", std::ios::binary);
    std::string start(40, '\0');
    red.read(start.data(), 40);
    std::ofstream(root / "content" / "cut.png", std::ios::binary) << start;
    const struct {
        const char* file;
        const char* says;
    } images[] = {
        {"huge.png", "huge.png: not a readable image"},
        {"wide.png", "wide.png: width x height: 9000 x 9000, more than 8192 pixels a side"},
        {"cut.png", "cut.png: "},
    };
    for (const auto& i : images) {
        std::string err;
        EXPECT_FALSE(own->LoadTexture(i.file, &err)) << i.file;
        EXPECT_NE(err.find(i.says), std::string::npos) << err;
    }
}

// One file is decoded once however it is spelt: every spelling gets the same mesh or texture.
TEST_F(Assets, OneFileUnderManySpellingsIsOneAsset) {
    fs::create_directories(root / "content" / "hostile");
    fs::create_directories(root / "content" / "textures");
    fs::copy_file(root / "content" / "red.png", root / "content" / "hostile" / "x.png");
    fs::create_directory_symlink(root / "content" / "hostile", root / "content" / "linked");
    std::string err;
    TextureId first = own->LoadTexture("hostile/x.png", &err);
    ASSERT_TRUE(first) << err;
    for (const char* name : {"hostile/./x.png", "textures/../hostile/x.png", "./hostile/x.png",
                             "hostile//x.png", "hostile/../hostile/./x.png", "linked/x.png"})
        EXPECT_EQ(own->LoadTexture(name, &err), first) << name << ": " << err;
    EXPECT_NE(own->LoadTexture("red.png", &err), first) << "another file is another texture";
    MeshId mesh = own->LoadMesh("meshes/tri.gltf", &err);
    ASSERT_TRUE(mesh) << err;
    for (const char* name : {"meshes/./tri.gltf", "hostile/../meshes/tri.gltf"})
        EXPECT_EQ(own->LoadMesh(name, &err), mesh) << name << ": " << err;
}

} // namespace
} // namespace kestrin::testing
