#pragma once
// Rendering state (plain state now): fog, cameras, lights, mesh renderers with their own material copies,
// quality settings, screen size, graphics interface name; and particle systems. The frame-rate target is the
// application's (Application::targetFrameRate).
#include "platform/engine_system.h"
#include "platform/nav_backend.h"
#include "platform/object.h"
#include "platform/render_assets.h"
#include "platform/render_backend.h"
#include "platform/render_list.h"
#include "platform/render_scale.h"

#include <functional>
#include <memory>

#include <string>
#include <unordered_map>
#include <vector>

namespace kestrin {

KESTRIN_ENUM(FogMode, Linear, Exponential, ExponentialSquared)
enum class ShadowResolution { Low, Medium, High, VeryHigh };
KESTRIN_ENUM(ShadowResolution, Low, Medium, High, VeryHigh)
enum class ShadowQuality { Disable, HardOnly, All };
KESTRIN_ENUM(ShadowQuality, Disable, HardOnly, All)
KESTRIN_ENUM(AntiAliasing, None, Edge, Msaa4)
KESTRIN_ENUM(ShadowCastingMode, Off, On, TwoSided, ShadowsOnly)
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
KESTRIN_ENUM(CameraClearFlags, Skybox, SolidColor, Depth, Nothing)
KESTRIN_ENUM(LightType, Directional, Point, Spot, Area)

struct RenderSettingsState {
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    FogMode fogMode = FogMode::Linear;
    float fogDensity = 0.01f;
    float fogStartDistance = 0;
    float fogEndDistance = 300;
    Color ambientLight{0.2f, 0.2f, 0.2f, 1};
};

// One quality level's shadow settings, imposed when the level is chosen.
struct QualityLevel {
    std::string name;
    ShadowResolution shadowResolution = ShadowResolution::High;
    ShadowQuality shadows = ShadowQuality::All;
    float shadowDistance = 50;
    AntiAliasing antiAliasing = AntiAliasing::None;
    int anisotropy = 1; // textures' anisotropic filtering, 1 for none
    int shadowTaps = 9; // the soft shadow filter's compared taps: 1, 4 or 9
    // The 3D picture's share of the screen's width and height (0.5 to 1); the interface is always whole.
    float renderScale = 1;
    // The scale follows the frames' cost in windowed runs, from renderScale within 0.5 to 1, to hold the
    // frame-rate target.
    bool dynamicResolution = false;
};

struct QualityState {
    std::vector<std::string> names{"Low", "Medium", "High"};
    int level = 2;
    ShadowResolution shadowResolution = ShadowResolution::High;
    ShadowQuality shadows = ShadowQuality::All;
    float shadowDistance = 50;
    AntiAliasing antiAliasing = AntiAliasing::Msaa4;
    int anisotropy = 8;
    int shadowTaps = 9; // taps of a soft shadow; hard-only shadows take one
    float renderScale = 1;
    bool dynamicResolution = true;
    // The levels' own settings (content/quality.json), and the shadow-map size of each resolution.
    std::vector<QualityLevel> levels{
        {"Low", ShadowResolution::Low, ShadowQuality::HardOnly, 20, AntiAliasing::None, 1, 1, 0.5f, true},
        {"Medium", ShadowResolution::Medium, ShadowQuality::All, 35, AntiAliasing::Edge, 4, 4, 0.75f, true},
        {"High", ShadowResolution::High, ShadowQuality::All, 50, AntiAliasing::Msaa4, 8, 9, 1, true}};
    int mapSizes[4] = {512, 1024, 2048, 4096};
};

// The debug lines' colours, one for each kind of thing they show.
namespace DebugLineColor {
inline constexpr Color kCollider{1, 0.6f, 0.1f, 1};
inline constexpr Color kTrigger{0.2f, 1, 0.3f, 1};
inline constexpr Color kNavEdge{0.25f, 0.45f, 1, 1}; // between two polygons of the navigation mesh
inline constexpr Color kNavBorder{0.1f, 0.9f, 1, 1}; // where the navigation mesh ends
inline constexpr Color kNavPath{1, 0.2f, 0.9f, 1};   // an agent's path, with a cross where it ends
} // namespace DebugLineColor
// Drawn over the interface each frame it has something to show (the developers' inspector).
class FrameOverlay {
  public:
    virtual ~FrameOverlay() = default;
    // Fills `out` for a screen of width x height pixels (cleared first by the caller); called once per
    // drawn frame, after the frame's steps, so what it changes reaches the next frame.
    virtual void Build(int width, int height, OverlayList& out) = 0;
    // While true the pointer is the overlay's: the game's cursor lock is let go.
    virtual bool wantsPointer() const { return false; }
};

class RenderState {
  public:
    // The engine's objects are what a frame draws; its log hears what failed to load.
    explicit RenderState(Engine& engine);
    ~RenderState();
    void SetBackend(std::unique_ptr<RenderBackend> backend);
    RenderBackend& backend() { return *backend_; }
    // Changes with every SetBackend, so ids loaded from an earlier backend are known to be stale.
    std::uint64_t backendSerial() const { return backendSerial_; }
    // A mesh or a texture for the backend, decoded and known by its resolved path (render_assets.h); 0 with a
    // message naming the file when it cannot be read.
    MeshId LoadMesh(const std::string& nameOrPath, std::string* error) {
        return assets_.LoadMesh(nameOrPath, error);
    }
    TextureId LoadTexture(const std::string& path, std::string* error) {
        return assets_.LoadTexture(path, error);
    }
    const RenderAssets& assets() const { return assets_; }
    // Gathers the frame's state and hands it to the backend (nothing is drawn by the null backend).
    void DrawFrame();
    const RenderFrame& lastFrame() const { return frame_; }
    // The overlay drawn after the interface; the state keeps it until it is replaced.
    void SetOverlay(std::unique_ptr<FrameOverlay> overlay) { overlay_ = std::move(overlay); }
    FrameOverlay* overlay() const { return overlay_.get(); }

