/*
 * Links the widgets of the settings menu to stored preferences. Awake reads the key and moves the
 * widget silently; Setting takes the widget's value and writes it back under the same key. Nothing
 * here touches the engine: the appliers poll those keys, so a control and its applier must agree
 * on both key and encoding. The dropdown controls share two helpers and differ in their keys and
 * limits, and SettingGui also switches the gamepad objects.
 */
#include "progress/settings_controls.h"

#include "platform/level.h"
#include "platform/prefs.h"
#include "platform/ui.h"

namespace kestrin {

// Six controls have the same fields and operation, so one macro describes them. SettingGui is
// written out because it has two more fields.
#define KESTRIN_DROPDOWN_CONTROL(C)                                                                          \
    KESTRIN_DESCRIBE(C, "", ({KESTRIN_FIELD(C, Drop), KESTRIN_FIELD(C, Key), KESTRIN_FIELD(C, Valor)}),      \
                     ({KESTRIN_OP(C, Setting)}))
KESTRIN_DROPDOWN_CONTROL(SaveGrapchis)
KESTRIN_DROPDOWN_CONTROL(SaveShadows)
KESTRIN_DROPDOWN_CONTROL(SavePost)
KESTRIN_DROPDOWN_CONTROL(SaveHud)
KESTRIN_DROPDOWN_CONTROL(SaveFrames)
KESTRIN_DROPDOWN_CONTROL(SaveIdioma)
#undef KESTRIN_DROPDOWN_CONTROL
KESTRIN_DESCRIBE(SettingGui, "",
                 ({KESTRIN_FIELD(SettingGui, Xbox), KESTRIN_FIELD(SettingGui, Ps4),
                   KESTRIN_FIELD(SettingGui, Drop), KESTRIN_FIELD(SettingGui, Key),
                   KESTRIN_FIELD(SettingGui, Valor)}),
                 ({KESTRIN_OP(SettingGui, Setting)}))
KESTRIN_DESCRIBE(SaveAudio, "",
                 ({KESTRIN_FIELD(SaveAudio, Slid), KESTRIN_FIELD(SaveAudio, Key),
                   KESTRIN_FIELD(SaveAudio, Valor)}),
                 ({KESTRIN_OP(SaveAudio, Setting)}))
KESTRIN_DESCRIBE(SaveSensPad, "",
                 ({KESTRIN_FIELD(SaveSensPad, Slid), KESTRIN_FIELD(SaveSensPad, Key),
                   KESTRIN_FIELD(SaveSensPad, Valor), KESTRIN_FIELD(SaveSensPad, ValorPorDefecto)}),
                 ({KESTRIN_OP(SaveSensPad, Setting)}))

namespace {

// Number of choices each dropdown control knows (and shows when created).
constexpr int kQualityChoices = 3;
// Also used for the frame rate, whose two choices GetFrames turns into 60 and 30.
constexpr int kOnOffChoices = 2;
// Matches cases 0 to 4 in GetIdioma::Update; a further language needs a change in both places.
constexpr int kLanguages = 5;
// Style 0 shows neither gamepad object, 1 shows Xbox and 2 shows Ps4.
constexpr int kPadStyles = 3;

// When created: the stored choice is shown only if it is a known one; anything else leaves the index the
// level data gave. The dropdown is moved without notification, so creating the menu stores nothing.
void ReadChoice(const std::string& key, int& valor, const Ref<Dropdown>& drop, int choices) {
    // The raw number is kept even if it is not shown: a stored 7 with three choices leaves valor
    // at 7 and the dropdown where it was.
    valor = PlayerPrefs::GetInt(key, 0);
    if (valor < 0 || valor >= choices) return;
    if (Dropdown* d = drop.get()) d->SetValueWithoutNotify(valor);
}

// Setting: the selected index is stored if it is below `limit` (a negative limit stores any index).
void StoreChoice(const std::string& key, int& valor, const Ref<Dropdown>& drop, int limit) {
    Dropdown* d = drop.get();
    if (!d) return;
    int index = d->value;
    // With a limit of 3, index 2 is stored and 3 is ignored. The test comes before valor changes,
    // so a refused index leaves both the field and the store untouched.
    if (limit >= 0 && (index < 0 || index >= limit)) return;
    valor = index;
    PlayerPrefs::SetInt(key, valor);
}

// Only the sign matters to StoreChoice.
constexpr int kAnyIndex = -1;

// The widget arrives as a plain bool so that dropdown and slider controls can share this check.
void WarnControl(LevelWarnings& w, bool hasControl, const char* field, const std::string& key) {
    if (!hasControl) w.Empty(field, "the stored choice is neither shown nor changed");
    if (key.empty()) w.Empty("Key", "the choice is stored under \"\", which no applier reads by default");
}

} // namespace

// Awake and Setting use the same limit, so whatever Setting stores can be shown again later.
void SaveGrapchis::Awake() { ReadChoice(Key, Valor, Drop, kQualityChoices); }
void SaveGrapchis::Setting() { StoreChoice(Key, Valor, Drop, kQualityChoices); }
void SaveGrapchis::Validate(LevelWarnings& w) const { WarnControl(w, bool(Drop), "Drop", Key); }

void SaveShadows::Awake() { ReadChoice(Key, Valor, Drop, kQualityChoices); }
void SaveShadows::Setting() { StoreChoice(Key, Valor, Drop, kQualityChoices); }
void SaveShadows::Validate(LevelWarnings& w) const { WarnControl(w, bool(Drop), "Drop", Key); }

void SavePost::Awake() { ReadChoice(Key, Valor, Drop, kOnOffChoices); }
void SavePost::Setting() { StoreChoice(Key, Valor, Drop, kOnOffChoices); }
void SavePost::Validate(LevelWarnings& w) const { WarnControl(w, bool(Drop), "Drop", Key); }

void SaveHud::Awake() { ReadChoice(Key, Valor, Drop, kOnOffChoices); }
// Without a limit an index above 1 is stored too; ReadChoice would then not show it, and GetHud
// would leave the display unchanged.
void SaveHud::Setting() { StoreChoice(Key, Valor, Drop, kAnyIndex); }
void SaveHud::Validate(LevelWarnings& w) const { WarnControl(w, bool(Drop), "Drop", Key); }

void SaveFrames::Awake() { ReadChoice(Key, Valor, Drop, kOnOffChoices); }
void SaveFrames::Setting() { StoreChoice(Key, Valor, Drop, kAnyIndex); }
void SaveFrames::Validate(LevelWarnings& w) const { WarnControl(w, bool(Drop), "Drop", Key); }

void SaveIdioma::Awake() { ReadChoice(Key, Valor, Drop, kLanguages); }
void SaveIdioma::Setting() { StoreChoice(Key, Valor, Drop, kAnyIndex); }
void SaveIdioma::Validate(LevelWarnings& w) const { WarnControl(w, bool(Drop), "Drop", Key); }

// ---- SettingGui ----

bool SettingGui::ShowPads(int style) {
    // Tested before either object is touched, so an unknown style keeps both as they were.
    if (style < 0 || style >= kPadStyles) return false;
    if (GameObject* x = Xbox.get()) x->SetActive(style == 1);
    if (GameObject* p = Ps4.get()) p->SetActive(style == 2);
    return true;
}

void SettingGui::Awake() {
    Valor = PlayerPrefs::GetInt(Key, 0);
    // ShowPads refuses the same values, but the early return also keeps the dropdown from moving
    // to them.
    if (Valor < 0 || Valor >= kPadStyles) return;
    if (Dropdown* d = Drop.get()) d->SetValueWithoutNotify(Valor);
    ShowPads(Valor);
}

void SettingGui::Setting() {
    StoreChoice(Key, Valor, Drop, kAnyIndex);
    // StoreChoice did nothing without a dropdown, so the gamepad objects are left alone as well.
    if (!Drop) return;
    // The objects follow what the store now holds, not the dropdown.
    ShowPads(PlayerPrefs::GetInt(Key, 0));
}

void SettingGui::Validate(LevelWarnings& w) const {
    WarnControl(w, bool(Drop), "Drop", Key);
    if (!Xbox) w.Empty("Xbox", "the Xbox style shows no gamepad object");
    if (!Ps4) w.Empty("Ps4", "the PlayStation 4 style shows no gamepad object");
}

// ---- Sliders ----

void SaveAudio::Awake() {
    // Key is empty by default, so the level data has to name it, and it must match the Key of the
    // GetAudioVolume that is meant to follow this slider.
    Valor = PlayerPrefs::GetFloat(Key, prefkeys::kDefaultVolume);
    // A notification here would run Setting and write the default to the store before the player
    // chose anything.
    if (Slider* s = Slid.get()) s->SetValueWithoutNotify(Valor);
}

void SaveAudio::Setting() {
    Slider* s = Slid.get();
    if (!s) return;
    // Stored as the slider gives it, with no range check; GetAudioVolume hands the same number to
    // the audio sources.
    Valor = s->value;
    PlayerPrefs::SetFloat(Key, Valor);
}

void SaveAudio::Validate(LevelWarnings& w) const { WarnControl(w, bool(Slid), "Slid", Key); }

void SaveSensPad::Awake() {
    // The fallback belongs to this object, unlike the shared volume default, and is 0 unless the
    // level data sets it.
    Valor = PlayerPrefs::GetFloat(Key, ValorPorDefecto);
    if (Slider* s = Slid.get()) s->SetValueWithoutNotify(Valor);
}

void SaveSensPad::Setting() {
    Slider* s = Slid.get();
    if (!s) return;
    Valor = s->value;
    PlayerPrefs::SetFloat(Key, Valor);
}

void SaveSensPad::Validate(LevelWarnings& w) const { WarnControl(w, bool(Slid), "Slid", Key); }

} // namespace kestrin
