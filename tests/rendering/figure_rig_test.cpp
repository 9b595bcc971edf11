// The articulated figure: its gait follows the animator's speed, an attack swings its arm, a death lays it
// down, and an inverse-kinematics goal pulls a hand to it.
#include "platform/animation.h"
#include "rendering/figure_rig.h"
#include "rendering/register.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrin;
using kestrin::testing::World;

namespace {

// A figure's joints (no meshes: the rig only turns pivots) under a character with the enemy's controller.
std::string FigureLevel(const std::string& rigExtra) {
    auto joint = [](const std::string& id, const std::string& parent, float x, float y) {
        return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "parent": ")" + parent +
               R"(", "position": [)" + std::to_string(x) + ", " + std::to_string(y) + ", 0]},";
    };
    std::string s = R"({"objects": [
      {"id": "body", "name": "Body", "position": [0, 0, 0],
       "components": [{"type": "Animator", "controller": "controllers/enemy.json"}]},
      {"id": "marker", "name": "Marker", "active": false},
      {"id": "fig", "name": "Figure", "parent": "body", "components": [{"type": "FigureRig",
        "Anim": {"object": "body", "component": "Animator"}, "speedParameter": "Speed", "runSpeed": 3.5,
        "pelvis": {"object": "pelvis"}, "spine": {"object": "spine"}, "head": {"object": "head"},
        "leftShoulder": {"object": "ls"}, "leftElbow": {"object": "le"}, "rightShoulder": {"object": "rs"},
        "rightElbow": {"object": "re"}, "leftHip": {"object": "lh"}, "leftKnee": {"object": "lk"},
        "rightHip": {"object": "rh"}, "rightKnee": {"object": "rk"}, "forearmLength": 0.28, "shinLength": 0.44)" +
                    rigExtra + "}]},";
    s +=
        joint("pelvis", "fig", 0, 0.92) + joint("spine", "pelvis", 0, 0.06) + joint("head", "spine", 0, 0.66);
    s += joint("ls", "spine", -0.245f, 0.47f) + joint("le", "ls", 0, -0.3f);
    s += joint("rs", "spine", 0.245f, 0.47f) + joint("re", "rs", 0, -0.3f);
    s += joint("lh", "pelvis", -0.1f, 0) + joint("lk", "lh", 0, -0.45f);
    s += joint("rh", "pelvis", 0.1f, 0) + joint("rk", "rh", 0, -0.45f);
    s.pop_back();
    return s + "]}";
}

struct FigureWorld {
    World w;
    FigureRig* rig = nullptr;
    Animator* anim = nullptr;
    explicit FigureWorld(const std::string& extra = "") {
        RegisterRenderingComponents();
        std::string err;
        EXPECT_TRUE(w.LoadText(FigureLevel(extra), &err)) << err;
        for (auto& m : w.engine().warnings())
            ADD_FAILURE() << m;
        rig = w.Find("fig")->GetComponent<FigureRig>();
        anim = w.Find("body")->GetComponent<Animator>();
    }
    Transform& T(const std::string& id) { return w.Find(id)->transform(); }
    // Angle in degrees between a limb segment hanging from `joint` and straight down.
    float Swing(const std::string& joint) {
        Vector3 d = T(joint).rotation() * Vector3(0, -1, 0);
        return glm::degrees(std::acos(std::clamp(-d.y, -1.0f, 1.0f)));
    }
};

TEST(FigureRig, GaitWidensAndQuickensWithSpeed) {
    struct Row {
        float speed;
        float maxHip, maxElbow, phase;
    };
    std::vector<Row> rows;
    for (float speed : {0.0f, 1.0f, 2.5f, 5.0f}) {
        FigureWorld f;
        Row r{speed, 0, 0, 0};
        float phaseTravelled = 0, last = 0;
        for (int i = 0; i < 90; ++i) {
            f.anim->SetFloat("Speed", speed);
            f.w.Step();
            r.maxHip = std::max(r.maxHip, f.Swing("lh"));
            // the forearm's bend against the upper arm
            Vector3 up = f.T("ls").rotation() * Vector3(0, -1, 0),
                    lo = f.T("le").rotation() * Vector3(0, -1, 0);
            r.maxElbow =
                std::max(r.maxElbow, glm::degrees(std::acos(std::clamp(glm::dot(up, lo), -1.0f, 1.0f))));
            float p = f.rig->phase;
            phaseTravelled += p >= last ? p - last : p + 6.2831853f - last;
            last = p;
        }
        r.phase = phaseTravelled;
        rows.push_back(r);
    }
    EXPECT_LT(rows[0].maxHip, 0.5f); // standing still, the legs hang
    EXPECT_FLOAT_EQ(rows[0].phase, 0);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].speed);
        EXPECT_GT(rows[i].maxHip, rows[i - 1].maxHip + 3);
        EXPECT_GT(rows[i].phase, rows[i - 1].phase);
    }
    EXPECT_GT(rows[3].maxElbow, rows[1].maxElbow + 30); // running arms are bent
    EXPECT_GT(rows[3].maxHip, 40);
}

