#pragma once
// A test world for level scripting: scenes from level text, bodies moved into and out of trigger volumes by
// setting their position (the physics pass picks the move up in the next frame).
#include "platform/physics.h"
#include "scripting/register.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrin::testing {

struct Registered {
    Registered() { RegisterScriptingComponents(); }
};

class ScriptingTest : public ::testing::Test {
  protected:
    Registered registered_;
    World w;

    void Load(const std::string& objects) { w.Load(R"({"objects": [)" + objects + "]}"); }
    GameObject* Obj(const std::string& id) {
        GameObject* g = w.Find(id);
        EXPECT_NE(g, nullptr) << id;
        return g;
    }
    bool Active(const std::string& id) {
        GameObject* g = w.Find(id);
        return g && g->activeInHierarchy();
    }
    bool Gone(const std::string& id) { return w.Find(id) == nullptr; }
    void MoveTo(const std::string& id, const Vector3& p) { Obj(id)->transform().SetPosition(p); }
    // Frames of 1/60 s for this many seconds (game time advances only while unpaused).
    void Seconds(float s) { w.StepSeconds(s); }
    float Now() { return static_cast<float>(w.engine().time()); }
    // Trace events of one kind for one object.
    std::size_t CountFor(const std::string& kind, const std::string& object) const {
        std::size_t n = 0;
        for (auto& e : w.events())
            if (e.kind == kind && e.Get("object") == object) ++n;
        return n;
    }
};

// A body that sets off trigger volumes: a character capsule with a tag.
inline std::string BodyJson(const std::string& id, const std::string& tag, const Vector3& p) {
    return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "tag": ")" + tag + R"(", "position": )" +
           Vec(p) + R"(, "components": [{"type": "CharacterBody", "radius": 0.4, "height": 1.8}]})";
}

// A plain object, active or not, optionally under a parent.
inline std::string PlainJson(const std::string& id, bool active = true, const std::string& parent = "") {
    return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "active": )" + (active ? "true" : "false") +
           (parent.empty() ? "" : R"(, "parent": ")" + parent + "\"") + "}";
}

} // namespace kestrin::testing
