/*
 * Turns the state of the scene into one RenderFrame per drawn frame and hands it to the backend.
 * Renderers, lights, particle systems and post effects join a shared RenderList when enabled and
 * leave it when disabled or destroyed; DrawFrame fills in camera, fog and quality, then
 * GatherItems reads that list, culls, and collects a cached draw item per visible renderer. A
 * serial raised with every new backend tells renderers that their mesh and texture ids are stale.
 * Quality levels come from a JSON file, and the measured frame times steer the render scale.
 */
#include "platform/render.h"

#include "platform/engine.h"
#include "platform/json_util.h"
#include "platform/level_warnings.h"
#include "platform/post_effects.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

namespace kestrin {

KESTRIN_DESCRIBE(Camera, "",
                 ({KESTRIN_FIELD(Camera, backgroundColor), KESTRIN_FIELD(Camera, clearFlags),
                   KESTRIN_FIELD(Camera, fieldOfView), KESTRIN_FIELD(Camera, nearClipPlane),
                   KESTRIN_FIELD(Camera, farClipPlane), KESTRIN_FIELD(Camera, depth)}),
                 ({}))
KESTRIN_DESCRIBE(Light, "",
                 ({KESTRIN_FIELD(Light, lightType), KESTRIN_FIELD(Light, color),
                   KESTRIN_FIELD(Light, intensity), KESTRIN_FIELD(Light, range),
                   KESTRIN_FIELD(Light, spotAngle), KESTRIN_FIELD(Light, castShadows)}),
                 ({}))
KESTRIN_DESCRIBE(MeshRenderer, "",
                 ({KESTRIN_FIELD(MeshRenderer, shadowCastingMode),
                   KESTRIN_FIELD(MeshRenderer, receiveShadows), KESTRIN_FIELD(MeshRenderer, boundsCenter),
                   KESTRIN_FIELD(MeshRenderer, boundsSize), KESTRIN_FILE_FIELD(MeshRenderer, mesh),
                   KESTRIN_FIELD(MeshRenderer, color), KESTRIN_FILE_FIELD(MeshRenderer, texture),
                   KESTRIN_FIELD(MeshRenderer, emissionColor), KESTRIN_FIELD(MeshRenderer, materialName),
                   KESTRIN_FIELD(MeshRenderer, materialFloatNames),
                   KESTRIN_FIELD(MeshRenderer, materialFloatValues)}),
                 ({}))
KESTRIN_DESCRIBE(PostProcessEffect, "",
                 ({KESTRIN_FIELD(PostProcessEffect, effect), KESTRIN_FIELD(PostProcessEffect, intensity),
                   KESTRIN_FIELD(PostProcessEffect, threshold), KESTRIN_FIELD(PostProcessEffect, tint)}),
                 ({}))
KESTRIN_DESCRIBE(ParticleSystem, "",
                 ({KESTRIN_FIELD(ParticleSystem, playOnAwake), KESTRIN_FIELD(ParticleSystem, loop),
                   KESTRIN_FIELD(ParticleSystem, duration)}),
                 ({KESTRIN_OP(ParticleSystem, Play), KESTRIN_OP(ParticleSystem, Stop)}))

RenderState::RenderState(Engine& engine) : engine_(engine), backend_(std::make_unique<NullRenderBackend>()) {
    // backend_ is never null: it starts as the null backend, so DrawFrame can run before
    // SetBackend is called.
    assets_.SetBackend(backend_.get());
}
RenderState::~RenderState() = default;

void RenderState::SetBackend(std::unique_ptr<RenderBackend> backend) {
    // A null argument falls back to the null backend. The assignment destroys the old backend, so
    // assets_ has to be given the new pointer below before anything is loaded again.
    backend_ = backend ? std::move(backend) : std::make_unique<NullRenderBackend>();
    graphicsDeviceName = backend_->DeviceName();
    assets_.SetBackend(backend_.get());
    ++backendSerial_; // every renderer looks its mesh up again in the new backend
    // Nothing is gathered for a backend that draws nothing (headless runs and most tests).
    list_.Keep(!dynamic_cast<NullRenderBackend*>(backend_.get()), engine_.objects());
}

namespace {
// The name must match exactly, case included. A value that is no string and a name not in the
// table both give nullopt, which LoadQuality turns into an error naming the place.
template <typename E> std::optional<E> EnumByName(const jsonutil::Json& j) {
    if (!j.is_string()) return std::nullopt;
    for (const EnumEntry& e : EnumTableOf<E>())
        if (j.get<std::string>() == e.name) return static_cast<E>(e.value);
    return std::nullopt;
}

// The component's fields as its effect's row reads them (post_effects.h), then the strongest of a row counts.
void AddPost(PostParams& p, const PostProcessEffect& fx) {
    int row = PostEffectIndex(fx.effect.c_str());
    if (row < 0) return; // warned about at load
    // Filled in the order of the row's parameters, k being the next free float. A threshold of
    // size 1 in front goes to values[0] and moves k to 1. A parameter that is neither threshold
    // nor tint keeps its zeros but still takes its room.
    float values[3] = {};
    int k = 0;
    const PostEffect& e = PostEffects()[static_cast<std::size_t>(row)];
    for (std::size_t i = 0; i < e.paramCount; ++i) {
        const PostEffectParam& param = e.params[i];
        // Keeps the writes within the three floats: the first parameter that would not fit ends
        // the packing.
        if (k + param.size > 3) break;
        if (std::strcmp(param.field, "threshold") == 0) values[k] = fx.threshold;
        if (std::strcmp(param.field, "tint") == 0)
            values[k] = fx.tint.r, values[k + 1] = fx.tint.g, values[k + 2] = fx.tint.b;
        k += param.size;
    }
    p.Add(row, fx.intensity, values);
}

} // namespace

void RenderState::LoadAssetsOf(MeshRenderer& r) {
    if (r.loadedFor_ == backendSerial_ && r.loadedMesh_ == r.mesh && r.loadedTexture_ == r.texture) return;
    Engine& e = engine_;
    // The names and serial are noted before loading, not after success, so a file that cannot be
    // read is tried and warned about once per backend and name instead of at every frame.
    r.loadedFor_ = backendSerial_;
    r.loadedMesh_ = r.mesh;
    r.loadedTexture_ = r.texture;
    std::string err;
    // An unnamed mesh loads the built-in box, which CurrentItem then stretches to the renderer's
    // bounds.
    r.meshId_ = assets_.LoadMesh(r.mesh.empty() ? "box" : r.mesh, &err);
    if (!err.empty()) e.LogWarning(r.gameObject().name + ": MeshRenderer: " + err);
    // Without this a mesh error would be logged a second time as the texture's.
    err.clear();
    r.textureId_ = r.texture.empty() ? TextureId{} : assets_.LoadTexture(r.texture, &err);
    if (!err.empty()) e.LogWarning(r.gameObject().name + ": MeshRenderer: " + err);
    // A mesh whose sphere is unknown is never culled.
    r.meshCentre_ = Vector3(0);
    // Stays infinite when the mesh failed to load, since MeshSphere is then not asked.
    r.meshRadius_ = std::numeric_limits<float>::infinity();
    if (r.meshId_) assets_.MeshSphere(r.meshId_, r.meshCentre_, r.meshRadius_);
}

// Expects DrawFrame to have set the camera, shadow and size values already. The frame's vectors
// are cleared rather than replaced, so their storage is used again from frame to frame.
void RenderState::GatherItems() {
    frame_.lights.clear();
    frame_.items.clear();
    frame_.particles.clear();
    frame_.lines.clear();
    frame_.post = {};
    Engine& e = engine_;
    // The grain follows the frame count, so the same frames give the same picture.
    frame_.post.grainSeed = static_cast<std::uint32_t>(e.frameCount());
    // Brings the list up to date before anything is read from it; the callback lets it resolve a
    // renderer's assets without knowing about the backend.
    list_.Update(backendSerial_, [this](MeshRenderer& r) { LoadAssetsOf(r); });
    for (PostProcessEffect* fx : list_.posts())
        AddPost(frame_.post, *fx);
    // Stopped systems stay in the list while they are enabled, so the playing flag is checked
    // here.
    for (ParticleSystem* ps : list_.particles())
        if (ps->isPlaying())
            frame_.particles.push_back({ps->transform().position(), static_cast<float>(e.time())});
    for (Light* l : list_.lights()) {
        const Transform& t = l->transform();
        frame_.lights.push_back({l->lightType, t.position(), t.forward(), l->color, l->intensity, l->range,
                                 l->spotAngle, l->castShadows});
    }
    // Built from the frame itself, so it comes after the lights are gathered and before the
    // renderers are culled.
    volume_.Build(frame_);
    // As many items as renderers fit, so that turning the view allocates nothing.
    if (frame_.items.capacity() < list_.size()) frame_.items.reserve(list_.size());
    // The checks in this loop reach only renderers that passed the cull. A field set by name on
    // one out of view goes through FieldsSet instead.
    for (MeshRenderer* r : list_.Visible(volume_)) {
        // Fields written since the renderer was measured: its mesh looked up again, its sphere remeasured.
        if (r->loadedFor_ != backendSerial_ || r->loadedMesh_ != r->mesh || r->loadedTexture_ != r->texture) {
            // The assets come first, because the sphere Remeasure works from may be the new
            // mesh's.
            LoadAssetsOf(*r);
            list_.Remeasure(*r);
        } else if (r->loadedMesh_.empty() &&
                   (r->measuredCenter_ != r->boundsCenter || r->measuredSize_ != r->boundsSize)) {
            // Bounds matter to the sphere only when no mesh is named; a named mesh is measured
            // from its own data, so writing its bounds needs nothing here.
            list_.Remeasure(*r);
        }
        // The mesh could not be loaded; LoadAssetsOf has already logged why.
        if (!r->meshId_) continue;
        frame_.items.push_back(r->CurrentItem(backendSerial_));
    }
    if (debugLines && debugLines_) debugLines_(frame_.lines);
}

// The order matters: camera and quality values go in first because gathering and culling read the
// frame, then the stats text because the interface draws it, then the overlay, and the backend
// gets the finished frame last.
void RenderState::DrawFrame() {
    frame_.width = screenWidth;
    frame_.height = screenHeight;
    // Stays false when there is neither a main camera nor a view override.
    frame_.hasCamera = false;
    if (Camera* cam = Camera::main()) {
        const Transform& t = cam->transform();
        frame_.hasCamera = true;
        frame_.camera = {t.position(),
                         t.rotation(),
                         cam->fieldOfView,
                         cam->nearClipPlane,
                         cam->farClipPlane,
                         cam->backgroundColor,
                         cam->clearFlags == CameraClearFlags::SolidColor ||
                             cam->clearFlags == CameraClearFlags::Skybox};
    }
    // Replaces only the position and rotation, and gives the frame a view even when no enabled
    // main camera exists.
    if (viewOverride) {
        frame_.hasCamera = true;
        frame_.camera.position = viewPosition;
        frame_.camera.rotation = viewRotation;
    }
    frame_.ambient = settings.ambientLight;
    frame_.fog = {settings.fog,        settings.fogMode,          settings.fogColor,
                  settings.fogDensity, settings.fogStartDistance, settings.fogEndDistance};
    // Clamped because the value indexes the four map sizes. With the built-in sizes High is index
    // 2 and gives 2048; disabled shadows give a resolution of 0 whatever the index.
    int res = std::clamp(static_cast<int>(quality.shadowResolution), 0, 3);
    frame_.shadows.resolution = quality.shadows == ShadowQuality::Disable ? 0 : quality.mapSizes[res];
    frame_.shadows.distance = quality.shadowDistance;
    frame_.shadows.taps = quality.shadows == ShadowQuality::All ? quality.shadowTaps : 1;
    frame_.antiAliasing = quality.antiAliasing;
    frame_.anisotropy = quality.anisotropy;
    frame_.renderScale = renderScale();
    // Nothing to gather for a backend that draws nothing (headless runs and most tests).
    if (dynamic_cast<NullRenderBackend*>(backend_.get())) {
        // Empties what a drawing backend may have left in the frame before it was replaced, so
        // lastFrame() shows no old items.
        frame_.lights.clear();
        frame_.items.clear();
        frame_.particles.clear();
        frame_.lines.clear();
        frame_.post = {};
    } else {
        GatherItems();
    }
    // Cleared even while the figures are off, so the interface gets an empty text and not the last
    // one shown.
    statsText_.clear();
    if (showStats) {
        // Read before this frame's Draw, so the counts belong to the frame before, as lastTimes
        // does.
        const RenderCounters c = backend_->counters();
        char text[512];
        std::snprintf(
            text, sizeof text,
            "frame %.2f ms\ngame %.2f ms\nsubmission %.2f ms\npresent %.2f ms\n"
            "draw calls %llu\ntriangles %llu\nGL calls %llu\nstate changes %llu\n"
            "uploaded %llu bytes\nrender scale %.3f",
            lastTimes.gameMs + lastTimes.submitMs + lastTimes.presentMs, lastTimes.gameMs, lastTimes.submitMs,
            lastTimes.presentMs, static_cast<unsigned long long>(c.drawCalls),
            static_cast<unsigned long long>(c.triangles), static_cast<unsigned long long>(c.glCalls),
            static_cast<unsigned long long>(c.stateChanges()),
            static_cast<unsigned long long>(c.bytesUploaded), static_cast<double>(frame_.renderScale));
        statsText_ = text;
    }
    // The quads and the atlas are passed as the last frame left them; nothing here clears them.
    if (interfaceDraw_) interfaceDraw_(statsText_, screenWidth, screenHeight, frame_.ui, frame_.uiAtlas);
    // Cleared without an overlay too, so a removed overlay's last drawing does not stay on the
    // screen.
    frame_.overlay.Clear();
    if (overlay_) overlay_->Build(screenWidth, screenHeight, frame_.overlay);
    backend_->Draw(frame_);
}

// An index outside the names is ignored. Choosing the current level again writes its settings back
// over any changed by hand, but leaves the running dynamic scale alone.
void RenderState::SetQualityLevel(int level) {
    if (level < 0 || level >= static_cast<int>(quality.names.size())) return;
    if (level != quality.level) dynamicLevel_ = -1; // a new level's scale starts from its own
    quality.level = level;
    // Names can outnumber the levels. For a name without a level only the number changes and the
    // settings stay as they are.
    if (level < static_cast<int>(quality.levels.size())) {
        const QualityLevel& q = quality.levels[static_cast<std::size_t>(level)];
        quality.shadowResolution = q.shadowResolution;
        quality.shadows = q.shadows;
        quality.shadowDistance = q.shadowDistance;
        quality.antiAliasing = q.antiAliasing;
        quality.anisotropy = q.anisotropy;
        quality.shadowTaps = q.shadowTaps;
        quality.renderScale = q.renderScale;
        quality.dynamicResolution = q.dynamicResolution;
    }
}

void RenderState::FeedFrameTime(double frameMs, int targetFrameRate) {
    if (!quality.dynamicResolution) return;
    // The appliers set the level again every frame: only a change of level starts the scale afresh.
    if (dynamicLevel_ != quality.level) {
        dynamicLevel_ = quality.level;
        // Starts from the level's own scale, so a scale lowered under one level is not carried
        // into another.
        dynamicScale_.Reset(quality.renderScale);
    }
    // No target of its own (vsync paces the window): a phone's 60 frames a second.
    const int fps = targetFrameRate > 0 ? targetFrameRate : 60;
    // The second value is the time one frame may take: 1000 / 60 is about 16.7 ms, and a target of
    // 30 allows about 33.3 ms.
    dynamicScale_.Feed(frameMs, 1000.0 / fps);
}

float RenderState::renderScale() const {
    const float level = std::clamp(quality.renderScale, kMinRenderScale, kMaxRenderScale);
    // The dynamic scale counts only once it was started for the current level. Until the first
    // time is fed, or with dynamic resolution off, the level's clamped scale is used.
    if (quality.dynamicResolution && dynamicLevel_ == quality.level) return dynamicScale_.scale();
    return level;
}

namespace {

// Each budget with the largest value it may take: what a draw call can count, and no more pixels than
// an image may have.
struct BudgetField {
    const char* name;
    // A pointer to member, so one loop can check and write any budget by its table row.
    std::uint64_t AssetBudgets::*value;
    std::uint64_t max;
};
// The pixel limit comes to 67108864. The last limit shifts a 64-bit one, since shifting a 32-bit
// value by 40 bits would be undefined.
constexpr BudgetField kBudgetFields[] = {
    {"meshVertices", &AssetBudgets::meshVertices, 0xFFFFFFFFu},
    {"meshIndices", &AssetBudgets::meshIndices, 0x7FFFFFFFu},
    {"nodeInstances", &AssetBudgets::nodeInstances, 100000000u},
    {"texturePixels", &AssetBudgets::texturePixels, 8192u * 8192u},
    {"sceneDecodedBytes", &AssetBudgets::sceneDecodedBytes, std::uint64_t{1} << 40},
};

// The budgets in `j` over the defaults; a damaged value is a warning and its default stays.
AssetBudgets ReadBudgets(const jsonutil::Json& j, const std::string& path,
                         std::vector<std::string>& warnings) {
    AssetBudgets b;
    // No warning for a root that is not an object: LoadQuality reports that itself when it looks
    // for the levels.
    if (!j.is_object() || !j.contains("budgets")) return b;
    const auto& o = j["budgets"];
    if (!o.is_object()) {
        warnings.push_back(path + ": /budgets: expected an object of budgets; the defaults are kept");
        return b;
    }
    // Each key stands alone: an unknown or damaged one is warned about and skipped, and the others
    // still apply.
    for (const auto& [key, v] : o.items()) {
        const BudgetField* f = nullptr;
        for (const BudgetField& c : kBudgetFields)
            if (key == c.name) f = &c;
        if (!f) {
            warnings.push_back(path + ": /budgets/" + key + ": not a budget; ignored");
            continue;
        }
        // The unsigned test comes first and turns away negatives, fractions and strings before the
        // value is read as a number, so -5 and 2.5 are refused, and 0 by the lower limit.
        bool ok = v.is_number_unsigned() && v.get<std::uint64_t>() >= 1 && v.get<std::uint64_t>() <= f->max;
        if (!ok) {
            warnings.push_back(path + ": /budgets/" + key + ": expected a whole number from 1 to " +
                               std::to_string(f->max) + "; the default " + std::to_string(b.*(f->value)) +
                               " is kept");
            continue;
        }
        b.*(f->value) = v.get<std::uint64_t>();
    }
    return b;
}

} // namespace

// Everything but the budgets is read into locals and written to `quality` only after the last
// check, so a failure halfway leaves the levels in use untouched.
bool RenderState::LoadQuality(const std::string& path, std::string* error,
                              std::vector<std::string>* warnings) {
    std::error_code ec;
    // With the error code the call does not throw; a path that cannot be examined counts as
    // missing and is no error.
    if (!std::filesystem::exists(path, ec)) return true;
    auto j = jsonutil::ReadFile(path, error);
    if (!j) return false;
    std::vector<std::string> budgetWarnings;
    // Set before the levels are checked, so good budgets hold even when the function goes on to
    // fail.
    assetBudgets = ReadBudgets(*j, path, budgetWarnings);
    if (warnings) warnings->insert(warnings->end(), budgetWarnings.begin(), budgetWarnings.end());
    // Returns false so that a check can report and leave in one statement; `error` may be null.
    auto fail = [&](const std::string& where, const std::string& what) {
        if (error) *error = path + ": " + where + ": " + what;
        return false;
    };
    // The object test must come first, because looking up a key in an array or a number throws.
    if (!j->is_object() || !(*j)["levels"].is_array() || (*j)["levels"].empty())
        return fail("/levels", "expected a non-empty array of quality levels");
    std::vector<QualityLevel> levels;
    const auto& arr = (*j)["levels"];
    for (std::size_t i = 0; i < arr.size(); ++i) {
        const auto& l = arr[i];
        std::string where = "/levels/" + std::to_string(i);
        if (!l.is_object() || !l.contains("name") || !l["name"].is_string())
            return fail(where, "expected an object with a \"name\"");
        // A key left out takes QualityLevel's default, not the built-in level of the same name: a
        // level with only a name gets a shadow distance of 50 and no anisotropic filtering.
        QualityLevel q;
        q.name = l["name"].get<std::string>();
        if (l.contains("shadowResolution")) {
            auto v = EnumByName<ShadowResolution>(l["shadowResolution"]);
            if (!v) return fail(where + "/shadowResolution", "expected Low, Medium, High or VeryHigh");
            q.shadowResolution = *v;
        }
        if (l.contains("shadows")) {
            auto v = EnumByName<ShadowQuality>(l["shadows"]);
            if (!v) return fail(where + "/shadows", "expected Disable, HardOnly or All");
            q.shadows = *v;
        }
        if (l.contains("shadowDistance")) {
            if (!l["shadowDistance"].is_number() || l["shadowDistance"].get<double>() < 0 ||
                l["shadowDistance"].get<double>() > 1e5)
                return fail(where + "/shadowDistance", "expected a distance from 0 to 100000");
            q.shadowDistance = l["shadowDistance"].get<float>();
        }
        if (l.contains("antiAliasing")) {
            auto v = EnumByName<AntiAliasing>(l["antiAliasing"]);
            if (!v) return fail(where + "/antiAliasing", "expected None, Edge or Msaa4");
            q.antiAliasing = *v;
        }
        if (l.contains("anisotropy")) {
            const auto& v = l["anisotropy"];
            if (!v.is_number_integer() || v.get<long long>() < 1 || v.get<long long>() > 16)
                return fail(where + "/anisotropy", "expected a whole number from 1 to 16");
            q.anisotropy = v.get<int>();
        }
        if (l.contains("shadowTaps")) {
            const auto& v = l["shadowTaps"];
            // Anything but a whole number becomes 0, which the next line refuses along with 2 or
            // 16.
            long long n = v.is_number_integer() ? v.get<long long>() : 0;
            if (n != 1 && n != 4 && n != 9) return fail(where + "/shadowTaps", "expected 1, 4 or 9");
            q.shadowTaps = static_cast<int>(n);
        }
        if (l.contains("renderScale")) {
            const auto& v = l["renderScale"];
            // Written as the negation of being in range, so a value that compares false with
            // everything would be refused too.
            if (!v.is_number() || !(v.get<double>() >= kMinRenderScale && v.get<double>() <= kMaxRenderScale))
                return fail(where + "/renderScale", "expected a share of the screen from 0.5 to 1");
            q.renderScale = v.get<float>();
        }
        if (l.contains("dynamicResolution")) {
            if (!l["dynamicResolution"].is_boolean())
                return fail(where + "/dynamicResolution", "expected true or false");
            q.dynamicResolution = l["dynamicResolution"].get<bool>();
        }
        levels.push_back(std::move(q));
    }
    // Starts from the sizes in use, so a resolution the file does not name keeps its size.
    int sizes[4] = {quality.mapSizes[0], quality.mapSizes[1], quality.mapSizes[2], quality.mapSizes[3]};
    if (j->contains("shadowMapSizes")) {
        const auto& s = (*j)["shadowMapSizes"];
        // In the order of ShadowResolution, because DrawFrame uses the enum's value as the index
        // into mapSizes.
        static const char* kNames[4] = {"Low", "Medium", "High", "VeryHigh"};
        if (!s.is_object()) return fail("/shadowMapSizes", "expected an object of sizes by resolution");
        for (int i = 0; i < 4; ++i)
            if (s.contains(kNames[i])) {
                const auto& v = s[kNames[i]];
                if (!v.is_number_integer() || v.get<long long>() < 16 || v.get<long long>() > 8192)
                    return fail(std::string("/shadowMapSizes/") + kNames[i],
                                "expected a whole number from 16 to 8192");
                sizes[i] = v.get<int>();
            }
    }
    // Without a "default" the last level is chosen: index 2 of three.
    int def = static_cast<int>(levels.size()) - 1;
    if (j->contains("default")) {
        const auto& d = (*j)["default"];
        if (!d.is_number_integer() || d.get<long long>() < 0 ||
            d.get<long long>() >= static_cast<long long>(levels.size()))
            return fail("/default", "expected the index of one of the levels");
        def = d.get<int>();
    }
    // Nothing below can be refused. The names are rebuilt along with the levels before
    // SetQualityLevel, which checks its index against them.
    quality.levels = std::move(levels);
    quality.names.clear();
    for (auto& l : quality.levels)
        quality.names.push_back(l.name);
    std::copy(sizes, sizes + 4, quality.mapSizes);
    // Needed when the default has the same index as the level in use: SetQualityLevel would see no
    // change and keep a scale started from the replaced level.
    dynamicLevel_ = -1;
    SetQualityLevel(def);
    return true;
}

namespace RenderSettings {
// The live state, not a copy: what is written here is in the next drawn frame.
RenderSettingsState& Get() { return Engine::Get().render().settings; }
} // namespace RenderSettings

namespace QualitySettings {
int GetQualityLevel() { return Engine::Get().render().quality.level; }
void SetQualityLevel(int level) { Engine::Get().render().SetQualityLevel(level); }
} // namespace QualitySettings

// Searched afresh at each call, so a camera switched off or retagged counts at once. Null when no
// tagged object has an enabled camera.
Camera* Camera::main() {
    for (GameObject* g : Engine::Get().FindGameObjectsWithTag("MainCamera"))
        if (auto* c = g->GetComponent<Camera>(); c && c->enabled()) return c;
    return nullptr;
}

Bounds MeshRenderer::bounds() const {
    const Transform& t = transform();
    Vector3 c = t.TransformPoint(boundsCenter);
    // The absolute value keeps the half sizes positive under a mirroring scale.
    Vector3 half = glm::abs(boundsSize * t.lossyScale()) * 0.5f;
    glm::mat3 m = glm::mat3_cast(t.rotation());
    Vector3 e(0);
    // Each turned axis adds its reach along the world axes. Half sizes of 1 turned 45 degrees
    // about y give 0.71 + 0.71, about 1.41, along x and z, and still 1 along y.
    for (int i = 0; i < 3; ++i)
        e += glm::abs(m[i]) * half[i];
    return {c, e};
}

// Has three ways out: nothing changed returns the item as it is, a mere move rebuilds only the
// matrix, and anything else copies every field again. A new field copied into the item must also
// join the comparison, or changes to it would not show.
const DrawItem& MeshRenderer::CurrentItem(std::uint64_t backendSerial) {
    Material& m = materialMade_ ? material_ : material();
    const Transform& t = transform();
    Copied& c = copied_;
    DrawItem& it = item_;
    std::uint64_t pose = t.poseStamp();
    bool fieldsKept = cached_ && c.materialVersion == m.version && c.loadedFor == backendSerial &&
                      it.color == color && it.emission == emissionColor && c.boundsCenter == boundsCenter &&
                      c.boundsSize == boundsSize && it.castMode == shadowCastingMode &&
                      it.receiveShadows == receiveShadows && c.boxed == mesh.empty() && it.mesh == meshId_ &&
                      it.texture == textureId_;
    if (fieldsKept && c.poseStamp == pose) return it;
    c.poseStamp = pose;
    // Rebuilt for changed fields too, since the unnamed box's matrix depends on the bounds.
    it.model = t.localToWorldMatrix();
    // No mesh named: a box filling the renderer's bounds.
    if (mesh.empty()) it.model = glm::scale(glm::translate(it.model, boundsCenter), boundsSize);
    // Only moved: what the item copies stands (the common case of a moving renderer).
    if (fieldsKept) return it;
    it.mesh = meshId_;
    it.color = color;
    it.texture = textureId_;
    it.emission = emissionColor;
    // Without the property the emission shows as it is.
    static const std::string kEmissionFactor = "_EmissionFactor";
    // GetFloat returns 0 for a missing name, which would put the emission out, hence the test.
    it.emissionFactor = m.HasProperty(kEmissionFactor) ? m.GetFloat(kEmissionFactor) : 1.0f;
    it.castMode = shadowCastingMode;
    it.receiveShadows = receiveShadows;
    c.materialVersion = m.version;
    c.loadedFor = backendSerial;
    c.boundsCenter = boundsCenter;
    c.boundsSize = boundsSize;
    c.boxed = mesh.empty();
    cached_ = true;
    return it;
}

// The names and values are read once, at first use; later writes to materialFloatValues do not
// reach the copy, and changes go through SetFloat.
Material& MeshRenderer::material() {
    if (!materialMade_) {
        material_ = materialCopy();
        // Set after the copy is made: materialCopy returns material_ as it stands once this is
        // true.
        materialMade_ = true;
    }
    return material_;
}

Material MeshRenderer::materialCopy() const {
    if (materialMade_) return material_;
    Material m;
    m.name = materialName + " (copy)";
    // Stops at the shorter of the two lists, so a name without a value is left out; of a repeated
    // name the last value stays.
    for (std::size_t i = 0; i < materialFloatNames.size() && i < materialFloatValues.size(); ++i)
        m.floats[materialFloatNames[i]] = materialFloatValues[i];
    return m;
}

// Each joins the frame's lists while it counts (enabled on an active object), as the walk it replaces found
// exactly that class.
namespace {
RenderList* FrameList() {
    // Null when there is no engine, and the component then simply does not join.
    Engine* e = Engine::TryGet();
    return e ? &e->render().list() : nullptr;
}
} // namespace

void MeshRenderer::OnEnable() {
    // The descriptions are compared by address, so an object of a derived class with a description
    // of its own does not join.
    if (RenderList* l = FrameList(); l && &Desc() == &StaticDesc()) l->Add(*this);
}
void MeshRenderer::OnDisable() {
    if (list_) list_->Remove(*this);
}
MeshRenderer::~MeshRenderer() {
    // Covers a renderer destroyed while still a member, which would leave the list with a dangling
    // pointer.
    if (list_) list_->Remove(*this);
}
void MeshRenderer::FieldsSet() {
    // Joined again, it is looked up and measured afresh at the next frame, in its place in the frame order.
    if (RenderList* l = list_) {
        l->Remove(*this);
        l->Add(*this);
    }
}
void MeshRenderer::PoseMoved(bool turned) {
    // The grid's sphere stands round the position whatever the rotation. A child that only turned is
    // measured all the same: left unread it would stay stale and not hear of its parent's moves.
    if (turned && !transform().parent()) return;
    // Only reported here, not measured, so several moves within a frame cost little.
    if (list_) list_->Moved(*this);
}

void Light::OnEnable() {
    // Lights join by the same rule as renderers; GatherItems then copies their values afresh each
    // frame, so a changed field needs no notice.
    if (RenderList* l = FrameList(); l && &Desc() == &StaticDesc()) l->Add(*this);
}
void Light::OnDisable() {
    if (list_) list_->Remove(*this);
}
Light::~Light() {
    if (list_) list_->Remove(*this);
}

void PostProcessEffect::OnEnable() {
    if (RenderList* l = FrameList(); l && &Desc() == &StaticDesc()) l->Add(*this);
}
void PostProcessEffect::OnDisable() {
    if (list_) list_->Remove(*this);
}
PostProcessEffect::~PostProcessEffect() {
    if (list_) list_->Remove(*this);
}

void PostProcessEffect::Validate(LevelWarnings& w) const {
    // Told at load because AddPost skips an unknown effect silently at every frame.
    if (PostEffectIndex(effect.c_str()) < 0)
        w.Warn("effect",
               "unknown effect \"" + effect + "\" (expected " + PostEffectNames() + "): it draws nothing");
}

void ParticleSystem::Play() {
    // Playing again while playing does nothing, so the trace shows only real changes of state.
    if (playing_) return;
    playing_ = true;
    Engine& e = Engine::Get();
    if (e.tracing()) e.Emit("particles", {{"object", gameObject().name}, {"state", "playing"}});
}

void ParticleSystem::Stop() {
    if (!playing_) return;
    playing_ = false;
    Engine& e = Engine::Get();
    if (e.tracing()) e.Emit("particles", {{"object", gameObject().name}, {"state", "stopped"}});
}

void ParticleSystem::OnEnable() {
    if (RenderList* l = FrameList(); l && &Desc() == &StaticDesc()) l->Add(*this);
    // The system joins the list whether or not it plays, so a later Play needs no joining.
    if (playOnAwake) Play();
}
void ParticleSystem::OnDisable() {
    // Cleared directly and not through Stop, so no "stopped" event is traced. Enabled again, the
    // system plays by itself only with playOnAwake.
    playing_ = false;
    if (list_) list_->Remove(*this);
}
ParticleSystem::~ParticleSystem() {
    if (list_) list_->Remove(*this);
}

} // namespace kestrin