    RenderSettingsState settings;
    QualityState quality;
    int screenWidth = 1920;
    int screenHeight = 1080;
    std::string graphicsDeviceName = "Null";
    // Changing the quality level resets the level's shadow settings, as a real quality switch does.
    void SetQualityLevel(int level);
    // One drawn frame's time (submission and present, in ms) against the frame-rate target's: while the
    // quality level's scale is dynamic, the next frames' scale follows it. Runs on a fixed frame time
    // feed nothing, so their pictures repeat.
    void FeedFrameTime(double frameMs, int targetFrameRate);
    // The scale the next frame's 3D picture is drawn at.
    float renderScale() const;
    // Reads the quality levels; a missing file keeps the built-in ones. False with a message naming the
    // file and the place when it is malformed (the built-in levels then stay). Its asset budgets are read
    // on their own: a damaged one is a warning and keeps its default.
    bool LoadQuality(const std::string& path, std::string* error,
                     std::vector<std::string>* warnings = nullptr);
    // What mesh and image files may decode to.
    AssetBudgets assetBudgets;
    // Where meshes and textures are read from.
    std::string contentDir;
    // A pose the picture is seen from instead of the main camera's (the free camera), the camera itself left
    // as it is; the main camera's lens and background still apply.
    bool viewOverride = false;
    Vector3 viewPosition{0};
    Quaternion viewRotation{1, 0, 0, 0};
    // Colliders (orange) and trigger volumes (green) as their world boxes over the picture; the navigation
    // mesh's polygon edges (blue, its borders cyan) and each agent's path to its goal (magenta). Nothing of
    // them is gathered while off.
    bool debugLines = false;
    // The frame's figures in the top-right corner over the interface: the last frame's time in the game's
    // step, the renderer's submission and the present, then what the renderer counted drawing it.
    bool showStats = false;
    struct FrameTimes {
        double gameMs = 0, submitMs = 0, presentMs = 0;
    };
    FrameTimes lastTimes; // set by the engine after each frame
    // The figures as the corner shows them (built each frame while showStats is on).
    const std::string& statsText() const { return statsText_; }

