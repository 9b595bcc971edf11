/*
 * Checks the order in which the engine calls components and when it creates, starts, pauses and
 * destroys them. Probe components append lines such as "a1.Awake" to a shared log, and each test
 * steps a World and compares that log, usually clearing it just before the action under test. One
 * step is a sixtieth of a second, so expected times follow from the number of steps.
 */
#include "probe.h"
#include "support/world.h"

#include <gtest/gtest.h>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

class Lifecycle : public ::testing::Test {
  protected:
    // The log outlives a World, so lines from an earlier test would otherwise show up in the next
    // one.
    void SetUp() override {
        RegisterProbe();
        Log().clear();
    }
};

// Drops each line that contains the needle and keeps the order of the rest, so a test can look at
// one probe while others are logging.
std::vector<std::string> Without(const std::vector<std::string>& log, const std::string& needle) {
    std::vector<std::string> out;
    for (auto& l : log)
        if (l.find(needle) == std::string::npos) out.push_back(l);
    return out;
}

} // namespace

TEST_F(Lifecycle, CreationThenFirstFrameInFileOrder) {
    World w;
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "a", "components": [{"type": "Probe", "label": "a1"}, {"type": "Probe", "label": "a2"}]},
      {"id": "b", "components": [{"type": "Probe", "label": "b1", "enabled": false}]},
      {"id": "c", "active": false, "components": [{"type": "Probe", "label": "c1"}]}]})"));
    // Awake then OnEnable, component after component; a disabled one is created but not enabled; an inactive
    // object's components are not created at all.
    EXPECT_EQ(Log(),
              (std::vector<std::string>{"a1.Awake", "a1.OnEnable", "a2.Awake", "a2.OnEnable", "b1.Awake"}));
    Log().clear();
    w.Step();
    // All Starts come before the first Update. b1 is disabled and c1 does not exist yet, so
    // neither appears.
    EXPECT_EQ(Log(), (std::vector<std::string>{"a1.Start", "a2.Start", "a1.Update", "a2.Update"}));
    Log().clear();
    // Activation creates the component inside the call, before any step. Its Start waits for the
    // next frame, where it runs ahead of the Updates of components that started earlier.
    w.Find("c")->SetActive(true);
    EXPECT_EQ(Log(), (std::vector<std::string>{"c1.Awake", "c1.OnEnable"}));
    Log().clear();
    w.Step();
    EXPECT_EQ(Log(), (std::vector<std::string>{"c1.Start", "a1.Update", "a2.Update", "c1.Update"}));
}

TEST_F(Lifecycle, EnabledMidFrameStartsNextFrameAndDeactivationDisablesDescendants) {
    World w;
    GameObject* root = w.Create("root");
    GameObject* child = w.Create("child", {}, root);
    auto* late = w.Add<Probe>(root);
    // Labels are set after Add, which has already run Awake and OnEnable. Those early lines carry
    // another label, so the log is cleared before anything is compared.
    late->label = "late";
    // Disabled before the first step, so Start is still owed when the component is enabled later.
    late->SetEnabled(false);
    auto* kid = w.Add<Probe>(child);
    kid->label = "kid";
    w.Step();
    Log().clear();
    late->SetEnabled(true); // created when it was added to an active object; now only enabled
    EXPECT_EQ(Log(), (std::vector<std::string>{"late.OnEnable"}));
    Log().clear();
    w.Step();
    EXPECT_EQ(Log(), (std::vector<std::string>{"late.Start", "late.Update", "kid.Update"}));
    Log().clear();
    // Deactivating the root reaches the child through the hierarchy only: the child's own flag
    // stays true, and its components are disabled after those of the root.
    root->SetActive(false);
    EXPECT_EQ(Log(), (std::vector<std::string>{"late.OnDisable", "kid.OnDisable"}));
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    Log().clear();
    w.Step();
    EXPECT_TRUE(Log().empty());
}

TEST_F(Lifecycle, DestroyIsDeferredAndHandlesReadEmpty) {
    World w;
    GameObject* a = w.Create("a");
    GameObject* b = w.Create("b");
    auto* pa = w.Add<Probe>(a);
    pa->label = "pa";
    auto* pb = w.Add<Probe>(b);
    pb->label = "pb";
    // These references do not keep their objects alive. After the destroy takes effect they test
    // false and get() returns null.
    pb->target = Ref<GameObject>(a);
    pb->other = Ref<Probe>(pa);
    w.Step();
    Log().clear();
    // Destroy only marks the object. The next step still gives pa a last Update, then OnDisable
    // and OnDestroy at the end of that frame.
    Destroy(a);
    EXPECT_TRUE(pb->target); // still there until the end of the frame
    w.Step();
    EXPECT_FALSE(pb->target);
    EXPECT_FALSE(pb->other);
    EXPECT_EQ(pb->other.get(), nullptr);
    EXPECT_EQ(Without(Log(), "pb."), (std::vector<std::string>{"pa.Update", "pa.OnDisable", "pa.OnDestroy"}));
    EXPECT_EQ(w.engine().FindById("a"), nullptr);
}

