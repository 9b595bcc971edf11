/*
 * Runs a code-entry panel and a gate that depends on collected items. Action compares the typed
 * text with Password and either opens or shows the error object, while Skip opens without
 * comparing. Recolector counts entering "Tank" colliders up to Costo and tints an icon for each.
 * Checador reads that counter through the tagged player and switches its two lists once the count
 * is reached. It looks only at the moment a player enters, so collecting the last item does not
 * open the gate by itself.
 */
#include "scripting/code_panel.h"

namespace kestrin {

KESTRIN_DESCRIBE(
    CodeActivationObject, "",
    ({KESTRIN_FIELD(CodeActivationObject, Password), KESTRIN_FIELD(CodeActivationObject, PasswordField),
      KESTRIN_FIELD(CodeActivationObject, SyntaxCorrect), KESTRIN_FIELD(CodeActivationObject, SyntaxError),
      KESTRIN_FIELD(CodeActivationObject, ForActive), KESTRIN_FIELD(CodeActivationObject, ForDesactive)}),
    ({KESTRIN_OP(CodeActivationObject, Action), KESTRIN_OP(CodeActivationObject, Skip)}))
KESTRIN_DESCRIBE(Recolector, "",
                 ({KESTRIN_FIELD(Recolector, ValorActual), KESTRIN_FIELD(Recolector, Costo),
                   KESTRIN_FIELD(Recolector, Sprites), KESTRIN_FIELD(Recolector, NotFound),
                   KESTRIN_FIELD(Recolector, YesFound)}),
                 ({}))
KESTRIN_DESCRIBE(Checador, "", ({KESTRIN_FIELD(Checador, ToActive), KESTRIN_FIELD(Checador, ToDesactive)}),
                 ({}))

namespace {
void SetActive(const Ref<GameObject>& r, bool active) {
    if (GameObject* g = r.get()) g->SetActive(active);
}

// Icon position counted from 1; a position past the list or an empty slot tints nothing.
void Tint(const std::vector<Ref<Image>>& icons, int position, const Color& c) {
    // With four icons, positions 1 to 4 pass. Zero needs its own test: it would get past the size
    // check and then index slot -1.
    if (position < 1 || static_cast<std::size_t>(position) > icons.size()) return;
    if (Image* i = icons[static_cast<std::size_t>(position - 1)].get()) i->color = c;
}
} // namespace

// ---- CodeActivationObject ----

void CodeActivationObject::Action() {
    InputField* field = PasswordField.get();
    if (!field) return;
    // Exact text: no trimming, no case folding.
    if (field->text == Password) {
        Open();
        SetActive(SyntaxCorrect, true);
        SetActive(SyntaxError, false);
    } else {
        // Only the two message objects change: a wrong code after a correct one does not undo what
        // Open switched.
        SetActive(SyntaxCorrect, false);
        SetActive(SyntaxError, true);
    }
}

void CodeActivationObject::Skip() { Open(); }

void CodeActivationObject::Open() {
    // The off list is applied last, so an object in both lists ends up inactive.
    SetAllActive(ForActive, true);
    SetAllActive(ForDesactive, false);
}

void CodeActivationObject::Validate(LevelWarnings& w) const {
    if (!PasswordField) w.Empty("PasswordField", "Action does nothing; Skip still opens");
    if (!SyntaxCorrect) w.Empty("SyntaxCorrect", "a correct code shows no success object");
    if (!SyntaxError) w.Empty("SyntaxError", "a wrong code shows no error object");
    WarnEmptySlots(w, "ForActive", ForActive);
    WarnEmptySlots(w, "ForDesactive", ForDesactive);
}

// ---- Recolector ----

void Recolector::Start() { Tint(Sprites, Costo, NotFound); }

void Recolector::OnTriggerEnter(Collider& other) {
    // The count stops at Costo. With Costo at 0 and the default count of 0, the second test holds
    // at once and nothing is counted.
    if (!other.CompareTag("Tank") || ValorActual >= Costo) return;
    // Uses the count before it grows, since icon positions start at 1. With Costo 3, Start gives
    // icon 3 the NotFound color; the three items then tint icons 1, 2 and 3, the last one
    // replacing that color.
    Tint(Sprites, ValorActual + 1, YesFound);
    ++ValorActual;
    LogState(gameObject().name + " collected " + std::to_string(ValorActual) + " of " +
             std::to_string(Costo));
}

void Recolector::Validate(LevelWarnings& w) const {
    if (Costo < 1)
        w.Warn("Costo", "below 1: nothing is ever counted");
    else if (static_cast<std::size_t>(Costo) > Sprites.size())
        w.Warn("Sprites", "fewer icons than Costo: no icon is tinted at start, items past the last icon "
                          "count without an icon");
    WarnEmptySlots(w, "Sprites", Sprites, "empty slot: that item counts without an icon");
}

// ---- Checador ----

void Checador::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag("Player")) return;
    // The search for the collector starts from the object found by tag, not from the collider that
    // entered.
    GameObject* player = Engine::Get().FindWithTag("Player");
    if (!player) return;
    Recolector* r = player->GetComponentInParent<Recolector>();
    // The count is compared but not spent, so each later entry applies the lists again. With Costo
    // 0 the gate opens with nothing collected.
    if (!r || r->ValorActual < r->Costo) return;
    SetAllActive(ToActive, true);
    SetAllActive(ToDesactive, false);
}

void Checador::Validate(LevelWarnings& w) const {
    WarnEmptySlots(w, "ToActive", ToActive);
    WarnEmptySlots(w, "ToDesactive", ToDesactive);
}

} // namespace kestrin
