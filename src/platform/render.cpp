#include "platform/render.h"

#include <cmath>

namespace kestrin {

KESTRIN_DESCRIBE(Camera, "",
                 ({KFIELD(Camera, backgroundColor), KFIELD(Camera, clearFlags), KFIELD(Camera, fieldOfView),
                   KFIELD(Camera, nearClipPlane), KFIELD(Camera, farClipPlane), KFIELD(Camera, depth)}),
                 ({}))
KESTRIN_DESCRIBE(Light, "",
                 ({KFIELD(Light, lightType), KFIELD(Light, color), KFIELD(Light, intensity),
                   KFIELD(Light, range), KFIELD(Light, spotAngle), KFIELD(Light, castShadows)}),
                 ({}))
KESTRIN_DESCRIBE(MeshRenderer, "",
                 ({KFIELD(MeshRenderer, shadowCastingMode), KFIELD(MeshRenderer, receiveShadows),
                   KFIELD(MeshRenderer, boundsCenter), KFIELD(MeshRenderer, boundsSize),
                   KFILE(MeshRenderer, mesh), KFIELD(MeshRenderer, color), KFILE(MeshRenderer, texture),
                   KFIELD(MeshRenderer, emissionColor), KFIELD(MeshRenderer, materialName),
                   KFIELD(MeshRenderer, materialFloatNames), KFIELD(MeshRenderer, materialFloatValues)}),
                 ({}))
KESTRIN_DESCRIBE(PostProcessEffect, "", ({KFIELD(PostProcessEffect, effect)}), ({}))
KESTRIN_DESCRIBE(ParticleSystem, "",
                 ({KFIELD(ParticleSystem, playOnAwake), KFIELD(ParticleSystem, loop),
                   KFIELD(ParticleSystem, duration)}),
                 ({KOP(ParticleSystem, Play), KOP(ParticleSystem, Stop)}))

RenderState::RenderState() : backend_(std::make_unique<NullRenderBackend>()) {}
RenderState::~RenderState() = default;

void RenderState::SetBackend(std::unique_ptr<RenderBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<NullRenderBackend>();
    graphicsDeviceName = backend_->DeviceName();
}

void RenderState::DrawFrame() {
    frame_.width = screenWidth;
    frame_.height = screenHeight;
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
    frame_.ambient = settings.ambientLight;
    frame_.fog = {settings.fog,        static_cast<int>(settings.fogMode), settings.fogColor,
                  settings.fogDensity, settings.fogStartDistance,          settings.fogEndDistance};
    backend_->Draw(frame_);
}

void RenderState::SetQualityLevel(int level) {
    if (level < 0 || level >= static_cast<int>(quality.names.size())) return;
    quality.level = level;
}

namespace RenderSettings {
RenderSettingsState& Get() { return Engine::Get().render().settings; }
} // namespace RenderSettings

namespace QualitySettings {
int GetQualityLevel() { return Engine::Get().render().quality.level; }
void SetQualityLevel(int level) { Engine::Get().render().SetQualityLevel(level); }
} // namespace QualitySettings

Camera* Camera::main() {
    for (GameObject* g : Engine::Get().FindGameObjectsWithTag("MainCamera"))
        if (auto* c = g->GetComponent<Camera>(); c && c->enabled()) return c;
    return nullptr;
}

Bounds MeshRenderer::bounds() const {
    const Transform& t = transform();
    Vector3 c = t.TransformPoint(boundsCenter);
    Vector3 half = glm::abs(boundsSize * t.lossyScale()) * 0.5f;
    glm::mat3 m = glm::mat3_cast(t.rotation());
    Vector3 e(0);
    for (int i = 0; i < 3; ++i)
        e += glm::abs(m[i]) * half[i];
    return {c, e};
}

Material& MeshRenderer::material() {
    if (!materialMade_) {
        material_ = materialCopy();
        materialMade_ = true;
    }
    return material_;
}

Material MeshRenderer::materialCopy() const {
    if (materialMade_) return material_;
    Material m;
    m.name = materialName + " (copy)";
    for (std::size_t i = 0; i < materialFloatNames.size() && i < materialFloatValues.size(); ++i)
        m.floats[materialFloatNames[i]] = materialFloatValues[i];
    return m;
}

void ParticleSystem::Play() {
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
    if (playOnAwake) Play();
}

} // namespace kestrin