TEST_F(Lifecycle, SequencesResumeAfterUpdatesAndEndWithTheirObject) {
    World w;
    GameObject* g = w.Create("g");
    auto* p = w.Add<Probe>(g);
    p->label = "s";
    w.Step(6); // game time 0.1
    Log().clear();
    // Runs the sequence at once up to its first wait, which is why the begin line is logged
    // without a step.
    p->StartSequence(p->Waits(0.05f));
    EXPECT_EQ(Log(), (std::vector<std::string>{"s.seq-begin@0.1"}));
    Log().clear();
    // Three steps take game time from 0.1 to 0.15, so the log holds three Updates and then the end
    // line: index 2 is the last Update, index 3 the end. Only the start of the time is compared,
    // leaving room for rounding.
    w.Step(3);
    // Ends in the first frame whose game time reaches 0.15, after that frame's Update.
    ASSERT_EQ(Log().size(), 4u);
    EXPECT_EQ(Log()[2], "s.Update");
    EXPECT_EQ(Log()[3].rfind("s.seq-end@0.15", 0), 0u);

    Log().clear();
    p->StartSequence(p->Waits(1));
    // Deactivation ends the sequence for good and activating again does not resume it. The two
    // seconds run well past the one second it was waiting for.
    g->SetActive(false);
    g->SetActive(true);
    w.StepSeconds(2);
    EXPECT_EQ(std::count(Log().begin(), Log().end(), std::string("s.seq-end@1.2")), 0);
    for (auto& l : Log())
        EXPECT_EQ(l.find("seq-end"), std::string::npos) << l;
    EXPECT_EQ(w.engine().sequenceCount(), 0u);
}

TEST_F(Lifecycle, PauseStopsWaitsAndPeriodsButNotUpdates) {
    World w;
    GameObject* g = w.Create("g");
    auto* p = w.Add<Probe>(g);
    p->label = "q";
    w.Step();
    p->InvokeRepeating("Tick", 0.5f, 0.5f);
    p->StartSequence(p->Waits(0.25f));
    w.engine().SetTimeScale(0);
    int before = p->counter;
    double t0 = w.engine().time();
    Log().clear();
    // StepSeconds counts unscaled time: two seconds are 120 frames even at time scale 0. Update
    // runs in each and raises the counter, while game time stands still.
    w.StepSeconds(2);
    EXPECT_EQ(p->counter, before + 120);
    EXPECT_EQ(w.engine().time(), t0);
    EXPECT_EQ(w.engine().deltaTime(), 0.0f);
    for (auto& l : Log())
        EXPECT_EQ(l, "q.Update");
    w.engine().SetTimeScale(1);
    Log().clear();
    // The waits were set at one sixtieth of a second, so they fall due at about 0.27, 0.52 and
    // 1.02. The extra hundredth carries the run past the second tick, and the third would need
    // half a second more.
    w.StepSeconds(1.01f);
    std::vector<std::string> ticks;
    for (auto& l : Log())
        if (l.find("Tick") != std::string::npos || l.find("seq-end") != std::string::npos) ticks.push_back(l);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0].rfind("q.seq-end@0.2", 0), 0u);
    EXPECT_EQ(ticks[1].rfind("q.Tick@0.5", 0), 0u);
    EXPECT_EQ(ticks[2].rfind("q.Tick@1", 0), 0u);
}

TEST_F(Lifecycle, ScheduledStepsByNameAndCancelledWithTheirObject) {
    World w;
    GameObject* g = w.Create("g");
    auto* p = w.Add<Probe>(g);
    p->label = "i";
    EXPECT_FALSE(w.engine().Invoke(*p, "NoSuchStep", 1, -1));
    ASSERT_FALSE(w.engine().warnings().empty());
    EXPECT_NE(w.engine().warnings().back().find("NoSuchStep"), std::string::npos);
    EXPECT_FALSE(w.engine().Invoke(*p, "Say", 1, -1)); // takes an argument: not a scheduled step
    p->Invoke("Tick", 0.1f);
    EXPECT_TRUE(p->IsInvoking("Tick"));
    // Deactivated objects keep their scheduled steps.
    g->SetActive(false);
    Log().clear();
    // The object is inactive and logs no Update, so the single line is the scheduled Tick.
    w.StepSeconds(0.2f);
    EXPECT_EQ(Log().size(), 1u);
    g->SetActive(true);
    p->InvokeRepeating("Tick", 0.1f, 0.1f);
    // A repeating step ends with its object. Without the cancellation, the second stepped below
    // would log about ten ticks.
    Destroy(g);
    w.Step();
    Log().clear();
    w.StepSeconds(1);
    EXPECT_TRUE(Log().empty());
}

