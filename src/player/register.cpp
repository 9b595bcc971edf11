#include "player/register.h"

namespace kestrin {

void RegisterPlayerComponents() {}

}  // namespace kestrin
