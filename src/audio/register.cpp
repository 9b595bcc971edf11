#include "audio/register.h"

namespace kestrin {

void RegisterAudioComponents() {}

}  // namespace kestrin