TEST_F(Lifecycle, TagIndexFollowsActivationAndTagChanges) {
    World w;
    GameObject* a = w.Create("a");
    GameObject* b = w.Create("b");
    GameObject* c = w.Create("c");
    // Tagged in the order c, a, b on purpose, so that a list kept in tagging order would fail the
    // checks below.
    c->SetTag("NPC");
    a->SetTag("NPC");
    b->SetTag("NPC");
    auto& list = w.engine().FindGameObjectsWithTag("NPC");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], a); // creation order, not tagging order
    EXPECT_EQ(list[2], c);
    b->SetActive(false);
    EXPECT_EQ(w.engine().FindGameObjectsWithTag("NPC").size(), 2u);
    b->SetActive(true);
    // A reactivated object returns to its place by creation order, not to the end.
    EXPECT_EQ(w.engine().FindGameObjectsWithTag("NPC")[1], b);
    a->SetTag("NoSuchTag"); // undeclared: refused with a warning
    EXPECT_EQ(a->tag(), "NPC");
    EXPECT_TRUE(w.engine().FindGameObjectsWithTag("NoSuchTag").empty());
    a->SetTag("Untagged");
    EXPECT_EQ(w.engine().FindWithTag("NPC"), b);
}

TEST_F(Lifecycle, InstantiateCopiesDescribedFieldsAndRemapsInnerReferences) {
    World w;
    // "tpl" refers to its own child, and the child refers both back to "tpl" and to an object
    // outside the tree, which covers references to remap and one to leave alone.
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "outside"},
      {"id": "tpl", "active": false, "components": [{"type": "Probe", "label": "t", "counter": 7,
         "target": {"object": "tplChild"}, "other": {"object": "tplChild", "component": "Probe"}}]},
      {"id": "tplChild", "parent": "tpl", "position": [0, 1, 0], "components": [{"type": "Probe", "label": "tc",
         "target": {"object": "outside"}, "points": [{"object": "tpl"}, {"object": "outside"}]}]}]})"));
    Log().clear();
    // The template is inactive, but the copy comes out active, so its components are created
    // during this call, the parent's before the child's.
    GameObject* copy = Instantiate(*w.Find("tpl"), Vector3(5, 0, 0), Quaternion(1, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->activeInHierarchy());
    auto* p = copy->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->counter, 7);
    ASSERT_EQ(copy->transform().childCount(), 1u);
    GameObject* kid = &copy->transform().GetChild(0)->gameObject();
    EXPECT_EQ(p->target.get(), kid);
    EXPECT_EQ(p->other.get(), kid->GetComponent<Probe>());
    auto* kp = kid->GetComponent<Probe>();
    EXPECT_EQ(kp->target.get(), w.Find("outside")); // outside the copy: unchanged
    EXPECT_EQ(kp->points[0].get(), &copy->transform());
    // The child keeps its local offset (0, 1, 0) below a root placed at (5, 0, 0), hence (5, 1,
    // 0).
    EXPECT_NEAR(kid->transform().position().x, 5, 1e-5);
    EXPECT_NEAR(kid->transform().position().y, 1, 1e-5);
    EXPECT_EQ(Log(), (std::vector<std::string>{"t.Awake", "t.OnEnable", "tc.Awake", "tc.OnEnable"}));
}

// Constructing a World with a seed restarts the random draws. Each World has its own scope, so the
// first is gone before the second is built.
TEST_F(Lifecycle, SameSeedSameDraws) {
    std::vector<int> first, second;
    WorldOptions o;
    o.seed = 42;
    {
        World w(o);
        for (int i = 0; i < 20; ++i)
            first.push_back(Random::Range(0, 7));
    }
    {
        World w(o);
        for (int i = 0; i < 20; ++i)
            second.push_back(Random::Range(0, 7));
    }
    EXPECT_EQ(first, second);
    for (int v : first) {
        // The upper bound of the integer Range is exclusive.
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 7);
    }
}
