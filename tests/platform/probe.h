/*
 * The lifecycle callbacks of Probe append its label, a dot and the callback's name to one shared
 * log, so the order of entries across several probes is the order in which they were called. Give
 * each probe its own label, or their entries cannot be told apart.
 */
#pragma once
// A component that records its steps, for lifecycle and frame-order tests.
#include "platform/engine.h"
#include "platform/level.h"

#include <string>
#include <vector>

namespace kestrin::testing {

std::vector<std::string>& Log();

class Probe : public Component {
    KESTRIN_COMPONENT(Probe)
  public:
    std::string label = "p";
    int counter = 0;
    Ref<GameObject> target;
    Ref<Probe> other;
    std::vector<Ref<Transform>> points;
    bool needTarget = false;

    void Awake() override { Log().push_back(label + ".Awake"); }
    void OnEnable() override { Log().push_back(label + ".OnEnable"); }
    void Start() override { Log().push_back(label + ".Start"); }
    void Update() override {
        ++counter;
        Log().push_back(label + ".Update");
    }
    void OnDisable() override { Log().push_back(label + ".OnDisable"); }
    void OnDestroy() override { Log().push_back(label + ".OnDestroy"); }
    void Tick() { Log().push_back(label + ".Tick@" + FormatFloat(Time::time())); }
    void Say(std::string s) { Log().push_back(label + ".Say(" + s + ")"); }
    void Validate(LevelWarnings& w) const override {
        // Silent unless needTarget is set, so levels that leave target empty load without this
        // warning by default.
        if (needTarget && !target) w.Warn("target", "empty: the probe does nothing");
    }
    Sequence Waits(float s);
    Sequence Frames();
};

void RegisterProbe();

} // namespace kestrin::testing
