// Meshes and textures reaching the renderer: glTF files and images the engine decoded, hostile files that
// draw nothing, and mesh and image data made in code, with no file at all.
#include "render_fixture.h"
#include "support/asset_folder.h"

#include <filesystem>

namespace kestrin::testing {
namespace {

namespace fs = std::filesystem;

// A content folder of its own (support/asset_folder.h) that the render facility reads.
class Assets : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        root = fs::path(TempPath("assets"));
        ASSERT_TRUE(WriteAssetFolder(root));
        w.engine().render().contentDir = (root / "content").string();
    }
    fs::path root;
};

// The glTF triangle faces glTF's +Z, toward a camera placed on that side; a texture tints what it covers.
TEST_F(Assets, AGltfMeshAndATextureShowOnScreen) {
    std::string err;
    // Camera and light are both turned 180 degrees about Y, so from z = 4 the camera looks back at
    // the origin and the light falls on the side it sees. The white mesh color leaves the
    // texture's red unchanged.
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
            // Sorts pixels into red, other and near-black background. A dim red such as (0.3, 0,
            // 0) fails the first test but sums to 0.3, so it counts as other; the triangle must
            // therefore be brightly lit with no blended edges.
            Vector3 c = p.At(x, y);
            if (c.r > 0.5f && c.g < 0.05f && c.b < 0.05f)
                ++red;
            else if (c.r + c.g + c.b > 0.05f)
                ++other;
        }
    EXPECT_GT(red, 500) << "the triangle shows, red from its texture";
    EXPECT_EQ(other, 0);
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(w.engine().warnings().empty()) << w.engine().warnings().front();
    if (HasFailure() || KeepPictures()) p.Save("gltf");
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
    EXPECT_EQ(renderer->stats().litInstances, 1) << "only the good triangle is drawn";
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
    EXPECT_EQ(renderer->stats().litInstances, 0);
    EXPECT_EQ(count(after, false), 0);
    EXPECT_EQ(w.Warned("Good: MeshRenderer: meshes/wrapping_count.gltf: accessors[0].count: "), 1u);
    if (HasFailure() || KeepPictures()) p.Save("hostile");
}

// The renderer draws what it is given, with no file behind it: a square facing the camera and a 2 x 2 image
// made here, red on the left and blue on the right. Data it cannot draw safely is refused, never read past.
TEST_F(Assets, MeshAndImageDataMadeInCodeDraw) {
    MeshData square;
    const glm::vec3 corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        square.vertices.push_back({corners[i].x, corners[i].y, corners[i].z, 0, 0, -1, uv[i].x, uv[i].y});
    square.indices = {0, 1, 2, 0, 2, 3};
    FitBounds(square);
    ImageData image;
    image.width = 2;
    image.height = 2;
    image.pixels = {255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255};

    MeshData pastTheEnd = square;
    pastTheEnd.indices.back() = 4;
    ImageData shortRows = image, threeChannels = image;
    shortRows.pixels.resize(12);
    threeChannels.channels = 3;
    EXPECT_FALSE(renderer->UploadMesh(pastTheEnd));
    EXPECT_FALSE(renderer->UploadMesh(MeshData{}));
    EXPECT_FALSE(renderer->UploadTexture(shortRows));
    EXPECT_FALSE(renderer->UploadTexture(threeChannels));

    RenderFrame f;
    f.width = kW;
    f.height = kH;
    f.hasCamera = true;
    f.camera.position = Vector3(0, 0, -4);
    f.camera.background = Color{0, 0, 0, 1};
    f.lights.push_back(
        {LightType::Directional, Vector3(0), Vector3(0, 0, 1), Color{1, 1, 1, 1}, 1, 10, 30, false});
    DrawItem& item = f.items.emplace_back();
    item.mesh = renderer->UploadMesh(square);
    item.texture = renderer->UploadTexture(image);
    ASSERT_TRUE(item.mesh);
    ASSERT_TRUE(item.texture);
    renderer->Draw(f);
    Picture p;
    ASSERT_TRUE(renderer->ReadPixels(p.rgba, p.width, p.height));
    EXPECT_EQ(renderer->stats().litInstances, 1);
    int red = 0, blue = 0;
    double redX = 0, blueX = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            Vector3 c = p.At(x, y);
            if (c.r > 0.3f && c.g < 0.05f && c.b < 0.1f) ++red, redX += x;
            if (c.b > 0.3f && c.g < 0.05f && c.r < 0.1f) ++blue, blueX += x;
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 100);
    if (red && blue) {
        EXPECT_LT(redX / red + 10, blueX / blue) << "the image's left column shows on the left";
    }
    if (HasFailure() || KeepPictures()) p.Save("made_in_code");
}
} // namespace
} // namespace kestrin::testing
