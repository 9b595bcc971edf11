/*
 * Gives level objects four sound behaviours: fading a group of sources as a tagged body enters or
 * leaves a trigger, repeating a cue at a drawn period, putting low-pass filters on sources, and
 * playing a random clip on enable. The trigger callbacks only flip a flag, which the per-frame
 * update turns into a fade target. At run time missing references and empty lists are passed over
 * silently, so the Validate methods are where a level's gaps get reported.
 */
#include "audio/ambient.h"

#include "platform/level.h"
#include "platform/prefs.h"

#include <cmath>

namespace kestrin {

KESTRIN_DESCRIBE_RECORD(TriggerAmbient::GizmoSource,
                        ({KESTRIN_FIELD(TriggerAmbient::GizmoSource, ColorGizmo)}))
KESTRIN_DESCRIBE(TriggerAmbient, "",
                 ({KESTRIN_FIELD(TriggerAmbient, TagTo), KESTRIN_FIELD(TriggerAmbient, IsIn),
                   KESTRIN_FIELD(TriggerAmbient, Keys), KESTRIN_FIELD(TriggerAmbient, Source),
                   KESTRIN_FIELD(TriggerAmbient, Volume), KESTRIN_FIELD(TriggerAmbient, Out),
                   KESTRIN_FIELD(TriggerAmbient, Speed), KESTRIN_FIELD(TriggerAmbient, m_GizmoSources)}),
                 ({}))
KESTRIN_DESCRIBE(AudioShot, "", ({KESTRIN_FIELD(AudioShot, clip), KESTRIN_FIELD(AudioShot, timers)}),
                 ({KESTRIN_OP(AudioShot, Shot)}))
KESTRIN_DESCRIBE(SetLowPassFilter, "",
                 ({KESTRIN_FIELD(SetLowPassFilter, mainCutoffFrecuency),
                   KESTRIN_FIELD(SetLowPassFilter, Sources)}),
                 ({KESTRIN_OP(SetLowPassFilter, AddLowPass)}))
KESTRIN_DESCRIBE(RandomSoundEnable, "",
                 ({KESTRIN_FIELD(RandomSoundEnable, source), KESTRIN_FIELD(RandomSoundEnable, clips)}), ({}))

namespace {

// The path uses the zero-based index, so an empty third entry of Source is reported as "Source/2".
// An empty list reports nothing here, which is why callers test for that separately.
template <typename T> void WarnEmptyEntries(LevelWarnings& w, const char* field, const std::vector<T>& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i]) w.Warn(std::string(field) + "/" + std::to_string(i), "empty entry: skipped");
}

} // namespace

// ---- TriggerAmbient ----

void TriggerAmbient::Update() {
    float stored = PlayerPrefs::GetFloat(Keys, 0.5f);
    // A stored volume is a number from 0 to 1; anything else (a damaged store) would leave the sources at
    // a volume they never recover from, so it is held in range and reported once.
    if (!(stored >= 0 && stored <= 1)) {
        // NaN gets here too, because the range test is negated and NaN fails both comparisons. It
        // has no nearest bound, so it takes the same 0.5 as an absent preference, while 1.7 is
        // held at 1 and -0.2 at 0.
        float held = std::isnan(stored) ? 0.5f : Clamp01(stored);
        // The held value is not written back to the preferences, so this branch runs on every
        // update while the stored value stays out of range. The flag keeps that to one log line.
        if (!warnedStored_) {
            warnedStored_ = true;
            Debug::LogWarning("TriggerAmbient on \"" + gameObject().name + "\": stored preference \"" + Keys +
                              "\" is " + FormatFloat(stored) + ", not a volume from 0 to 1; using " +
                              FormatFloat(held));
        }
        stored = held;
    }
    // Overwritten on every update, so the preference decides the inside volume and a value set on
    // the field lasts only until here.
    Volume = stored;
    const float target = IsIn ? Volume : Out;
    for (const auto& ref : Source)
        if (auto* s = ref.get()) s->volume = Fade(s->volume, target, Speed);
}

