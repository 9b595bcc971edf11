/*
 * Moves the player from scene to scene, or out of the game. Cargar is given a scene name by its
 * caller, while CargarJuego uses the one it read from the preferences in Start; both run the same
 * coroutine, which swaps MainObject for the loading screen, fills the bar, holds the new scene
 * back during the delay screen and restores the old screen if the load fails. The two timed
 * loaders arm Invoke in Start and load without any screens. The other components load directly by
 * name, show a fade object or quit.
 */
#include "progress/scene_loading.h"

#include "platform/app.h"
#include "platform/level.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "platform/ui.h"

namespace kestrin {

KESTRIN_DESCRIBE(Cargar, "",
                 ({KESTRIN_FIELD(Cargar, Imagen), KESTRIN_FIELD(Cargar, DelayTime),
                   KESTRIN_FIELD(Cargar, MainObject), KESTRIN_FIELD(Cargar, DelayScreen),
                   KESTRIN_FIELD(Cargar, LoadingScreen)}),
                 ({KESTRIN_OP(Cargar, Comenzar)}))
KESTRIN_DESCRIBE(CargarJuego, "",
                 ({KESTRIN_FIELD(CargarJuego, Key), KESTRIN_FIELD(CargarJuego, Valor),
                   KESTRIN_FIELD(CargarJuego, UltimaPartida), KESTRIN_FIELD(CargarJuego, Imagen),
                   KESTRIN_FIELD(CargarJuego, DelayTime), KESTRIN_FIELD(CargarJuego, MainObject),
                   KESTRIN_FIELD(CargarJuego, DelayScreen), KESTRIN_FIELD(CargarJuego, LoadingScreen)}),
                 ({KESTRIN_OP(CargarJuego, Comenzar)}))
KESTRIN_DESCRIBE(CargarPorTiempo, "",
                 ({KESTRIN_FIELD(CargarPorTiempo, SceneTo), KESTRIN_FIELD(CargarPorTiempo, Timer)}),
                 ({KESTRIN_OP(CargarPorTiempo, Cargar)}))
KESTRIN_DESCRIBE(RecargarPorTiempo, "",
                 ({KESTRIN_FIELD(RecargarPorTiempo, Key), KESTRIN_FIELD(RecargarPorTiempo, SceneTo),
                   KESTRIN_FIELD(RecargarPorTiempo, Tiempo)}),
                 ({KESTRIN_OP(RecargarPorTiempo, Recargar)}))
KESTRIN_DESCRIBE(SimpleLoader, "", ({}), ({KESTRIN_OP(SimpleLoader, Cargar)}))
KESTRIN_DESCRIBE(FinishScene, "", ({KESTRIN_FIELD(FinishScene, TagTo), KESTRIN_FIELD(FinishScene, FadeOut)}),
                 ({}))
KESTRIN_DESCRIBE(Salir, "", ({}), ({KESTRIN_OP(Salir, Saliendo)}))

namespace {

// The background load reports 0.9 once the scene is built and only waits for activation.
constexpr float kReady = 0.9f;

// An empty reference is skipped, so each screen of a loader is optional.
void SetActive(const Ref<GameObject>& r, bool on) {
    if (GameObject* g = r.get()) g->SetActive(on);
}

// The loading screens of Cargar and CargarJuego, which share their fields by name.
template <typename Loader>
Sequence LoadingSequence(Loader& self, std::shared_ptr<AsyncOperation>& slot, std::string escena) {
    // The coroutine outlives the call that started it, so escena is held by value and op is its
    // own share of the operation: a later load may overwrite slot without taking the operation
    // from this loop.
    std::shared_ptr<AsyncOperation> op = SceneManagement::LoadSceneAsync(escena);
    slot = op;
    op->allowSceneActivation = true;
    SetActive(self.MainObject, false);
    SetActive(self.LoadingScreen, true);
    while (!op->isDone()) {
        float progress = op->progress();
        // Progress is rescaled so that the bar is full when the scene is built: 0.45 fills half,
        // 0.9 fills all, and 1.0 would give 1.11 and is clamped to 1.
        if (Image* bar = self.Imagen.get()) bar->fillAmount = Clamp01(progress / kReady);
        if (progress >= kReady) {
            // Clearing the flag holds the built scene back for DelayTime. It must be set again
            // after the wait, or the operation would go on waiting for activation and the loop
            // would not end.
            op->allowSceneActivation = false;
            SetActive(self.DelayScreen, true);
            co_await WaitSeconds(self.DelayTime);
            op->allowSceneActivation = true;
        }
        // Hands control back until the next frame; without it the loop would spin inside one frame
        // while the load made no visible progress.
        co_await NextFrame();
    }
    if (op->failed()) {
        // The engine has said why; without this the player would wait on a loading screen forever.
        Debug::LogWarning(self.ClassName() + " on \"" + self.gameObject().name + "\": scene \"" + escena +
                          "\" was not loaded; the screen it left is shown again");
        // The load may fail before or after the delay screen came up, so both screens are switched
        // off whichever was showing.
        SetActive(self.LoadingScreen, false);
        SetActive(self.DelayScreen, false);
        SetActive(self.MainObject, true);
    }
}

template <typename Loader> void ValidateScreens(const Loader& self, LevelWarnings& w) {
    if (!self.Imagen) w.Empty("Imagen", "the load runs without a loading bar");
    if (!self.MainObject) w.Empty("MainObject", "nothing is hidden when loading begins");
    if (!self.LoadingScreen) w.Empty("LoadingScreen", "no loading screen is shown");
    if (!self.DelayScreen) w.Empty("DelayScreen", "the delay passes with no delay screen");
    // The sequence switches MainObject off before its first wait, so a loader placed beneath it
    // goes inactive too.
    if (const GameObject* m = self.MainObject.get())
        if (self.transform().IsChildOf(m->transform()))
            w.Warn("MainObject",
                   "holds the loader itself: hiding it ends the loading sequence, so the delay screen "
                   "and the held activation never happen");
}

} // namespace

// ---- Cargar ----

void Cargar::Comenzar(std::string escena) { StartSequence(Cargando(std::move(escena))); }

// Not a coroutine itself: it moves the name into LoadingSequence, whose frame then owns it.
Sequence Cargar::Cargando(std::string escena) { return LoadingSequence(*this, op_, std::move(escena)); }

void Cargar::Validate(LevelWarnings& w) const { ValidateScreens(*this, w); }

// ---- CargarJuego ----

void CargarJuego::Start() {
    Valor = PlayerPrefs::GetString(Key, prefkeys::kMenuScene);
    UltimaPartida = Valor;
}

// Uses the name as read in Start; a key written after that is not noticed here. With nothing
// stored the name is "Menu".
void CargarJuego::Comenzar() { StartSequence(Cargando(UltimaPartida)); }

Sequence CargarJuego::Cargando(std::string escena) { return LoadingSequence(*this, op_, std::move(escena)); }

void CargarJuego::Validate(LevelWarnings& w) const { ValidateScreens(*this, w); }

// ---- CargarPorTiempo ----

void CargarPorTiempo::Start() { Invoke("Cargar", Timer); }

// Start reaches this method through the string "Cargar", so a rename must change that string and
// the KESTRIN_OP entry together.
void CargarPorTiempo::Cargar() { SceneManagement::LoadSceneAsync(SceneTo)->allowSceneActivation = true; }

void CargarPorTiempo::Validate(LevelWarnings& w) const {
    if (SceneTo.empty()) w.Empty("SceneTo", "the timed load is refused by the scene catalogue");
}

// ---- RecargarPorTiempo ----

void RecargarPorTiempo::Awake() { SceneTo = PlayerPrefs::GetString(Key, prefkeys::kMenuScene); }

// Awake has by now replaced SceneTo with the stored name, or with "Menu" if the key is absent, so
// a name set in level data is not the one loaded.
void RecargarPorTiempo::Start() { Invoke("Recargar", Tiempo); }

void RecargarPorTiempo::Recargar() { SceneManagement::LoadSceneAsync(SceneTo)->allowSceneActivation = true; }

// ---- SimpleLoader ----

void SimpleLoader::Cargar(std::string Name) { SceneManagement::LoadScene(Name); }

// ---- FinishScene ----

void FinishScene::OnTriggerEnter(Collider& other) {
    // Only the tagged object counts, and reaching the end just switches FadeOut on; no load starts
    // here.
    if (!other.gameObject().CompareTag(TagTo)) return;
    if (GameObject* f = FadeOut.get()) f->SetActive(true);
}

void FinishScene::Validate(LevelWarnings& w) const {
    if (!FadeOut) w.Empty("FadeOut", "reaching the end of the level shows nothing");
}

// ---- Salir ----

void Salir::Saliendo() { Engine::Get().app().Quit(); }

// No tag is compared, unlike in FinishScene: whichever collider enters leads to Quit.
void Salir::OnTriggerEnter(Collider&) { Saliendo(); }

} // namespace kestrin