    // What other facilities draw into the frame, handed over by whoever builds them: the debug lines they
    // know (while debugLines is on), and the interface over the picture with the stats text in its corner.
    using DebugLineSource = std::function<void(std::vector<LineItem>& lines)>;
    using InterfaceDraw = std::function<void(const std::string& statsText, int width, int height,
                                             std::vector<UiQuad>& quads, UiAtlas& atlas)>;
    void SetDebugLineSource(DebugLineSource source) { debugLines_ = std::move(source); }
    void SetInterfaceDraw(InterfaceDraw draw) { interfaceDraw_ = std::move(draw); }
    // The renderers, lights, particle systems and post effects a frame gathers (they join it themselves).
    RenderList& list() { return list_; }

  private:
    std::string statsText_;
    void GatherItems();
    Engine& engine_;
    std::unique_ptr<RenderBackend> backend_;
    DebugLineSource debugLines_;
    InterfaceDraw interfaceDraw_;
    std::unique_ptr<FrameOverlay> overlay_; // ends before the backend whose context it may use
    RenderFrame frame_;
    std::uint64_t backendSerial_ = 1;
    // The dynamic scale, started from the level's own when the level changes or the first time is fed.
    RenderScaleController dynamicScale_;
    int dynamicLevel_ = -1; // the quality level dynamicScale_ was started for; -1: not fed yet
    // What backend_ holds decoded; forgotten when the backend is replaced.
    RenderAssets assets_{contentDir, assetBudgets};
    // Resolves a renderer's mesh and texture for the current backend, and its mesh's sphere.
    void LoadAssetsOf(MeshRenderer& r);
    // Ends before the assets and the backend, and lets go of its members first.
    RenderList list_;
    CullVolume volume_;
    friend class MeshRenderer;
};

namespace RenderSettings {
RenderSettingsState& Get();
}

class Camera : public Component {
    KESTRIN_COMPONENT(Camera)
  public:
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;
    // The first enabled camera tagged "MainCamera".
    static Camera* main();
};

class Light : public Component {
    KESTRIN_COMPONENT(Light)
  public:
    LightType lightType = LightType::Point; // not "type": that key names the component in level files
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;
    bool castShadows = false;
    void OnEnable() override;
    void OnDisable() override;
    ~Light() override;

  private:
    friend class RenderList;
    RenderList* list_ = nullptr;
};

// A renderer's own copy of its material, with named float properties.
struct Material {
    std::string name;
    // Written through SetFloat, which the renderer's cached draw item watches by the version.
    std::unordered_map<std::string, float> floats;
    void SetFloat(const std::string& n, float v) {
        floats[n] = v;
        ++version;
    }
    std::uint64_t version = 1;
    float GetFloat(const std::string& n) const {
        auto it = floats.find(n);
        return it == floats.end() ? 0.0f : it->second;
    }
    bool HasProperty(const std::string& n) const { return floats.count(n) > 0; }
};

class MeshRenderer : public Component, private Transform::PoseWatcher {
    KESTRIN_COMPONENT(MeshRenderer)
  public:
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    Vector3 boundsCenter{0}; // local box of the mesh
    Vector3 boundsSize{1};
    // A built-in primitive ("box", "plane", "sphere", "capsule", "cylinder") or a glTF file under content/;
    // empty draws a box filling the bounds.
    std::string mesh;
    Color color{0.8f, 0.8f, 0.8f, 1};
    std::string texture; // a PNG under content/, empty for a flat colour
    Color emissionColor{0, 0, 0, 1};
    std::string materialName = "Default";
    std::vector<std::string> materialFloatNames;
    std::vector<float> materialFloatValues;

