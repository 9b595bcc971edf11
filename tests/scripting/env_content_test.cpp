/*
 * Loads the Facility's environment scene with a camera added and runs it for 240 frames,
 * collecting the flicker lamp's intensities on the way. The state afterwards is compared with
 * values set or saved before the run. At the end it calls Update directly on the components of
 * five objects to count allocations apart from the rest of the engine's frame.
 */
#include "platform/render.h"
#include "scripting/env_effects.h"
#include "scripting/env_register.h"
#include "support/alloc_counter.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrin {
namespace {

// The Facility's environment fragment with a main camera: loads without warnings and every effect acts.
TEST(EnvContent, FacilityFragmentLoadsCleanlyAndActs) {
    RegisterEnvironmentComponents();
    testing::World w;
    std::string err;
    ASSERT_TRUE(w.LoadText(R"({"include": ["scenes/facility/environment.json"], "objects": [
        {"id": "cam", "name": "cam", "tag": "MainCamera", "position": [0, 1.7, -20],
         "components": [{"type": "Camera"}]}]})",
                           &err))
        << err;
    EXPECT_TRUE(w.engine().warnings().empty()) << w.engine().warnings().front();
    // Set after loading, so that the drop checked below must come from the steps.
    RenderSettings::Get().fogStartDistance = 10;

    std::set<float> intensities;
    const Vector3 steam0 = w.Find("en_steam")->transform().position();
    for (int i = 0; i < 240; ++i) {
        w.Step(1);
        intensities.insert(w.Find("en_flicker_lamp")->GetComponent<Light>()->intensity);
    }
    EXPECT_GT(intensities.size(), 3u); // it flickers
    // The set is sorted, so its first element is the dimmest intensity seen, which has to be under
    // 0.8.
    EXPECT_LT(*intensities.begin(), 1.6f * 0.5f);
    EXPECT_LT(RenderSettings::Get().fogStartDistance, 10);
    EXPECT_FLOAT_EQ(w.engine().render().quality.shadowDistance, 25);
    EXPECT_GT(w.Find("en_steam")->transform().position().y, steam0.y + 0.5f);
    // The watcher faces the camera.
    const Transform& eye = w.Find("en_watcher")->transform();
    const Vector3 toCam = glm::normalize(w.Find("cam")->transform().position() - eye.position());
    // A dot product of 0.999 allows about 2.6 degrees between the two directions.
    EXPECT_GT(glm::dot(eye.forward(), toCam), 0.999f);

    // Every frame of the level: the steps themselves allocate nothing.
    std::vector<Component*> steps;
    // The pointers are gathered beforehand so that the vector's growth is not counted.
    for (const char* id : {"en_fog_change", "en_flicker_lamp", "en_fan", "en_steam", "en_watcher"})
        for (auto& c : w.Find(id)->components())
            steps.push_back(c.get());
    EXPECT_EQ(testing::CountAllocations([&] {
                  for (int i = 0; i < 60; ++i)
                      for (Component* c : steps)
                          c->Update();
              }),
              0u);
}

} // namespace
} // namespace kestrin
