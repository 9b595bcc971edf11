#pragma once
// Game time stands still for as long as the pause panel is visible.
#include "platform/engine.h"

namespace kestrin {

class PauseManager : public Component {
    KESTRIN_COMPONENT(PauseManager)
  public:
    Ref<GameObject> PauseItem;

    void Update() override;
    void Validate(LevelWarnings& w) const override;
};

} // namespace kestrin
