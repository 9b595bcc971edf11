#include "progress/settings_appliers.h"

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/level.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace kestrin {

KESTRIN_DESCRIBE(GetGraphics, "", ({KFIELD(GetGraphics, Key), KFIELD(GetGraphics, Valor)}), ({}))
KESTRIN_DESCRIBE(GetShadows, "", ({KFIELD(GetShadows, Key), KFIELD(GetShadows, Valor)}), ({}))
KESTRIN_DESCRIBE(GetPost, "", ({KFIELD(GetPost, Key), KFIELD(GetPost, Valor), KFIELD(GetPost, PostScripts)}),
                 ({}))
KESTRIN_DESCRIBE(GetHud, "", ({KFIELD(GetHud, Hud), KFIELD(GetHud, Key), KFIELD(GetHud, Valor)}), ({}))
KESTRIN_DESCRIBE(GetFrames, "",
                 ({KFIELD(GetFrames, Key), KFIELD(GetFrames, Valor), KFIELD(GetFrames, Frames)}), ({}))
KESTRIN_DESCRIBE(GetIdioma, "",
                 ({KFIELD(GetIdioma, Texto), KFIELD(GetIdioma, Key), KFIELD(GetIdioma, Valor),
                   KFIELD(GetIdioma, Ing), KFIELD(GetIdioma, Esp), KFIELD(GetIdioma, Chin),
                   KFIELD(GetIdioma, Rus), KFIELD(GetIdioma, Jap)}),
                 ({}))
KESTRIN_DESCRIBE(GetAudioVolume, "",
                 ({KFIELD(GetAudioVolume, Tags), KFIELD(GetAudioVolume, Key), KFIELD(GetAudioVolume, Valor),
                   KFIELD(GetAudioVolume, Audios)}),
                 ({}))

// Values outside an encoding change nothing: every applier leaves the engine or the object as it was.

void GetGraphics::Update() {
    Valor = PlayerPrefs::GetInt(Key, 0);
    if (Valor < 0 || Valor > 2) return;
    int level = 2 - Valor;
    RenderState& r = Engine::Get().render();
    // A quality switch resets the level's shadow settings, so switch only when the level differs.
    if (r.quality.level != level) r.SetQualityLevel(level);
}

void GetShadows::Update() {
    Valor = PlayerPrefs::GetInt(Key, 0);
    static constexpr ShadowResolution kByChoice[] = {ShadowResolution::High, ShadowResolution::Medium,
                                                     ShadowResolution::Low};
    if (Valor < 0 || Valor > 2) return;
    Engine::Get().render().quality.shadowResolution = kByChoice[Valor];
}

void GetPost::Update() {
    Valor = PlayerPrefs::GetInt(Key, 0);
    if (Valor != 0 && Valor != 1) return;
    for (const Ref<Component>& r : PostScripts)
        if (Component* c = r.get()) c->SetEnabled(Valor == 0);
}

void GetPost::Validate(LevelWarnings& w) const {
    for (std::size_t i = 0; i < PostScripts.size(); ++i)
        if (!PostScripts[i]) w.Empty("PostScripts/" + std::to_string(i), "this entry is skipped");
}

void GetHud::Update() {
    Valor = PlayerPrefs::GetInt(Key, 0);
    GameObject* hud = Hud.get();
    if (!hud || (Valor != 0 && Valor != 1)) return;
    hud->SetActive(Valor == 0);
}

void GetHud::Validate(LevelWarnings& w) const {
    if (!Hud) w.Empty("Hud", "the heads-up display setting has no effect here");
}

void GetFrames::Update() {
    Valor = PlayerPrefs::GetInt(Key, 0);
    Application& app = Engine::Get().app();
    if (Valor == 0)
        app.targetFrameRate = 60;
    else if (Valor == 1)
        app.targetFrameRate = 30;
    Frames = app.targetFrameRate;
}

void GetIdioma::Awake() {
    // The label of the applier's own object; a level that names another one keeps it if the object has none.
    if (Text* own = GetComponent<Text>()) Texto = Ref<Text>(own);
}

void GetIdioma::Update() {
    Valor = PlayerPrefs::GetInt(Key, 0);
    Text* t = Texto.get();
    if (!t) return;
    switch (Valor) {
    case 0:
        t->text = Ing;
        break;
    case 1:
        t->text = Esp;
        break;
    case 2:
        t->text = Chin;
        break;
    case 3:
        t->text = Rus;
        break;
    case 4:
        t->text = Jap;
        break;
    default:
        break;
    }
}

void GetIdioma::Validate(LevelWarnings& w) const {
    if (!Texto && !GetComponent<Text>())
        w.Warn("Texto", "empty and no text label on this object: no text is changed");
}

void GetAudioVolume::Update() {
    Valor = PlayerPrefs::GetFloat(Key, prefkeys::kDefaultVolume);
    // Searched every frame, so objects that gain the tag later are covered from the next frame on.
    const std::vector<GameObject*>& found = Engine::Get().FindGameObjectsWithTag(Tags);
    Audios.clear();
    for (GameObject* g : found)
        Audios.emplace_back(g);
    for (GameObject* g : found)
        if (auto* s = g->GetComponent<AudioSource>()) s->volume = Valor;
}

void GetAudioVolume::Validate(LevelWarnings& w) const {
    if (Tags.empty()) w.Empty("Tags", "no audio source is reached");
    if (Key.empty()) w.Empty("Key", "the volume is read from the key \"\"");
}

} // namespace kestrin
