// Meshes and images as the engine reads them for a renderer: glTF files with their buffers, images, names it
// refuses, the budgets, and one file known as one asset however it is spelt.
#include "platform/render.h"
#include "support/asset_folder.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace kestrin::testing {
namespace {

namespace fs = std::filesystem;

// Keeps whatever it is given, as a renderer would upload it.
class TakeEverything final : public RenderBackend {
  public:
    std::string DeviceName() const override { return "takes everything"; }
    MeshId UploadMesh(const MeshData& mesh) override {
        meshes.push_back(mesh);
        return MeshId{static_cast<std::uint32_t>(meshes.size())};
    }
    TextureId UploadTexture(const ImageData& image) override {
        images.push_back(image);
        return TextureId{static_cast<std::uint32_t>(images.size())};
    }
    void Draw(const RenderFrame&) override {}
    bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }
    std::vector<MeshData> meshes;
    std::vector<ImageData> images;
};

WorldOptions Plain() {
    WorldOptions o;
    o.backends = false;
    return o;
}

// A content folder of its own (support/asset_folder.h), read for a renderer that keeps what it is given.
class RenderAssetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::path(TempPath("render_assets")) /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        ASSERT_TRUE(WriteAssetFolder(root));
        render().contentDir = (root / "content").string();
        Install();
    }
    void TearDown() override { fs::remove_all(root); }
    RenderState& render() { return w.engine().render(); }
    void Install() {
        auto b = std::make_unique<TakeEverything>();
        taken = b.get();
        render().SetBackend(std::move(b));
    }
    void Budgets(const std::string& json) {
        std::string path = (root / "content" / "quality.json").string();
        std::ofstream(path) << R"({"levels": [{"name": "Only"}], "budgets": )" + json + "}";
        std::string err;
        std::vector<std::string> warnings;
        ASSERT_TRUE(render().LoadQuality(path, &err, &warnings)) << err;
        EXPECT_TRUE(warnings.empty()) << warnings.front();
    }
    World w{Plain()};
    fs::path root;
    TakeEverything* taken = nullptr;
};

TEST_F(RenderAssetsTest, MeshNamesThatCannotBeDrawnAreRefusedWithTheReason) {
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
        MeshId id = render().LoadMesh(c.name, &err);
        EXPECT_EQ(static_cast<bool>(id), c.ok) << c.name << ": " << err;
        if (!c.ok) {
            EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
        }
    }
    std::string err;
    EXPECT_FALSE(render().LoadTexture("../outside.bin", &err));
    EXPECT_FALSE(err.empty());
}

// The renderer is handed the triangle mirrored into the left-handed world, with the normals of its face
// (the file has none) and the sphere round it; the text file and its binary twin give the same mesh.
TEST_F(RenderAssetsTest, AGltfTriangleReachesTheRendererInTheLeftHandedWorld) {
    std::string err;
    ASSERT_TRUE(render().LoadMesh("meshes/tri.gltf", &err)) << err;
    ASSERT_TRUE(render().LoadMesh("meshes/tri.glb", &err)) << err;
    ASSERT_TRUE(render().LoadMesh("box", &err)) << err;
    ASSERT_EQ(taken->meshes.size(), 3u);
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(m ? "tri.glb" : "tri.gltf");
        const MeshData& tri = taken->meshes[static_cast<std::size_t>(m)];
        ASSERT_EQ(tri.vertices.size(), 3u);
        EXPECT_EQ(tri.indices, (std::vector<std::uint32_t>{0, 1, 2}));
        for (std::size_t i = 0; i < 3; ++i) {
            const MeshVertex& v = tri.vertices[i];
            EXPECT_FLOAT_EQ(v.px, -kTriPositions[i * 3]);
            EXPECT_FLOAT_EQ(v.py, kTriPositions[i * 3 + 1]);
            EXPECT_FLOAT_EQ(v.pz, kTriPositions[i * 3 + 2]);
            EXPECT_NEAR(v.nz, 1, 1e-6) << "vertex " << i << " faces the side it is seen from";
        }
        EXPECT_NEAR(glm::length(tri.centre), 0, 1e-6);
        EXPECT_NEAR(tri.radius, std::sqrt(2.0f), 1e-5);
    }
    const MeshData& box = taken->meshes[2];
    EXPECT_EQ(box.vertices.size(), 24u);
    EXPECT_EQ(box.indices.size(), 36u);
    EXPECT_NEAR(box.radius, std::sqrt(0.75f), 1e-5);
    EXPECT_EQ(render().assets().decodedBytes(), 2 * (3 * sizeof(MeshVertex) + 3 * 4))
        << "primitives cost nothing";
}