TEST(FigureRig, AttackParameterSwingsTheRightArmUp) {
    FigureWorld f(R"(, "attackParameters": ["Attack_2"])");
    f.w.Step(5);
    const float restHand = f.rig->EndOf(AvatarIKGoal::RightHand).y;
    const float shoulder = f.T("rs").position().y;
    f.anim->SetBool("Attack_2", true);
    float highest = restHand;
    for (int i = 0; i < 40; ++i) {
        f.w.Step();
        highest = std::max(highest, f.rig->EndOf(AvatarIKGoal::RightHand).y);
    }
    EXPECT_GT(highest, shoulder + 0.2f);
    // The left arm takes no part.
    EXPECT_LT(f.Swing("ls"), 10);
    f.anim->SetBool("Attack_2", false);
    f.w.Step(60);
    EXPECT_LT(f.rig->attack, 0);
    EXPECT_NEAR(f.rig->EndOf(AvatarIKGoal::RightHand).y, restHand, 0.02f);
}

TEST(FigureRig, DeathLaysTheFigureDown) {
    const struct {
        const char* extra;
        const char* how;
    } cases[] = {{R"(, "deathParameter": "Persecution")", "parameter"},
                 {R"(, "deathShownBy": {"object": "marker"})", "marker"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.how);
        FigureWorld f(c.extra);
        f.w.Step(10);
        EXPECT_GT(f.T("head").position().y, 1.5f);
        EXPECT_FALSE(f.rig->dead);
        if (std::string(c.how) == "parameter")
            f.anim->SetBool("Persecution", true);
        else
            f.w.Find("marker")->SetActive(true);
        f.w.StepSeconds(1.5f);
        EXPECT_TRUE(f.rig->dead);
        EXPECT_FLOAT_EQ(f.rig->deathBlend, 1);
        EXPECT_LT(f.T("head").position().y, 0.4f);
        EXPECT_LT(f.T("pelvis").position().y, 0.2f);
        // Lying stays lying, whatever the animator says next.
        f.anim->SetBool("Persecution", false);
        f.anim->SetFloat("Speed", 3);
        f.w.Step(30);
        EXPECT_LT(f.T("head").position().y, 0.4f);
    }
}

TEST(FigureRig, InverseKinematicsGoalPullsTheHandToIt) {
    FigureWorld f;
    f.w.Step(2);
    const Vector3 rest = f.rig->EndOf(AvatarIKGoal::LeftHand);
    const Vector3 shoulder = f.T("ls").position();
    const struct {
        Vector3 goal;
        float weight;
        float maxDistance; // from the goal after the pass
    } cases[] = {
        {shoulder + Vector3(0, -0.1f, 0.45f), 1.0f, 0.01f},    // forward, within reach: the hand is on it
        {shoulder + Vector3(-0.2f, 0.25f, 0.2f), 1.0f, 0.01f}, // up and out
        {shoulder + Vector3(0, -0.1f, 0.45f), 0.5f, -1},       // half weight: half way there
        {shoulder + Vector3(0, 0, 2.0f), 1.0f, -2},            // out of reach: stretched toward it
    };
    for (auto& c : cases) {
        SCOPED_TRACE("goal z " + std::to_string(c.goal.z) + " weight " + std::to_string(c.weight));
        f.anim->SetIKPosition(AvatarIKGoal::LeftHand, c.goal);
        f.anim->SetIKPositionWeight(AvatarIKGoal::LeftHand, c.weight);
        f.w.Step();
        const Vector3 hand = f.rig->EndOf(AvatarIKGoal::LeftHand);
        if (c.maxDistance > 0) {
            EXPECT_LT(glm::length(hand - c.goal), c.maxDistance);
        } else if (c.maxDistance == -1) {
            Vector3 half = rest + (c.goal - rest) * 0.5f;
            EXPECT_LT(glm::length(hand - half), 0.03f);
        } else {
            // the arm at its full length, pointing at the goal
            EXPECT_NEAR(glm::length(hand - shoulder), 0.58f, 0.01f);
            EXPECT_GT(glm::dot(glm::normalize(hand - shoulder), glm::normalize(c.goal - shoulder)), 0.999f);
        }
        // The elbow bends back, never forward through the body.
        EXPECT_LT(f.T("le").position().z, std::max(hand.z, shoulder.z) + 1e-3f);
    }
    // Weight back to zero: the hand returns to its animated place.
    f.anim->SetIKPositionWeight(AvatarIKGoal::LeftHand, 0);
    f.w.Step();
    EXPECT_LT(glm::length(f.rig->EndOf(AvatarIKGoal::LeftHand) - rest), 0.01f);
}

TEST(FigureRig, AnimatedFeetAreWrittenToTheLimbAnchors) {
    FigureWorld f;
    // An anchor for the left foot: the placement pass casts its ray from where the animation puts the foot.
    GameObject* anchor = f.w.Create("lfoot", Vector3(5, 5, 5), f.w.Find("body"));
    f.anim->leftFootAnchor = Ref<Transform>(&anchor->transform());
    f.anim->SetFloat("Speed", 2);
    f.w.Step(20);
    EXPECT_LT(glm::length(anchor->transform().position() - f.rig->EndOf(AvatarIKGoal::LeftFoot)), 1e-4f);
    EXPECT_LT(anchor->transform().position().y, 0.2f);
}

} // namespace
