#pragma once
// Scheduled steps: a component's operation called by name after a delay, once or at a period, in game time.
// Due steps run by due time, then by order of scheduling.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kestrin {

class Component;
struct OpDesc;

class Scheduler {
  public:
    void Schedule(Component& c, const OpDesc* op, double due, float period);
    void Cancel(const Component& c, std::string_view op); // "" cancels all of c's steps
    bool IsScheduled(const Component& c, std::string_view op) const;
    // Runs every step due at `now`; a step scheduled while running waits for its turn.
    void RunDue(double now);
    std::size_t size() const { return heap_.size() - cancelled_; }

  private:
    struct Entry {
        double due;
        std::uint64_t order;
        std::weak_ptr<Component> target;
        const Component* raw;
        const OpDesc* op;
        float period; // < 0: once
        bool cancelled = false;
    };
    static bool Later(const Entry& a, const Entry& b) {
        return a.due > b.due || (a.due == b.due && a.order > b.order);
    }
    void Push(Entry e);
    void Compact();

    std::vector<Entry> heap_; // a min-heap by (due, order)
    std::size_t cancelled_ = 0;
    std::uint64_t nextOrder_ = 0;
};

} // namespace kestrin
