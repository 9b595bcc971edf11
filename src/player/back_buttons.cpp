/*
 * Switches panels when an input button goes down: one group of objects is activated, then another
 * is deactivated. One component polls the fixed button "Cancel"; the other resolves a button name
 * in Awake from its Config and polls that name every frame, so Config has to be set before Awake
 * runs. References that resolve to nothing are skipped, so a half-filled component still does its
 * other half.
 */
#include "player/back_buttons.h"

#include "platform/input.h"
#include "platform/level.h"

namespace kestrin {

KESTRIN_DESCRIBE(BackButton, "", ({KESTRIN_FIELD(BackButton, Desactive), KESTRIN_FIELD(BackButton, Active)}),
                 ({}))
KESTRIN_DESCRIBE(
    BackButtonAlternate, "",
    ({KESTRIN_FIELD(BackButtonAlternate, Config), KESTRIN_FIELD(BackButtonAlternate, ButtonAndroid),
      KESTRIN_FIELD(BackButtonAlternate, ButtonWindows), KESTRIN_FIELD(BackButtonAlternate, BackButton),
      KESTRIN_FIELD(BackButtonAlternate, Result), KESTRIN_FIELD(BackButtonAlternate, Desactive),
      KESTRIN_FIELD(BackButtonAlternate, Active)}),
    ({KESTRIN_OP(BackButtonAlternate, Apply)}))

void BackButton::Validate(LevelWarnings& w) const {
    if (!Active) w.Empty("Active", "\"Cancel\" shows nothing");
    if (!Desactive) w.Empty("Desactive", "\"Cancel\" hides nothing");
}

// Showing before hiding: an object that is both ends hidden.
void BackButton::Update() {
    if (!Input::GetButtonDown("Cancel")) return;
    if (GameObject* a = Active.get()) a->SetActive(true);
    if (GameObject* d = Desactive.get()) d->SetActive(false);
}

void BackButtonAlternate::Validate(LevelWarnings& w) const {
    for (std::size_t i = 0; i < Active.size(); ++i)
        if (!Active[i])
            w.Warn("Active/" + std::to_string(i), "empty entry: skipped when the button is pressed");
    for (std::size_t i = 0; i < Desactive.size(); ++i)
        if (!Desactive[i])
            w.Warn("Desactive/" + std::to_string(i), "empty entry: skipped when the button is pressed");
}

// The button is chosen once: a profile pushed later governs only back buttons created after it.
void BackButtonAlternate::Awake() {
    // Whatever the level data put in Result is replaced here; with the defaults, Android gives
    // "PauseAndroid" and OnlyBack gives "Back".
    switch (Config) {
    case Configuration::Android:
        Result = ButtonAndroid;
        break;
    case Configuration::Windows:
        Result = ButtonWindows;
        break;
    case Configuration::OnlyBack:
        Result = BackButton;
        break;
    }
    // An unbound name only warns; Update keeps polling it.
    if (!Engine::Get().input().HasButton(Result))
        Debug::LogWarning("BackButtonAlternate on \"" + gameObject().name + "\" listens to the button \"" +
                          Result + "\", which the input settings do not bind: it never fires");
}

void BackButtonAlternate::Update() {
    if (Input::GetButtonDown(Result)) Apply();
}

// Also exposed as an operation, so it can run without a button press. It sets states rather than
// toggling them, so calling it twice asks for the same result, and an object in both lists ends
// hidden.
void BackButtonAlternate::Apply() {
    for (auto& ref : Active)
        if (GameObject* g = ref.get()) g->SetActive(true);
    for (auto& ref : Desactive)
        if (GameObject* g = ref.get()) g->SetActive(false);
}

} // namespace kestrin
