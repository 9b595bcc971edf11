/*
 * Calls StaticDesc on the seven audio component types, so that a single call reaches the
 * descriptions of them all.
 */
#include "audio/register.h"

#include "audio/ambient.h"
#include "audio/atmosphere.h"

namespace kestrin {

void RegisterAudioComponents() {
    GlobalAtmosphere::StaticDesc();
    AudioSupressor::StaticDesc();
    AudioBoxZone::StaticDesc();
    TriggerAmbient::StaticDesc();
    AudioShot::StaticDesc();
    SetLowPassFilter::StaticDesc();
    RandomSoundEnable::StaticDesc();
}

} // namespace kestrin
