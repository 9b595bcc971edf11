// Meshes and textures the renderer reads: glTF files with their buffers, images, and names it refuses.
#include "render_fixture.h"

#include <cstring>
#include <filesystem>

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
        {"teapot", false, "neither a built-in primitive"},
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

// Hostile files, each named by one renderer of a scene beside a good one: each is refused with a warning that
// names the file and what in it is wrong, draws nothing, and the scene goes on drawing the good one.
TEST_F(Assets, HostileMeshFilesAreRefusedWhereTheyAreWrongAndTheSceneGoesOn) {
    // tri.gltf with one accessor's or node's figures changed.
    auto tri = [](const std::string& positionCount) {
        return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
          "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
          "buffers": [{"uri": "tri.bin", "byteLength": 44}],
          "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                          {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
          "accessors": [{"bufferView": 0, "componentType": 5126, "count": )" +
               positionCount + R"(, "type": "VEC3"},
                        {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}]})";
    };
    struct Case {
        const char* file;
        std::string text;
        const char* says;
    } cases[] = {
        // The bounds check and the allocation both wrapped: a write far past the buffer.
        {"wrapping_count.gltf", tri("12297829382473034411"), "POSITION"},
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
    Picture p = Shot(3);
    EXPECT_EQ(own->stats().litInstances, 1) << "only the good triangle is drawn";
    int red = 0, green = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            Vector3 px = p.At(x, y);
            if (px.r > 0.2f && px.g < 0.05f) ++red;
            if (px.g > 0.2f && px.r < 0.05f) ++green;
        }
    EXPECT_EQ(red, 0) << "no hostile file draws anything";
    EXPECT_GT(green, 100) << "the good triangle still shows";
    const auto& warnings = w.engine().warnings();
    for (const Case& c : cases) {
        std::string located = std::string("meshes/") + c.file + ": ";
        bool found = false;
        for (const auto& m : warnings)
            if (m.find(located) != std::string::npos && m.find(c.says) != std::string::npos) found = true;
        EXPECT_TRUE(found) << "no warning names " << located << " and " << c.says;
    }
    if (HasFailure() || KeepPictures()) p.Save("hostile");
}

} // namespace
} // namespace kestrin::testing
