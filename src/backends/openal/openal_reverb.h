#pragma once
// Reverb zones as EFX auxiliary slots: the strongest environments the listener is in, each slot loaded from
// the standard preset and weighted by the listener's distance.
#include "backends/openal/openal_device.h"

#include <vector>

namespace kestrin::openal {

class Reverb {
  public:
    void Set(const Device& d, const std::vector<ReverbParams>& zones);

  private:
    void LoadPreset(const Device& d, ALuint effect, int preset);

    int slotPreset_[kMaxSends] = {};
    float slotGain_[kMaxSends] = {};
    std::vector<ReverbParams> chosen_; // kept, so that a steady frame allocates nothing
};

} // namespace kestrin::openal