    // World box of the mesh under the object's transform.
    Bounds bounds() const;
    // The renderer's own material copy, made on first use.
    Material& material();
    // The copy as it stands, or as it would be made, without making it (for the dump).
    Material materialCopy() const;
    // Joining and leaving the frame's list of renderers.
    void OnEnable() override;
    void OnDisable() override;
    ~MeshRenderer() override;
    // A mesh or bounds set by name reach the grid even while the renderer is out of view.
    void FieldsSet() override;

  private:
    friend class RenderState;
    friend class RenderList;
    void PoseMoved(bool turned) override;
    // The frame's list of renderers while a member: where in its frame order (or its joins), in its list of
    // moves, in its grid and among those without a mesh.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu, kLarge = 0xFFFFFFFEu, kMover = 0xFFFFFFFDu;
    RenderList* list_ = nullptr;
    bool pending_ = false;
    std::uint32_t slot_ = kNone, movedAt_ = kNone, cell_ = kNone, inCell_ = 0, unmeshedAt_ = kNone;
    bool placed_ = false; // was in the grid once
    // The world sphere the grid holds it by, and what it was measured from: the mesh's own sphere from its
    // decoded data (whatever boundsSize says of a named mesh) and, for the box drawn for no name, the bounds.
    Vector3 meshCentre_{0};
    float meshRadius_ = 0;
    Vector3 sphereCentre_{0};
    float sphereRadius_ = 0;
    Vector3 measuredCenter_{0}, measuredSize_{0};
    // This frame's draw item, made again only when something it copies changed.
    const DrawItem& CurrentItem(std::uint64_t backendSerial);
    bool materialMade_ = false;
    Material material_;
    // The backend's mesh and texture for `mesh` and `texture`, looked up once per backend and name.
    std::uint64_t loadedFor_ = 0;
    std::string loadedMesh_, loadedTexture_;
    MeshId meshId_;
    TextureId textureId_;
    // The last frame's draw item and what it was made from: kept while the pose stamp, the fields it copies
    // and the material's version stay, so a still renderer costs a comparison rather than a gathering.
    // What the item was made from that it does not hold itself (colours, cast mode and the shadow flag are
    // compared with the item's own copies).
    struct Copied {
        std::uint64_t poseStamp = 0, materialVersion = 0, loadedFor = 0;
        Vector3 boundsCenter{0}, boundsSize{0};
        bool boxed = false; // no mesh named: the box is scaled to the bounds
    };
    bool cached_ = false;
    Copied copied_;
    DrawItem item_;
};

// A post-processing effect over the scene's picture while it is enabled (the settings drive the flag): the
// name of a row of the effects' table (post_effects.h), which says which of the fields below it reads.
class PostProcessEffect : public Component {
    KESTRIN_COMPONENT(PostProcessEffect)
  public:
    std::string effect = "Bloom";
    float intensity = 1;               // 1: the effect's standard look, 0: none
    float threshold = 0.8f;            // Bloom: the brightness (0 to 1) above which a part glows
    Color tint{0.94f, 1.0f, 1.04f, 1}; // ColorGrading: the colour the picture is tinted towards
    void Validate(LevelWarnings& w) const override;
    void OnEnable() override;
    void OnDisable() override;
    ~PostProcessEffect() override;

  private:
    friend class RenderList;
    RenderList* list_ = nullptr;
};

class ParticleSystem : public Component {
    KESTRIN_COMPONENT(ParticleSystem)
  public:
    bool playOnAwake = false;
    bool loop = true;
    float duration = 5;

    void Play();
    void Stop();
    void Clear() {}
    bool isPlaying() const { return playing_; }
    void OnEnable() override;
    void OnDisable() override;
    ~ParticleSystem() override;

  private:
    friend class RenderList;
    RenderList* list_ = nullptr;
    bool playing_ = false;
};

namespace QualitySettings {
int GetQualityLevel();
void SetQualityLevel(int level);
} // namespace QualitySettings

} // namespace kestrin
