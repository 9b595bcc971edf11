#pragma once
// Components awoken, enabled and active whose Start has not run yet, found without a scan of the scene, and
// started in object creation order, then component order.
#include <cstdint>
#include <memory>
#include <vector>

namespace kestrin {

class Component;

class StartQueue {
  public:
    void Queue(Component& c);
    // One pass; serialLimit is the creation serial the next object will get as the pass begins.
    void Run(std::uint64_t serialLimit);

  private:
    struct PendingStart {
        std::weak_ptr<Component> component;
        std::uint64_t serial = 0; // the object's creation serial, then the component's place on it
        std::uint64_t order = 0;
        bool operator<(const PendingStart& o) const {
            return serial != o.serial ? serial < o.serial : order < o.order;
        }
    };
    std::vector<PendingStart> pending_, running_;
};

} // namespace kestrin
