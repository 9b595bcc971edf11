#pragma once
// Shared set-up of the progress tests: the test world with this subsystem's components registered, and short
// ways to reach the objects and components of a loaded scene.
#include "support/world.h"

#include "platform/prefs.h"
#include "platform/scenes.h"
#include "progress/register.h"
#include "scripting/register.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace kestrin::testing {

class ProgressTest : public ::testing::Test {
  protected:
    // The scripting components too: the progress fragment's saving notice removes itself after a while.
    ProgressTest() {
        RegisterProgressComponents();
        RegisterScriptingComponents();
    }

    template <typename T> static T* Get(World& w, const std::string& id) { return w.Get<T>(id); }
    static bool Active(World& w, const std::string& id) {
        GameObject* g = w.Find(id);
        EXPECT_NE(g, nullptr) << "no object " << id;
        return g && g->activeSelf();
    }
    // One frame with a little real time after it: background loads build on another thread, and test frames
    // would otherwise run far faster than any load.
    static void StepPaced(World& w) {
        w.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Keeps stepping paced frames while `done` is false, for at least `seconds` of frames and, on a busy
    // machine, for as long as 20 s of real time, since the build thread's speed is not ours to choose.
    template <typename Done> static bool StepPacedUntil(World& w, float seconds, Done done) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; !done(); ++i) {
            if (i >= static_cast<int>(seconds * 60) &&
                std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
                return false;
            StepPaced(w);
        }
        return true;
    }
    // Steps until a scene has been activated since the events were last cleared.
    static bool StepUntilActivated(World& w, float seconds = 10) {
        return StepPacedUntil(w, seconds, [&] { return w.Count("scene_activated") > 0; });
    }
    // Steps until the active scene is `name`; a failure lists the warnings.
    static ::testing::AssertionResult StepUntilScene(World& w, const std::string& name, float seconds = 10) {
        if (StepPacedUntil(w, seconds, [&] { return w.engine().scenes().activeSceneName() == name; }))
            return ::testing::AssertionSuccess();
        auto r = ::testing::AssertionFailure() << "active scene \"" << w.engine().scenes().activeSceneName()
                                               << "\", not \"" << name << "\"; warnings:";
        for (auto& m : w.engine().warnings())
            r << "\n  " << m;
        return r;
    }
    static std::size_t Warnings(World& w, const std::string& part) { return w.Warned(part); }
};

} // namespace kestrin::testing
