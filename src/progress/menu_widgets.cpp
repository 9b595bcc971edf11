#include "progress/menu_widgets.h"

#include "platform/app.h"
#include "platform/level.h"
#include "platform/ui.h"

namespace kestrin {

KESTRIN_DESCRIBE(DropdownDynamic, "",
                 ({KESTRIN_FIELD(DropdownDynamic, Drop), KESTRIN_FIELD(DropdownDynamic, DropTextActive),
                   KESTRIN_FIELD(DropdownDynamic, Selecting), KESTRIN_FIELD(DropdownDynamic, Desdeleting),
                   KESTRIN_FIELD(DropdownDynamic, SourceUI), KESTRIN_FIELD(DropdownDynamic, SelectAndPass)}),
                 ({KESTRIN_OP(DropdownDynamic, Selected), KESTRIN_OP(DropdownDynamic, Deselected)}))
KESTRIN_DESCRIBE(
    SelectedButtonsDynamic, "",
    ({KESTRIN_FIELD(SelectedButtonsDynamic, Boton), KESTRIN_FIELD(SelectedButtonsDynamic, StartInSelected),
      KESTRIN_FIELD(SelectedButtonsDynamic, BotonText), KESTRIN_FIELD(SelectedButtonsDynamic, NormalColor),
      KESTRIN_FIELD(SelectedButtonsDynamic, SelectedColor), KESTRIN_FIELD(SelectedButtonsDynamic, SourceUI),
      KESTRIN_FIELD(SelectedButtonsDynamic, SelectAndPass)}),
    ({KESTRIN_OP(SelectedButtonsDynamic, Selected), KESTRIN_OP(SelectedButtonsDynamic, Deselected)}))
KESTRIN_DESCRIBE(GenericButtonSound, "",
                 ({KESTRIN_FIELD(GenericButtonSound, SourceUI),
                   KESTRIN_FIELD(GenericButtonSound, SelectAndPass)}),
                 ({KESTRIN_OP(GenericButtonSound, SetSound)}))
KESTRIN_DESCRIBE(InfoManager, "",
                 ({KESTRIN_FIELD(InfoManager, Field), KESTRIN_FIELD(InfoManager, Password),
                   KESTRIN_FIELD(InfoManager, Info), KESTRIN_FIELD(InfoManager, Error)}),
                 ({KESTRIN_OP(InfoManager, ShowInfo)}))
KESTRIN_DESCRIBE(DropSocialMedia, "",
                 ({KESTRIN_FIELD(DropSocialMedia, Drop), KESTRIN_FIELD(DropSocialMedia, SocialPage),
                   KESTRIN_FIELD(DropSocialMedia, VideoChannel),
                   KESTRIN_FIELD(DropSocialMedia, PhotoProfile)}),
                 ({KESTRIN_OP(DropSocialMedia, Show)}))

namespace {

// Each menu scene holds one object tagged "UIFX" whose audio source plays the interface sounds.
Ref<AudioSource> InterfaceSource() {
    GameObject* g = Engine::Get().FindWithTag("UIFX");
    return Ref<AudioSource>(g ? g->GetComponent<AudioSource>() : nullptr);
}

void PlayOnce(const Ref<AudioSource>& source, const Asset<AudioClip>& clip) {
    if (AudioSource* s = source.get(); s && clip) s->PlayOneShot(clip);
}

void Colour(const Ref<Text>& label, const Color& c) {
    if (Text* t = label.get()) t->color = c;
}

void SetActive(const Ref<GameObject>& r, bool on) {
    if (GameObject* g = r.get()) g->SetActive(on);
}

} // namespace

// ---- DropdownDynamic ----

void DropdownDynamic::Awake() {
    Dropdown* d = GetComponent<Dropdown>();
    Drop = Ref<Dropdown>(d);
    DropTextActive = d ? d->captionText : Ref<Text>();
    SourceUI = InterfaceSource();
}

void DropdownDynamic::Selected() {
    Colour(DropTextActive, Selecting);
    PlayOnce(SourceUI, SelectAndPass);
}

void DropdownDynamic::Deselected() { Colour(DropTextActive, Desdeleting); }

// ---- SelectedButtonsDynamic ----

void SelectedButtonsDynamic::Awake() {
    Boton = Ref<Button>(GetComponent<Button>());
    BotonText = Ref<Text>(GetComponentInChildren<Text>());
    SourceUI = InterfaceSource();
    if (StartInSelected) SelectBoton();
    // A widget placed switched off is created without being enabled; its first enabling comes later and
    // selects like any other.
    selectedOnCreation_ = enabled();
}

void SelectedButtonsDynamic::OnEnable() {
    // The enabling that comes with creation finds the button already selected by it.
    if (selectedOnCreation_) {
        selectedOnCreation_ = false;
        return;
    }
    if (!StartInSelected) return;
    UISystem& ui = Engine::Get().ui();
    // A selection left on this button while its panel was hidden would make the new selection a no-op, and
    // the panel would open without its selection colour and sound.
    if (Button* b = Boton.get(); b && ui.selected() == &b->gameObject()) ui.Select(nullptr);
    SelectBoton();
}

void SelectedButtonsDynamic::SelectBoton() {
    if (Button* b = Boton.get()) b->Select();
}

void SelectedButtonsDynamic::Selected() {
    Colour(BotonText, SelectedColor);
    PlayOnce(SourceUI, SelectAndPass);
}

void SelectedButtonsDynamic::Deselected() { Colour(BotonText, NormalColor); }

// ---- GenericButtonSound ----

void GenericButtonSound::Awake() { SourceUI = InterfaceSource(); }

void GenericButtonSound::SetSound() { PlayOnce(SourceUI, SelectAndPass); }

// ---- InfoManager ----

void InfoManager::ShowInfo() {
    InputField* f = Field.get();
    if (!f) return;
    // Exact comparison: same characters, case-sensitive, no trimming.
    bool open = f->text == Password;
    SetActive(Info, open);
    SetActive(Error, !open);
}

void InfoManager::Validate(LevelWarnings& w) const {
    if (!Field) w.Empty("Field", "checking the typed text does nothing");
    if (!Info) w.Empty("Info", "the right text opens no panel");
    if (!Error) w.Empty("Error", "a wrong text shows no refusal");
}

// ---- DropSocialMedia ----

void DropSocialMedia::Show() {
    Dropdown* d = Drop.get();
    if (!d) return;
    const std::string* page = d->value == 0   ? &SocialPage
                              : d->value == 1 ? &VideoChannel
                              : d->value == 2 ? &PhotoProfile
                                              : nullptr;
    // The application opens http and https addresses only, without a shell, and logs a refusal otherwise.
    if (page) Engine::Get().app().OpenURL(*page);
}

void DropSocialMedia::Validate(LevelWarnings& w) const {
    if (!Drop) w.Empty("Drop", "no page is ever opened");
    for (auto* a : {&SocialPage, &VideoChannel, &PhotoProfile})
        if (!Application::IsWebAddress(*a))
            w.Warn("SocialPage/VideoChannel/PhotoProfile",
                   "\"" + *a + "\" is not an http or https address and will not be opened");
}

} // namespace kestrin
