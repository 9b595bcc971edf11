#include "progress/register.h"

namespace kestrin {

void RegisterProgressComponents() {}

}  // namespace kestrin