void TriggerAmbient::OnTriggerEnter(Collider& other) {
    if (!other.CompareTag(TagTo)) return;
    IsIn = true;
    Debug::Log(*this, "sources fading to the stored \"" + Keys + "\" volume (" +
                          FormatFloat(PlayerPrefs::GetFloat(Keys, 0.5f)) + ")");
}

void TriggerAmbient::OnTriggerExit(Collider& other) {
    if (!other.CompareTag(TagTo)) return;
    IsIn = false;
    Debug::Log(*this, "sources fading to " + FormatFloat(Out));
}

void TriggerAmbient::Validate(LevelWarnings& w) const {
    if (Source.empty()) w.Warn("Source", "empty list: the trigger fades nothing");
    WarnEmptyEntries(w, "Source", Source);
    if (!GetComponent<Collider>())
        w.Warn("IsIn", "the object has no trigger volume: the body is never inside");
}

// ---- AudioShot ----

void AudioShot::Start() {
    source_ = GetComponent<AudioSource>();
    if (timers.empty()) return; // reported at load: no period, no cue
    // Drawn once per Start and used as both first delay and interval: if 9 is drawn from {5, 9},
    // the cue comes at 9 s, 18 s, 27 s. The index relies on Range excluding its upper bound.
    period_ = timers[Random::Range(0, static_cast<int>(timers.size()))];
    // The method is looked up by its name as text, so renaming Shot means changing this string
    // too.
    InvokeRepeating("Shot", period_, period_);
}

void AudioShot::Shot() {
    if (auto* s = source_.get())
        if (clip) s->PlayOneShot(clip);
}

void AudioShot::Validate(LevelWarnings& w) const {
    if (timers.empty()) w.Warn("timers", "empty list: the cue never plays");
    // Every entry is checked because any of them may be drawn. The negated comparison catches NaN
    // as well as zero and negative periods.
    for (std::size_t i = 0; i < timers.size(); ++i)
        if (!(timers[i] > 0))
            w.Warn("timers/" + std::to_string(i),
                   "a period of " + FormatFloat(timers[i]) + " s plays the cue every frame if drawn");
    if (!clip) w.Empty("clip", "the cue plays nothing");
    if (!GetComponent<AudioSource>())
        w.Warn("source", "the object has no audio source: the cue plays nothing");
}

// ---- SetLowPassFilter ----

void SetLowPassFilter::AddLowPass() {
    for (const auto& ref : Sources) {
        AudioSource* s = ref.get();
        // An empty entry is skipped alone, so the sources after it still get their filter.
        if (!s) continue;
        GameObject& g = s->gameObject();
        g.AddComponent<AudioLowPassFilter>();
        // The cutoff goes to the object's first filter, which is the new one only where there was none.
        if (auto* first = g.GetComponent<AudioLowPassFilter>()) first->SetCutoff(mainCutoffFrecuency);
        Debug::Log(*this, "low-pass filter at " + FormatFloat(mainCutoffFrecuency) + " Hz on " + g.name);
    }
}

void SetLowPassFilter::Validate(LevelWarnings& w) const {
    if (Sources.empty()) w.Warn("Sources", "empty list: no filter is added");
    WarnEmptyEntries(w, "Sources", Sources);
}

// ---- RandomSoundEnable ----

void RandomSoundEnable::OnEnable() {
    if (clips.empty()) return; // reported at load
    // Each enable draws afresh. An empty entry can be drawn and is not redrawn, so that enable
    // stays silent.
    const auto& c = clips[Random::Range(0, static_cast<int>(clips.size()))];
    if (auto* s = source.get())
        if (c) s->PlayOneShot(c);
}

void RandomSoundEnable::Validate(LevelWarnings& w) const {
    if (!source) w.Empty("source", "nothing is played");
    if (clips.empty()) w.Warn("clips", "empty list: nothing is played");
    WarnEmptyEntries(w, "clips", clips);
}

} // namespace kestrin
