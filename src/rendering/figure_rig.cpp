/*
 * Animates a jointed figure in code. Each Update first lets Pose turn the animator's parameters
 * into a walk, run, attack or death pose, then lets Reach bend the limbs toward their
 * inverse-kinematics goals. That order matters: Reach corrects the ends Pose has just placed, and
 * Pose rewrites the limb rotations next frame, so corrections do not pile up. Stride phase, attack
 * progress and death blend carry over between frames, and the death blend fades out both the
 * stride and the corrections.
 */
#include "rendering/figure_rig.h"

#include "platform/level.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

KESTRIN_DESCRIBE(FigureRig, "",
                 ({KESTRIN_FIELD(FigureRig, Anim),
                   KESTRIN_FIELD(FigureRig, speedParameter),
                   KESTRIN_FIELD(FigureRig, speedScale),
                   KESTRIN_FIELD(FigureRig, runParameter),
                   KESTRIN_FIELD(FigureRig, runSpeed),
                   KESTRIN_FIELD(FigureRig, strideLength),
                   KESTRIN_FIELD(FigureRig, attackParameters),
                   KESTRIN_FIELD(FigureRig, attackTime),
                   KESTRIN_FIELD(FigureRig, deathParameter),
                   KESTRIN_FIELD(FigureRig, deathShownBy),
                   KESTRIN_FIELD(FigureRig, deathTime),
                   KESTRIN_FIELD(FigureRig, pelvis),
                   KESTRIN_FIELD(FigureRig, spine),
                   KESTRIN_FIELD(FigureRig, head),
                   KESTRIN_FIELD(FigureRig, leftShoulder),
                   KESTRIN_FIELD(FigureRig, leftElbow),
                   KESTRIN_FIELD(FigureRig, rightShoulder),
                   KESTRIN_FIELD(FigureRig, rightElbow),
                   KESTRIN_FIELD(FigureRig, leftHip),
                   KESTRIN_FIELD(FigureRig, leftKnee),
                   KESTRIN_FIELD(FigureRig, rightHip),
                   KESTRIN_FIELD(FigureRig, rightKnee),
                   KESTRIN_FIELD(FigureRig, forearmLength),
                   KESTRIN_FIELD(FigureRig, shinLength),
                   KESTRIN_FIELD(FigureRig, phase),
                   KESTRIN_FIELD(FigureRig, speed),
                   KESTRIN_FIELD(FigureRig, attack),
                   KESTRIN_FIELD(FigureRig, dead),
                   KESTRIN_FIELD(FigureRig, deathBlend)}),
                 ({}))

namespace {

// One full turn in radians, which is also one complete stride cycle of phase.
constexpr float kTau = 6.28318530718f;

// Turns a limb hanging along -Y so that its end moves toward +Z by `degrees`.
Quaternion Swing(float degrees) { return AngleAxis(-degrees, Vector3(1, 0, 0)); }

// An unset joint is ignored, so Pose can drive a partial figure without testing each joint.
void SetLocal(const Ref<Transform>& t, const Quaternion& q) {
    if (Transform* p = t.get()) p->SetLocalRotation(q);
}

} // namespace

// ---- FigureRig ----

void FigureRig::Start() {
    // Taken before Pose first moves the pelvis; measured later, it would include the bob or the
    // fall.
    if (Transform* p = pelvis.get()) {
        pelvisRest_ = p->localPosition();
        rested_ = true;
    }
}

float FigureRig::Read(const std::string& name) const {
    Animator* a = Anim.get();
    // An unknown parameter reads as 0, which Pose treats as standing still.
    if (!a || name.empty() || !a->HasParameter(name)) return 0;
    return a->GetFloat(name);
}

FigureRig::Limb FigureRig::LimbOf(AvatarIKGoal g) const {
    switch (g) {
    case AvatarIKGoal::LeftFoot:
        return {leftHip.get(), leftKnee.get(), shinLength, true};
    case AvatarIKGoal::RightFoot:
        return {rightHip.get(), rightKnee.get(), shinLength, true};
    case AvatarIKGoal::LeftHand:
        return {leftShoulder.get(), leftElbow.get(), forearmLength, false};
    case AvatarIKGoal::RightHand:
        // Leaves the switch for the return below, so a value outside the enum also gets a limb.
        break;
    }
    return {rightShoulder.get(), rightElbow.get(), forearmLength, false};
}

Vector3 FigureRig::EndOf(AvatarIKGoal g) const {
    Limb l = LimbOf(g);
    // Without a lower joint the figure's own position stands in, so the anchor still gets a place.
    if (!l.lower) return transform().position();
    // The limb hangs along its local -Y, so its end lies lowerLength below the lower joint, with
    // rotation and scale applied by TransformPoint.
    return l.lower->TransformPoint(Vector3(0, -l.lowerLength, 0));
}

