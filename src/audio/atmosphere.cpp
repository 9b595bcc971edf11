/*
 * Fades background sound frame by frame from plain on/off flags. When the player crosses a box
 * zone's trigger, the zone raises its own flag, lowers that of the global ambience and, if
 * supressMode asks for it, switches the mixer suppressor on; leaving reverses this. The handlers
 * touch no volume themselves: each Update hands Fade the current value, the target its flag
 * selects and a time step, so a change of mind in mid-fade carries on from the level reached.
 * Awake has to run before that, as the zone and the ambience look up their references there.
 */
#include "audio/atmosphere.h"

#include "platform/level.h"

namespace kestrin {

KESTRIN_DESCRIBE(GlobalAtmosphere, "",
                 ({KESTRIN_FIELD(GlobalAtmosphere, maxVolume), KESTRIN_FIELD(GlobalAtmosphere, minVolume)}),
                 ({KESTRIN_OP(GlobalAtmosphere, StartAtmosphere),
                   KESTRIN_OP(GlobalAtmosphere, StopAtmosphere)}))
KESTRIN_DESCRIBE(AudioSupressor, "",
                 ({KESTRIN_FIELD(AudioSupressor, audioMixers), KESTRIN_FIELD(AudioSupressor, maxLowpass),
                   KESTRIN_FIELD(AudioSupressor, minLowpass), KESTRIN_FIELD(AudioSupressor, currentLowpass)}),
                 ({KESTRIN_OP(AudioSupressor, Supress), KESTRIN_OP(AudioSupressor, Normal)}))
KESTRIN_DESCRIBE(AudioBoxZone, "",
                 ({KESTRIN_FIELD(AudioBoxZone, gizmoColor), KESTRIN_FIELD(AudioBoxZone, maxVolume),
                   KESTRIN_FIELD(AudioBoxZone, minVolume), KESTRIN_FIELD(AudioBoxZone, supressMode),
                   KESTRIN_FIELD(AudioBoxZone, autoRename)}),
                 ({}))

namespace {

void WarnIfSilent(LevelWarnings& w, const Component& c, const char* field, const char* consequence) {
    if (!c.GetComponent<AudioSource>()) w.Warn(field, consequence);
}

} // namespace

// ---- GlobalAtmosphere ----

void GlobalAtmosphere::Awake() { source_ = GetComponent<AudioSource>(); }

// The source's own volume is the fade state, so a volume set from elsewhere becomes the next
// starting point. Without a source the frame does nothing.
void GlobalAtmosphere::Update() {
    if (auto* s = source_.get())
        s->volume = Fade(s->volume, playAtmosphere_ ? maxVolume : minVolume, Time::deltaTime());
}

void GlobalAtmosphere::Validate(LevelWarnings& w) const {
    WarnIfSilent(w, *this, "source", "the object has no audio source: the ambience has nothing to fade");
}

// ---- AudioSupressor ----

void AudioSupressor::Supress() {
    // Tested before the flag is set, so repeated calls while already muffled log nothing.
    if (!supress_)
        Debug::Log(*this, "muffling starts, LowpassInterior falls toward " + FormatFloat(minLowpass) + " Hz");
    supress_ = true;
}

// Only flips the flag; the cutoff climbs in later Updates from wherever it stands.
void AudioSupressor::Normal() {
    if (supress_)
        Debug::Log(*this,
                   "muffling clears, LowpassInterior climbs back toward " + FormatFloat(maxLowpass) + " Hz");
    supress_ = false;
}

void AudioSupressor::Update() {
    // Muffling sets in four times as fast as it clears.
    float dt = Time::deltaTime();
    // The factor scales the time step, not the target: a 0.02 s frame counts as 0.04 s while
    // muffling and as 0.01 s while clearing.
    currentLowpass =
        supress_ ? Fade(currentLowpass, minLowpass, 2 * dt) : Fade(currentLowpass, maxLowpass, 0.5f * dt);
    static const std::string kParam = "LowpassInterior";
    // One cutoff serves all the mixers and is written every frame, even once it has settled.
    for (const auto& m : audioMixers)
        if (auto* mixer = m.get()) mixer->SetFloat(kParam, currentLowpass);
}

void AudioSupressor::Validate(LevelWarnings& w) const {
    // Just a place for GetFloat to write to; what counts below is whether the call succeeds.
    float v = 0;
    for (std::size_t i = 0; i < audioMixers.size(); ++i) {
        const std::string field = "audioMixers/" + std::to_string(i);
        // The empty test has to come first, because the other branch dereferences the entry.
        if (!audioMixers[i])
            w.Warn(field, "empty entry: skipped");
        else if (!audioMixers[i]->GetFloat("LowpassInterior", v))
            w.Warn(field, "mixer \"" + audioMixers[i]->name +
                              "\" exposes no \"LowpassInterior\": its cutoff never moves");
    }
}

// ---- AudioBoxZone ----

void AudioBoxZone::Awake() {
    source_ = GetComponent<AudioSource>();
    bCollider_ = GetComponent<BoxCollider>();
    // Looked up once, so an ambience created later is not picked up by this zone. The suppressor
    // is searched for at each crossing instead.
    atmosphere_ = Engine::Get().FindObjectOfType<GlobalAtmosphere>();
}

void AudioBoxZone::Update() {
    if (auto* s = source_.get())
        s->volume = Fade(s->volume, isIn_ ? maxVolume : minVolume, Time::deltaTime());
}

void AudioBoxZone::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag("Player")) return;
    isIn_ = true;
    Debug::Log(*this, "zone sound rising, ambience falling");
    if (auto* a = atmosphere_.get()) a->StopAtmosphere();
    // The flags are plain: no zone count, so a level with overlapping zones hears the last change.
    if (supressMode == AudioSupressor::Supressor::Supress)
        if (auto* s = Engine::Get().FindObjectOfType<AudioSupressor>()) s->Supress();
}

void AudioBoxZone::OnTriggerExit(Collider& other) {
    if (!other.CompareTag("Player")) return;
    isIn_ = false;
    Debug::Log(*this, "zone sound falling, ambience rising");
    if (auto* a = atmosphere_.get()) a->StartAtmosphere();
    if (supressMode == AudioSupressor::Supressor::Supress)
        if (auto* s = Engine::Get().FindObjectOfType<AudioSupressor>()) s->Normal();
}

// The box and the source are checked separately, and each yields at most one warning, since its
// setting can be read only if it exists.
void AudioBoxZone::Validate(LevelWarnings& w) const {
    auto* box = GetComponent<BoxCollider>();
    if (!box)
        w.Warn("bCollider", "the object has no box volume: the zone never notices the player");
    else if (!box->isTrigger)
        w.Warn("bCollider", "the box volume is not a trigger: the zone never notices the player");
    auto* s = GetComponent<AudioSource>();
    if (!s)
        w.Warn("source", "the object has no audio source: the zone fades nothing");
    else if (!s->loop)
        w.Warn("source", "the zone's audio source does not loop: its sound ends while the player is inside");
}

} // namespace kestrin
