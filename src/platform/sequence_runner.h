#pragma once
// Runs the timed sequences of components: each resumes after the per-frame steps of the frame in which its
// wait ends, in start order, and ends with its component or when its object leaves the hierarchy.
#include "platform/sequence.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrin {

class Component;
class GameObject;

class SequenceRunner {
  public:
    // Sequences started here read the game clock from these, which outlive the runner's sequences.
    SequenceRunner(const double& time, const std::uint64_t& frame);
    SequenceRunner(const SequenceRunner&) = delete;
    SequenceRunner& operator=(const SequenceRunner&) = delete;
    ~SequenceRunner();

    // Runs the sequence up to its first wait at once.
    void Start(Component& c, Sequence s);
    void Stop(const Component& c);
    void StopAllOf(const GameObject& g);
    void Run(std::uint64_t frame, double time);
    void Clear();
    std::size_t size() const { return entries_.size(); }

    struct Entry {
        std::weak_ptr<Component> owner;
        const Component* ownerRaw;
        Sequence::Handle handle;
        bool dead = false;
        bool running = false;
    };

  private:
    static bool Step(Sequence::Handle h, std::uint64_t frame, double time);

    std::vector<std::unique_ptr<Entry>> entries_;
    SequenceClock clock_;
};

} // namespace kestrin