void FigureRig::Pose(float dt) {
    Animator* a = Anim.get();
    // The sign of the parameter is dropped, so a negative value strides just like a positive one.
    speed = std::fabs(Read(speedParameter)) * speedScale;
    const bool runFlag =
        a && !runParameter.empty() && a->HasParameter(runParameter) && a->GetBool(runParameter);
    const float walkW = std::clamp(speed, 0.0f, 1.0f);
    // The run flag gives a full run at once. Otherwise the blend grows from speed 1.5 up to
    // runSpeed: with runSpeed 4.5, speed 3 gives 0.5. The 0.01 floor keeps the divisor positive
    // when runSpeed is 1.5 or less.
    const float runW = runFlag && speed > 0.1f
                           ? 1.0f
                           : std::clamp((speed - 1.5f) / std::max(runSpeed - 1.5f, 0.01f), 0.0f, 1.0f);
    const float stride = std::max(strideLength, 0.1f) * (1 + 0.5f * runW);
    // Covering one stride length is one full turn: at speed 2 with a stride of 1, a dt of 0.25
    // adds half a turn. The wrap keeps phase small, so it does not lose precision over time.
    phase = std::fmod(phase + kTau * speed / stride * dt, kTau);

    bool wants = false;
    for (auto& n : attackParameters)
        wants = wants || (a && a->HasParameter(n) && (a->GetBool(n) || a->GetTrigger(n)));
    // Below 0 means no blow is running; a request during a blow does not restart it.
    if (attack < 0 && wants) attack = 0;
    if (attack >= 0) {
        attack += dt / std::max(attackTime, 0.05f);
        // A request still present at the end starts the next blow at once.
        if (attack >= 1) attack = wants ? 0 : -1;
    }

    // Pose only ever sets dead, so clearing the parameter later does not raise the figure again.
    if (!deathParameter.empty() && a && a->HasParameter(deathParameter) && a->GetBool(deathParameter))
        dead = true;
    if (GameObject* g = deathShownBy.get(); g && g->activeInHierarchy()) dead = true;
    if (dead) deathBlend = std::min(1.0f, deathBlend + dt / std::max(deathTime, 0.05f));
    const float alive = 1 - deathBlend;

    // The amplitudes are degrees to either side: at full walkW, a walk swings the legs 28, a run
    // 50, and a runW of 0.5 gives 39.
    const float legA = Lerp(28.0f, 50.0f, runW) * walkW * alive;
    const float kneeA = Lerp(30.0f, 75.0f, runW) * walkW * alive;
    const float armA = Lerp(22.0f, 45.0f, runW) * walkW * alive;
    // Not scaled by walkW, so a standing figure keeps its elbows bent by 17 degrees; 5 remain
    // after death.
    const float elbowA = Lerp(12.0f, 80.0f, runW) * alive + 5;
    const float s = std::sin(phase), c = std::cos(phase);
    SetLocal(leftHip, Swing(legA * s));
    SetLocal(rightHip, Swing(-legA * s));
    // A knee bends while its leg swings forward.
    SetLocal(leftKnee, Swing(-(4 + kneeA * std::max(0.0f, c))));
    // The cosine is the rate of the hip's sine, so its sign tells which leg is moving forward; the
    // other knee keeps a bend of 4 degrees.
    SetLocal(rightKnee, Swing(-(4 + kneeA * std::max(0.0f, -c))));
    SetLocal(leftShoulder, Swing(-armA * s) * AngleAxis(-4, Vector3(0, 0, 1)));
    SetLocal(leftElbow, Swing(elbowA));
    // Half a sine wave: 0 at the start, 1 midway and 0 at the end, so the arm leaves and rejoins
    // the walk without a jump.
    float raise = attack >= 0 ? std::sin(attack * kTau / 2) : 0;
    // The blow replaces the walking swing gradually: at raise 0.5 the arm has half its swing plus
    // 80 degrees.
    SetLocal(rightShoulder, Swing(armA * s * (1 - raise) + 160 * raise) * AngleAxis(4, Vector3(0, 0, 1)));
    SetLocal(rightElbow, Swing(elbowA + 25 * raise));
    // The back leans into a run and into the blow; a lean forward tips the top toward +Z.
    SetLocal(spine, Swing(-(Lerp(2.0f, 14.0f, runW) * walkW * alive + 15 * raise)));
    SetLocal(head, Swing(3 * s * walkW * alive));

    if (Transform* p = pelvis.get()) {
        // Covers a pelvis that was not yet set when Start ran.
        if (!rested_) {
            pelvisRest_ = p->localPosition();
            rested_ = true;
        }
        // Dips twice per stride, by at most 0.03, and is deepest when the legs are furthest apart.
        const float bob = 0.03f * walkW * alive * (1 - std::cos(2 * phase)) / 2;
        // Dying, it falls on its back and comes to lie on the floor.
        const float e = deathBlend * deathBlend;
        // Offsets start from the rest position, not the current one, so they do not add up over
        // frames.
        Vector3 pos = pelvisRest_;
        pos.y = Lerp(pelvisRest_.y - bob, 0.12f, e);
        pos.z = pelvisRest_.z - 0.35f * e;
        p->SetLocalPosition(pos);
        // The squared blend makes the fall start slowly: at deathBlend 0.5 the body has tipped
        // only 22.5 of its 90 degrees.
        p->SetLocalRotation(Swing(90 * e));
    }
}

