#include "scripting/register.h"

namespace kestrin {

void RegisterScriptingComponents() {}

}  // namespace kestrin
