#include "characters/register.h"

namespace kestrin {

void RegisterCharactersComponents() {}

}  // namespace kestrin