// Solves the limb as a triangle in world space: the law of cosines gives the angle at the upper
// joint, which places the middle joint, and then both bones are aimed.
void FigureRig::Reach(const Limb& l, const Vector3& target) {
    Transform* up = l.upper;
    Transform* lo = l.lower;
    if (!up || !lo) return;
    const Vector3 s = up->position();
    const float a = glm::length(lo->position() - s);
    // lowerLength is in the joint's own units, so it is scaled to match the world distances: 0.4
    // at scale 2 counts as 0.8.
    const float b = l.lowerLength * lo->lossyScale().y;
    Vector3 d = target - s;
    float dist = glm::length(d);
    if (dist < 1e-4f || a < 1e-4f || b < 1e-4f) return;
    const Vector3 dir = d / dist;
    // Keeps the triangle solvable. Bones of 0.5 and 0.4 reach from 0.101 to 0.899; a target
    // further away is pointed at with an almost straight limb.
    dist = std::clamp(dist, std::fabs(a - b) + 1e-3f, a + b - 1e-3f);
    // With both bones and the distance at 0.5, cosA is 0.5 and the upper bone turns 60 degrees off
    // the target line. The clamp guards acos against rounding.
    const float cosA = std::clamp((a * a + dist * dist - b * b) / (2 * a * dist), -1.0f, 1.0f);
    const float alpha = std::acos(cosA);
    // Knees bend forward, elbows back.
    Vector3 pole = transform().forward() * (l.isLeg ? 1.0f : -1.0f);
    // Removing the part along dir leaves the bend direction at a right angle to the target line.
    // If the limb points straight along the pole nothing remains, and the figure's up axis is
    // tried instead.
    Vector3 side = pole - dir * glm::dot(pole, dir);
    if (glm::length(side) < 1e-4f) side = transform().up() - dir * glm::dot(transform().up(), dir);
    if (glm::length(side) < 1e-4f) return;
    side = glm::normalize(side);
    const Vector3 upperDir = dir * std::cos(alpha) + side * std::sin(alpha);
    const Vector3 joint = s + upperDir * a;
    const Vector3 lowerDir = glm::normalize(s + dir * dist - joint);
    const Quaternion parentRot = up->parent() ? up->parent()->rotation() : Quaternion(1, 0, 0, 0);
    // Built from the parent's rotation, not the joint's current one, so the swing set by Pose is
    // replaced instead of added to.
    const Quaternion upperRot = FromToRotation(parentRot * Vector3(0, -1, 0), upperDir) * parentRot;
    up->SetRotation(upperRot);
    // Set after the upper joint, because turning a parent also turns what hangs below it.
    lo->SetRotation(FromToRotation(upperRot * Vector3(0, -1, 0), lowerDir) * upperRot);
}

void FigureRig::Update() {
    const float dt = Time::deltaTime();
    Pose(dt);
    Animator* a = Anim.get();
    if (!a || !a->enabled() || deathBlend >= 1) return;
    static constexpr AvatarIKGoal kGoals[] = {AvatarIKGoal::LeftFoot, AvatarIKGoal::RightFoot,
                                              AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand};
    // The animated ends are the limb anchors' places: the placement pass casts its rays from them.
    Vector3 animated[4];
    // All four ends are measured before any limb is corrected, so every anchor reflects the pure
    // pose.
    for (int i = 0; i < 4; ++i) {
        animated[i] = EndOf(kGoals[i]);
        if (Transform* anchor = a->Anchor(kGoals[i])) anchor->SetPosition(animated[i]);
    }
    for (int i = 0; i < 4; ++i) {
        const Animator::Goal& goal = a->goal(kGoals[i]);
        // Corrections fade as the figure dies, so the limbs fall with the body instead of clinging
        // to their goals.
        const float w = std::clamp(goal.positionWeight, 0.0f, 1.0f) * (1 - deathBlend);
        if (w <= 0) continue;
        const Vector3 target = goal.positionSet ? goal.position : a->GetIKPosition(kGoals[i]);
        // A partial weight moves the target, not the joint angles: 0.5 aims halfway between the
        // animated end and the goal.
        Reach(LimbOf(kGoals[i]), animated[i] + (target - animated[i]) * w);
    }
}

void FigureRig::Validate(LevelWarnings& w) const {
    if (!Anim) w.Warn("Anim", "empty: the figure stands still in its rest pose");
    // Pairs each joint with the field name its warning reports; the joints are held by reference,
    // so nothing is copied.
    const struct {
        const char* name;
        const Ref<Transform>& joint;
    } joints[] = {{"pelvis", pelvis},
                  {"spine", spine},
                  {"head", head},
                  {"leftShoulder", leftShoulder},
                  {"leftElbow", leftElbow},
                  {"rightShoulder", rightShoulder},
                  {"rightElbow", rightElbow},
                  {"leftHip", leftHip},
                  {"leftKnee", leftKnee},
                  {"rightHip", rightHip},
                  {"rightKnee", rightKnee}};
    for (auto& j : joints)
        if (!j.joint) w.Warn(j.name, "empty: that joint keeps its rest pose");
}

} // namespace kestrin
