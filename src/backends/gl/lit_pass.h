#pragma once
// The lit scene: the frame's lights (directional ones first, then the nearest to the camera, as many as the
// shader holds), of which each draw loops over the few that reach it, the main light's shadow, fog, a draw
// per texture and winding of each still items' cell, and one instanced draw per run of the other items
// sharing a mesh, a texture and a winding.
#include "backends/gl/gl_program.h"
#include "backends/gl/gl_renderer.h"
#include "backends/gl/gl_scene.h"
#include "backends/gl/gl_shaders.h"
#include "backends/gl/instance_arrays.h"
#include "backends/gl/light_choice.h"
#include "backends/gl/shadow_pass.h"
#include "backends/gl/static_batches.h"

#include <array>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace kestrin {

// The shadow the lit pass samples.
struct ShadowInput {
    int light = -1; // the light slot whose map was drawn this frame, -1 for none
    glm::mat4 matrix{0};
    ShadowPass& map;
};

class LitPass {
  public:
    bool Init(const std::string& header, std::string* error);
    // Chooses the frame's lights; the main light (the one that may cast the shadow) is mainLight().
    void PickLights(const RenderFrame& f, const Vector3& camPos);
    int mainLight() const { return mainLight_; }
    // The light slot of the frame's light i, -1 when it was not picked.
    int SlotOf(int i) const;
    // Draws the items in view into the bound framebuffer; linearOut keeps the light linear for the
    // post-processing, which then maps it to the screen.
    void Draw(const RenderFrame& f, const SceneView& v, const ShadowInput& shadow, bool linearOut,
              const GpuAssets& assets, const gl::StaticBatches& statics, GlFrameStats& stats);
    void Shutdown();

    // The shadow filters a frame can take, by their compared taps.
    static constexpr std::array<int, 3> kFilterTaps{1, 4, 9};

  private:
    void UseVariant(std::size_t k);
    void UploadLights(const RenderFrame& f);
    void DrawItems(const RenderFrame& f, const glm::mat4& viewProj, const GpuAssets& assets,
                   const gl::StaticBatches& statics, GlFrameStats& stats);
    // One lit item as its instance attributes read it.
    struct Instance {
        glm::mat4 model;
        glm::mat3 normal;
        glm::vec4 color;
        glm::vec4 emission; // rgb times the emission factor; a: 1 when it receives shadows
    };
    // A lit item in view: its draw's state (mesh, texture, mirrored) packed so runs sort together.
    struct Entry {
        std::uint64_t key;
        std::tuple<int, int, int> cell; // runs split by cell, so that a run's bounds choose its lights
        std::uint32_t item;
    };
    struct Batch {
        std::uint64_t key;
        std::uint32_t firstItem, start, count;
        glm::vec3 lo, hi; // the box round its instances' spheres, for the lights that reach it
    };
    std::array<gl::Program, kFilterTaps.size()> variants_;
    gl::Program program_; // the variant in use (one of variants_, which own the programs)
    std::size_t variant_ = 0;
    GLint viewProj_, shadowMatrix_, shadowNormalOffset_, texture_, ambient_, cameraPos_, lightList_,
        tableBase_, table_, lightPos_, lightDir_, lightColor_, shadowLight_, shadowMap_, shadowTexel_,
        fogMode_, fogColor_, fogParams_, exposure_, toneMap_;
    static constexpr std::size_t kAttributeCount = 9;
    static const gl::InstanceAttribute kAttributes[kAttributeCount];
    gl::InstanceArrays arrays_{kAttributes, kAttributeCount, sizeof(Instance)};
    // The items in view and their draws, kept between frames so a steady frame allocates nothing.
    std::vector<Entry> entries_;
    std::vector<Instance> instances_;
    std::vector<Batch> batches_;
    struct CellDraw {
        std::uint32_t cell, range;
    };
    std::vector<CellDraw> cellDraws_;
    int lightIndex_[gl::kMaxLights] = {};
    LightItem slotLights_[gl::kMaxLights]; // the picked lights by slot
    int lights_ = 0;
    int mainLight_ = -1;
};

} // namespace kestrin
