/*
 * Carries stored settings into the running game by polling. Each Update reads its preference into
 * Valor, checks it where the setting is a numbered choice, and writes the outcome to the render
 * state, the application or scene objects. A newly stored value therefore takes effect at the next
 * Update without any notification, and whatever else writes the same target is overwritten. A
 * choice that was never stored reads as 0, the first choice of its setting.
 */
#include "progress/settings_appliers.h"

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/level.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace kestrin {

KESTRIN_DESCRIBE(GetGraphics, "", ({KESTRIN_FIELD(GetGraphics, Key), KESTRIN_FIELD(GetGraphics, Valor)}),
                 ({}))
KESTRIN_DESCRIBE(GetShadows, "", ({KESTRIN_FIELD(GetShadows, Key), KESTRIN_FIELD(GetShadows, Valor)}), ({}))
KESTRIN_DESCRIBE(GetPost, "",
                 ({KESTRIN_FIELD(GetPost, Key), KESTRIN_FIELD(GetPost, Valor),
                   KESTRIN_FIELD(GetPost, PostScripts)}),
                 ({}))
KESTRIN_DESCRIBE(GetHud, "",
                 ({KESTRIN_FIELD(GetHud, Hud), KESTRIN_FIELD(GetHud, Key), KESTRIN_FIELD(GetHud, Valor)}),
                 ({}))
KESTRIN_DESCRIBE(GetFrames, "",
                 ({KESTRIN_FIELD(GetFrames, Key), KESTRIN_FIELD(GetFrames, Valor),
                   KESTRIN_FIELD(GetFrames, Frames)}),
                 ({}))
KESTRIN_DESCRIBE(GetIdioma, "",
                 ({KESTRIN_FIELD(GetIdioma, Texto), KESTRIN_FIELD(GetIdioma, Key),
                   KESTRIN_FIELD(GetIdioma, Valor), KESTRIN_FIELD(GetIdioma, Ing),
                   KESTRIN_FIELD(GetIdioma, Esp), KESTRIN_FIELD(GetIdioma, Chin),
                   KESTRIN_FIELD(GetIdioma, Rus), KESTRIN_FIELD(GetIdioma, Jap)}),
                 ({}))
KESTRIN_DESCRIBE(GetAudioVolume, "",
                 ({KESTRIN_FIELD(GetAudioVolume, Tags), KESTRIN_FIELD(GetAudioVolume, Key),
                   KESTRIN_FIELD(GetAudioVolume, Valor), KESTRIN_FIELD(GetAudioVolume, Audios)}),
                 ({}))

// Values outside an encoding change nothing: every applier leaves the engine or the object as it was.

void GetGraphics::Update() {
    // Valor keeps the raw stored number even when it is rejected below, so it shows what was read,
    // not what is in force.
    Valor = PlayerPrefs::GetInt(Key, 0);
    if (Valor < 0 || Valor > 2) return;
    // The stored order runs opposite to the engine's levels: choice 0 becomes level 2, 1 stays 1
    // and 2 becomes 0.
    int level = 2 - Valor;
    RenderState& r = Engine::Get().render();
    // A quality switch resets the level's shadow settings, so switch only when the level differs.
    if (r.quality.level != level) r.SetQualityLevel(level);
}

void GetShadows::Update() {
    Valor = PlayerPrefs::GetInt(Key, 0);
    // Indexed by the stored choice, so reordering the entries would change the meaning of saved
    // settings.
    static constexpr ShadowResolution kByChoice[] = {ShadowResolution::High, ShadowResolution::Medium,
                                                     ShadowResolution::Low};
    if (Valor < 0 || Valor > 2) return;
    // Written every frame without a comparison, which restores the choice after GetGraphics
    // switches the level and resets the shadow settings.
    Engine::Get().render().quality.shadowResolution = kByChoice[Valor];
}

void GetPost::Update() {
    Valor = PlayerPrefs::GetInt(Key, 0);
    // 0 means on and 1 means off, so a stored 1 disables every listed component.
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
    // Reads the target back instead of the choice: with an unknown value it shows what other code
    // set, such as the 200 of FPS_SS::Start.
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
    // The text is assigned every frame, so another writer to this label is soon overruled. An
    // empty translation gives an empty label; no other language steps in.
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
    // A label on the object itself is enough, because Awake puts it into Texto.
    if (!Texto && !GetComponent<Text>())
        w.Warn("Texto", "empty and no text label on this object: no text is changed");
}

void GetAudioVolume::Update() {
    // SaveAudio::Awake falls back to the same default, so slider and sound agree before a volume
    // is first stored.
    Valor = PlayerPrefs::GetFloat(Key, prefkeys::kDefaultVolume);
    // Searched every frame, so objects that gain the tag later are covered from the next frame on.
    const std::vector<GameObject*>& found = Engine::Get().FindGameObjectsWithTag(Tags);
    // Rebuilt from each search, so an object that lost the tag drops out of the list but keeps the
    // volume it was last given.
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
