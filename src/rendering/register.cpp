#include "rendering/register.h"

namespace kestrin {

void RegisterRenderingComponents() {}

}  // namespace kestrin