// The budgets of content/quality.json reach the decoders: a file over one is refused before it is decoded,
// naming the budget, and loads again once the budget allows it.
TEST_F(RenderAssetsTest, AFileOverABudgetIsRefusedNamingTheBudget) {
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
        Budgets(c.budgets);
        std::string err;
        bool image = std::string(c.file).ends_with(".png");
        bool loaded = image ? static_cast<bool>(render().LoadTexture(c.file, &err))
                            : static_cast<bool>(render().LoadMesh(c.file, &err));
        EXPECT_FALSE(loaded);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    EXPECT_TRUE(taken->meshes.empty() && taken->images.empty()) << "nothing refused reaches the renderer";
    Budgets("{}");
    std::string err;
    EXPECT_TRUE(render().LoadMesh("meshes/two_nodes.gltf", &err)) << err;
    EXPECT_TRUE(render().LoadTexture("red.png", &err)) << err;
}

// Every file a renderer holds counts against the decoded bytes together; a new renderer holds none of them,
// so its files count afresh.
TEST_F(RenderAssetsTest, TheFilesOfOneRendererShareTheDecodedBytes) {
    const std::uint64_t tri = 3 * sizeof(MeshVertex) + 3 * 4, red = 2 * 2 * 4;
    Budgets(R"({"sceneDecodedBytes": )" + std::to_string(tri + red - 1) + "}");
    std::string err;
    MeshId first = render().LoadMesh("meshes/tri.gltf", &err);
    ASSERT_TRUE(first) << err;
    EXPECT_FALSE(render().LoadTexture("red.png", &err));
    EXPECT_NE(
        err.find("red.png: width x height: 2 x 2: decoding it would take the renderer's meshes and images "
                 "past " +
                 std::to_string(tri + red - 1) + " bytes (budgets.sceneDecodedBytes)"),
        std::string::npos)
        << err;
    EXPECT_EQ(render().LoadMesh("meshes/./tri.gltf", &err), first) << "a file it holds costs nothing more";
    EXPECT_EQ(render().assets().decodedBytes(), tri);
    Install();
    EXPECT_EQ(render().assets().decodedBytes(), 0u);
    EXPECT_TRUE(render().LoadTexture("red.png", &err)) << err;
    EXPECT_EQ(taken->images.size(), 1u);
}

// Buffers outside the folder or not plain files, and images too large or cut short, stay refused with the
// file named.
TEST_F(RenderAssetsTest, WhatLiesOutsideOrCannotBeReadStaysRefused) {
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
        WriteTriGltf(root, b.file, b.uri);
        std::string err;
        EXPECT_FALSE(render().LoadMesh(std::string("meshes/") + b.file, &err)) << b.file;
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
        EXPECT_FALSE(render().LoadTexture(i.file, &err)) << i.file;
        EXPECT_NE(err.find(i.says), std::string::npos) << err;
    }
    EXPECT_TRUE(taken->meshes.empty() && taken->images.empty());
}

// One file is decoded once however it is spelt: every spelling gets the same mesh or texture.
TEST_F(RenderAssetsTest, OneFileUnderManySpellingsIsOneAsset) {
    fs::create_directories(root / "content" / "hostile");
    fs::create_directories(root / "content" / "textures");
    fs::copy_file(root / "content" / "red.png", root / "content" / "hostile" / "x.png");
    fs::create_directory_symlink(root / "content" / "hostile", root / "content" / "linked");
    std::string err;
    TextureId first = render().LoadTexture("hostile/x.png", &err);
    ASSERT_TRUE(first) << err;
    for (const char* name : {"hostile/./x.png", "textures/../hostile/x.png", "./hostile/x.png",
                             "hostile//x.png", "hostile/../hostile/./x.png", "linked/x.png"})
        EXPECT_EQ(render().LoadTexture(name, &err), first) << name << ": " << err;
    EXPECT_NE(render().LoadTexture("red.png", &err), first) << "another file is another texture";
    MeshId mesh = render().LoadMesh("meshes/tri.gltf", &err);
    ASSERT_TRUE(mesh) << err;
    for (const char* name : {"meshes/./tri.gltf", "hostile/../meshes/tri.gltf"})
        EXPECT_EQ(render().LoadMesh(name, &err), mesh) << name << ": " << err;
    EXPECT_EQ(taken->images.size(), 2u) << "each image decoded once";
    EXPECT_EQ(taken->meshes.size(), 1u);
}

// A renderer that draws nothing (headless runs) has nothing read for it: no file is looked for, so a missing
// or damaged one says nothing either.
TEST_F(RenderAssetsTest, ARendererThatDrawsNothingHasNothingRead) {
    render().SetBackend(std::make_unique<NullRenderBackend>());
    for (const char* name : {"meshes/tri.gltf", "meshes/broken.gltf", "meshes/missing.gltf", "box"}) {
        std::string err;
        EXPECT_FALSE(render().LoadMesh(name, &err)) << name;
        EXPECT_EQ(err, "") << name;
    }
    std::string err;
    EXPECT_FALSE(render().LoadTexture("missing.png", &err));
    EXPECT_EQ(err, "");
    EXPECT_EQ(render().assets().reads(), 0u);
}

} // namespace
} // namespace kestrin::testing
