#pragma once
// Offscreen pictures of small scenes: a test world with the real renderer on an EGL context, and a few
// ways of looking at the picture as a person would (colours of regions, sizes of shapes, edges).
#include "backends/gl/gl_api.h"
#include "backends/gl/gl_renderer.h"
#include "game.h"
#include "platform/image_file.h"
#include "platform/render.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kestrin::testing {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    Vector3 At(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return Vector3(p[0], p[1], p[2]) / 255.0f;
    }
    float Brightness(int x, int y) const {
        Vector3 c = At(x, y);
        return (c.r + c.g + c.b) / 3;
    }
    // Mean colour of the rectangle [x0, x1) x [y0, y1).
    Vector3 Mean(int x0, int y0, int x1, int y1) const {
        Vector3 sum(0);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += At(x, y);
        return sum / static_cast<float>((x1 - x0) * (y1 - y0));
    }
    // Pixels whose colour differs from c by more than tolerance in some channel.
    int CountUnlike(const Vector3& c, float tolerance) const {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                Vector3 d = glm::abs(At(x, y) - c);
                if (d.r > tolerance || d.g > tolerance || d.b > tolerance) ++n;
            }
        return n;
    }
    // Saves the picture for a person to look at when a check fails.
    void Save(const std::string& name) const {
        WritePng(TempPath(name + ".png"), rgba, width, height, nullptr);
    }
};

// KESTRIN_KEEP_PICTURES=1 saves the pictures of passing checks too, for a person to look at.
inline bool KeepPictures() { return std::getenv("KESTRIN_KEEP_PICTURES") != nullptr; }

inline float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }

inline std::string ReadFixture(const std::string& name) {
    std::ifstream in(FixturesDir() + "/render/" + name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class RenderTest : public ::testing::Test {
  protected:
    static constexpr int kW = 160, kH = 120;

    void SetUp() override { Start(std::nullopt); }

    // The renderer on the context KESTRIN_GL chooses, or on one kind of context only.
    void Start(std::optional<GlApi> only) {
        RegisterGameComponents();
        std::string err;
        auto ctx = only ? MakeOffscreenGlContext(*only, &err) : MakeOffscreenGlContext(&err);
        if (!ctx) GTEST_SKIP() << "no GL context can be made on this machine: " << err;
        // A context that cannot run the renderer is a fault, not a reason to skip.
        auto r = MakeGlRenderer(std::move(ctx), &err);
        ASSERT_TRUE(r) << err;
        renderer = r.get();
        w.engine().render().SetBackend(std::move(r));
        w.engine().render().screenWidth = kW;
        w.engine().render().screenHeight = kH;
        // Checks that count pixels up to a shape's edge see hard edges; the smoothing's own tests pick their
        // quality level, which brings its smoothing with it.
        w.engine().render().quality.antiAliasing = AntiAliasing::None;
    }

    void Load(const std::string& fixture) {
        std::string err;
        ASSERT_TRUE(w.LoadText(ReadFixture(fixture), &err)) << err;
    }
    template <typename T> T* Get(const std::string& id) {
        GameObject* g = w.Find(id);
        return g ? g->GetComponent<T>() : nullptr;
    }
    Picture Shot(int frames = 1) {
        w.Step(frames);
        Picture p;
        EXPECT_TRUE(w.engine().render().backend().ReadPixels(p.rgba, p.width, p.height));
        return p;
    }

    World w;
    GlRenderBackend* renderer = nullptr;
};

} // namespace kestrin::testing
