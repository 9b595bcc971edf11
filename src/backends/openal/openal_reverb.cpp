/*
 * Turns a list of reverb zones into the contents and gains of the device's auxiliary effect slots.
 * Set filters and ranks the zones, then walks the slots and calls LoadPreset only where a slot's
 * environment changes. LoadPreset copies a row of kPresets into an effect object, which Set then
 * attaches to the slot. slotPreset_ and slotGain_ remember what each slot was last given, so a
 * call that changes nothing sends nothing to the slots.
 */
#include "backends/openal/openal_reverb.h"

#include <AL/efx-presets.h>

#include <algorithm>

namespace kestrin::openal {

namespace {

// In the order of AudioReverbPreset; entry 0 (Off) is never loaded.
const EFXEAXREVERBPROPERTIES kPresets[] = {EFX_REVERB_PRESET_GENERIC,         EFX_REVERB_PRESET_GENERIC,
                                           EFX_REVERB_PRESET_PADDEDCELL,      EFX_REVERB_PRESET_ROOM,
                                           EFX_REVERB_PRESET_BATHROOM,        EFX_REVERB_PRESET_LIVINGROOM,
                                           EFX_REVERB_PRESET_STONEROOM,       EFX_REVERB_PRESET_AUDITORIUM,
                                           EFX_REVERB_PRESET_CONCERTHALL,     EFX_REVERB_PRESET_CAVE,
                                           EFX_REVERB_PRESET_ARENA,           EFX_REVERB_PRESET_HANGAR,
                                           EFX_REVERB_PRESET_CARPETEDHALLWAY, EFX_REVERB_PRESET_HALLWAY,
                                           EFX_REVERB_PRESET_STONECORRIDOR,   EFX_REVERB_PRESET_ALLEY,
                                           EFX_REVERB_PRESET_FOREST,          EFX_REVERB_PRESET_CITY,
                                           EFX_REVERB_PRESET_MOUNTAINS,       EFX_REVERB_PRESET_QUARRY,
                                           EFX_REVERB_PRESET_PLAIN,           EFX_REVERB_PRESET_PARKINGLOT,
                                           EFX_REVERB_PRESET_SEWERPIPE,       EFX_REVERB_PRESET_UNDERWATER,
                                           EFX_REVERB_PRESET_DRUGGED,         EFX_REVERB_PRESET_DIZZY,
                                           EFX_REVERB_PRESET_PSYCHOTIC};
// Derived from the table, so the range check in Set follows its length: 27 rows make 1 to 26 the
// presets that can be loaded.
constexpr int kPresetCount = static_cast<int>(sizeof kPresets / sizeof kPresets[0]);

} // namespace

// With two sends and zones cave 0.4, hallway 0.7, cave 0.9, the ranking is cave 0.9, hallway 0.7:
// slot 0 plays the cave at gain 0.9 and slot 1 the hallway at 0.7. Slots go by rank, so two
// environments that trade places are both loaded again. An empty list empties the slots.
void Reverb::Set(const Device& d, const std::vector<ReverbParams>& zones) {
    if (!d.efxOn()) return;
    d.Use();
    const Efx& efx = d.efx();
    // The strongest environments get the slots; one preset twice counts once, at its larger weight.
    std::vector<ReverbParams>& chosen = chosen_;
    chosen.clear();
    for (auto& z : zones) {
        // Bounds the index LoadPreset uses on kPresets, and keeps 0 free to mean an empty slot in
        // slotPreset_.
        if (z.preset <= 0 || z.preset >= kPresetCount || z.weight <= 0) continue;
        auto it = std::find_if(chosen.begin(), chosen.end(), [&](auto& c) { return c.preset == z.preset; });
        if (it == chosen.end())
            chosen.push_back(z);
        else
            it->weight = std::max(it->weight, z.weight);
    }
    // Stable, so zones of equal weight keep the order they came in and do not trade slots, which
    // would cost a reload of both.
    std::stable_sort(chosen.begin(), chosen.end(), [](auto& a, auto& b) { return a.weight > b.weight; });
    // The cached arrays hold kMaxSends entries, so the device's send count must not exceed that.
    for (int s = 0; s < d.sends(); ++s) {
        float gain = 0;
        if (s < static_cast<int>(chosen.size())) {
            const ReverbParams& z = chosen[static_cast<std::size_t>(s)];
            if (slotPreset_[s] != z.preset) {
                LoadPreset(d, d.effects()[s], z.preset);
                // A slot takes a copy of the effect's settings when it is attached, so the effect
                // is filled first and attached again after each load.
                efx.Sloti(d.slots()[s], AL_EFFECTSLOT_EFFECT, static_cast<ALint>(d.effects()[s]));
                slotPreset_[s] = z.preset;
            }
            // A slot's gain may not pass 1 in EFX, so a weight of 1.4 plays as 1.
            gain = std::min(z.weight, 1.0f);
        } else if (slotPreset_[s] != 0) {
            // An unused slot drops its environment: nothing to compute, and no old tail if it comes back.
            efx.Sloti(d.slots()[s], AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
            slotPreset_[s] = 0;
        }
        // The cache starts at 0 and a chosen zone's weight is above 0, so the first environment in
        // a slot gets its gain written.
        if (slotGain_[s] != gain) {
            efx.Slotf(d.slots()[s], AL_EFFECTSLOT_GAIN, gain);
            slotGain_[s] = gain;
        }
    }
}

// The caller has checked that preset is within the table. This only fills the effect object;
// nothing is heard until Set attaches it to a slot.
void Reverb::LoadPreset(const Device& d, ALuint e, int preset) {
    const Efx& efx = d.efx();
    const EFXEAXREVERBPROPERTIES& r = kPresets[preset];
    if (d.eaxReverb()) {
        // The type comes first, because it decides which parameters the effect accepts.
        efx.Effecti(e, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
        efx.Effectf(e, AL_EAXREVERB_DENSITY, r.flDensity);
        efx.Effectf(e, AL_EAXREVERB_DIFFUSION, r.flDiffusion);
        efx.Effectf(e, AL_EAXREVERB_GAIN, r.flGain);
        efx.Effectf(e, AL_EAXREVERB_GAINHF, r.flGainHF);
        efx.Effectf(e, AL_EAXREVERB_GAINLF, r.flGainLF);
        efx.Effectf(e, AL_EAXREVERB_DECAY_TIME, r.flDecayTime);
        efx.Effectf(e, AL_EAXREVERB_DECAY_HFRATIO, r.flDecayHFRatio);
        efx.Effectf(e, AL_EAXREVERB_DECAY_LFRATIO, r.flDecayLFRatio);
        efx.Effectf(e, AL_EAXREVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
        efx.Effectf(e, AL_EAXREVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
        efx.Effectfv(e, AL_EAXREVERB_REFLECTIONS_PAN, r.flReflectionsPan);
        efx.Effectf(e, AL_EAXREVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
        efx.Effectf(e, AL_EAXREVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
        efx.Effectfv(e, AL_EAXREVERB_LATE_REVERB_PAN, r.flLateReverbPan);
        efx.Effectf(e, AL_EAXREVERB_ECHO_TIME, r.flEchoTime);
        efx.Effectf(e, AL_EAXREVERB_ECHO_DEPTH, r.flEchoDepth);
        efx.Effectf(e, AL_EAXREVERB_MODULATION_TIME, r.flModulationTime);
        efx.Effectf(e, AL_EAXREVERB_MODULATION_DEPTH, r.flModulationDepth);
        efx.Effectf(e, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
        efx.Effectf(e, AL_EAXREVERB_HFREFERENCE, r.flHFReference);
        efx.Effectf(e, AL_EAXREVERB_LFREFERENCE, r.flLFReference);
        efx.Effectf(e, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
        efx.Effecti(e, AL_EAXREVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
        return;
    }
    // The standard reverb has no low-frequency gain or decay ratio, panning, echo, modulation or
    // reference frequencies, so those fields of the preset are dropped here and the rest carry
    // over unchanged.
    efx.Effecti(e, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
    efx.Effectf(e, AL_REVERB_DENSITY, r.flDensity);
    efx.Effectf(e, AL_REVERB_DIFFUSION, r.flDiffusion);
    efx.Effectf(e, AL_REVERB_GAIN, r.flGain);
    efx.Effectf(e, AL_REVERB_GAINHF, r.flGainHF);
    efx.Effectf(e, AL_REVERB_DECAY_TIME, r.flDecayTime);
    efx.Effectf(e, AL_REVERB_DECAY_HFRATIO, r.flDecayHFRatio);
    efx.Effectf(e, AL_REVERB_REFLECTIONS_GAIN, r.flReflectionsGain);
    efx.Effectf(e, AL_REVERB_REFLECTIONS_DELAY, r.flReflectionsDelay);
    efx.Effectf(e, AL_REVERB_LATE_REVERB_GAIN, r.flLateReverbGain);
    efx.Effectf(e, AL_REVERB_LATE_REVERB_DELAY, r.flLateReverbDelay);
    efx.Effectf(e, AL_REVERB_AIR_ABSORPTION_GAINHF, r.flAirAbsorptionGainHF);
    efx.Effectf(e, AL_REVERB_ROOM_ROLLOFF_FACTOR, r.flRoomRolloffFactor);
    efx.Effecti(e, AL_REVERB_DECAY_HFLIMIT, r.iDecayHFLimit);
}

} // namespace kestrin::openal
