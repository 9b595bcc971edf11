#pragma once
// Destroys asked for during a frame, carried out at its end (components first, then objects); delayed ones
// wait for their game time.
#include <memory>
#include <utility>
#include <vector>

namespace kestrin {

class Component;
class GameObject;

class DestroyQueue {
  public:
    void Add(GameObject& g);
    void AddDelayed(GameObject& g, double due);
    void Add(Component& c);
    // Moves delayed destroys whose time has come into the queue.
    void Promote(double now);
    // What is queued and still alive, in the order asked; destroys asked meanwhile wait for the next take.
    void TakeComponents(std::vector<std::shared_ptr<Component>>& out);
    void TakeObjects(std::vector<std::shared_ptr<GameObject>>& out);
    void Clear();

  private:
    std::vector<std::weak_ptr<GameObject>> objects_;
    std::vector<std::weak_ptr<Component>> components_;
    std::vector<std::pair<double, std::weak_ptr<GameObject>>> delayed_;
    // The lists being taken; swapped with the queues so that both keep their room.
    std::vector<std::weak_ptr<GameObject>> takingObjects_;
    std::vector<std::weak_ptr<Component>> takingComponents_;
};

} // namespace kestrin
