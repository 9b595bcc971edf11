/*
 * Keeps the animation state of game objects and moves it on once a frame. AnimationSystem holds
 * plain pointers it does not own, so components put themselves on its list when enabled or played
 * and take themselves off when destroyed. FrameAnimation walks that list: an animator runs its
 * inverse-kinematics pass and then traces its moving floats, while clip and timeline players add
 * the frame's time and end or loop. Animator parameters are copied from the controller on Awake,
 * and from then on the setters and getters work on that copy. Curve evaluation stands apart and
 * keeps no state.
 */
#include "platform/animation.h"

#include "platform/engine.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

KESTRIN_DESCRIBE(Animator, "",
                 ({KESTRIN_FIELD(Animator, controller), KESTRIN_FIELD(Animator, speed),
                   KESTRIN_FIELD(Animator, ikPass), KESTRIN_FIELD(Animator, leftFootAnchor),
                   KESTRIN_FIELD(Animator, rightFootAnchor), KESTRIN_FIELD(Animator, leftHandAnchor),
                   KESTRIN_FIELD(Animator, rightHandAnchor)}),
                 ({}))
KESTRIN_DESCRIBE_RECORD(ClipPlayer::Clip,
                        ({KESTRIN_FIELD(ClipPlayer::Clip, name), KESTRIN_FIELD(ClipPlayer::Clip, length)}))
KESTRIN_DESCRIBE(ClipPlayer, "",
                 ({KESTRIN_FIELD(ClipPlayer, clips), KESTRIN_FIELD(ClipPlayer, playAutomatically),
                   KESTRIN_FIELD(ClipPlayer, defaultClip)}),
                 ({KESTRIN_OP(ClipPlayer, Stop)}))
KESTRIN_DESCRIBE(TimelinePlayer, "",
                 ({KESTRIN_FIELD(TimelinePlayer, duration), KESTRIN_FIELD(TimelinePlayer, playOnAwake),
                   KESTRIN_FIELD(TimelinePlayer, loop)}),
                 ({KESTRIN_OP(TimelinePlayer, Play), KESTRIN_OP(TimelinePlayer, Stop),
                   KESTRIN_OP(TimelinePlayer, Pause)}))
KESTRIN_DESCRIBE_RECORD(Keyframe, ({KESTRIN_FIELD(Keyframe, time), KESTRIN_FIELD(Keyframe, value),
                                    KESTRIN_FIELD(Keyframe, inTangent), KESTRIN_FIELD(Keyframe, outTangent)}))
KESTRIN_DESCRIBE_RECORD(Curve, ({KESTRIN_FIELD(Curve, keys), KESTRIN_FIELD(Curve, preWrapMode),
                                 KESTRIN_FIELD(Curve, postWrapMode)}))

// ---- Animator ----

void Animator::Awake() {
    // The list is rebuilt from the controller's defaults on each Awake. Without a controller it
    // stays empty: setters then only warn, and getters answer zero or false.
    values_.clear();
    if (!controller) return;
    for (auto& p : controller->parameters) {
        Value v;
        v.name = p.name;
        v.type = p.type;
        // One default number fills both stores, so a default of 1 reads as 1 through GetInteger
        // and as true through GetBool.
        v.f = p.defaultValue;
        v.b = p.defaultValue != 0;
        values_.push_back(v);
    }
}

void Animator::OnEnable() { Engine::Get().animation().Register(this); }
void Animator::OnDisable() { Engine::Get().animation().Unregister(this); }
void Animator::OnDestroy() { Engine::Get().animation().Unregister(this); }

// The setters' search. A missing name goes into warned_, so a setter called each frame with a
// wrong name logs once per animator. The pointer leads into values_ and holds only until the next
// Awake.
Animator::Value* Animator::Find(std::string_view name, bool warn) {
    for (auto& v : values_)
        if (v.name == name) return &v;
    if (warn && std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
        warned_.emplace_back(name);
        Engine::Get().LogWarning("animator on \"" + gameObject().name + "\" has no parameter \"" +
                                 std::string(name) + "\"; ignored");
    }
    return nullptr;
}

// The getters' search: an unknown name gives null without a warning.
const Animator::Value* Animator::Find(std::string_view name) const {
    for (auto& v : values_)
        if (v.name == name) return &v;
    return nullptr;
}

bool Animator::HasParameter(std::string_view name) const { return Find(name) != nullptr; }

void Animator::Changed(const Value& v, const std::string& shown) const {
    Engine& e = Engine::Get();
    if (e.tracing())
        e.Emit("animator", {{"object", gameObject().name}, {"parameter", v.name}, {"value", shown}});
}

void Animator::ReportParameters() {
    Engine& e = Engine::Get();
    if (!e.tracing()) return;
    // A damped float moves a little every frame: it is told when it starts, at most every 0.1 s of game time
    // while it moves, and once it has settled.
    constexpr double kInterval = 0.1;
    // Integers and bools are traced by their setters at the moment they change, so only floats are
    // watched here.
    for (auto& v : values_) {
        if (v.type != AnimatorController::Parameter::Type::Float) continue;
        if (v.watch.Observe(v.f, e.time(), kInterval) != ChangeWatch::Report::None)
            Changed(v, FormatFloat(v.watch.reported()));
    }
}

void Animator::SetFloat(std::string_view name, float value) {
    // Nothing is traced here; ReportParameters notices the new value on the next animation frame.
    if (Value* v = Find(name, true)) v->f = value;
}

void Animator::SetFloat(std::string_view name, float value, float dampTime, float dt) {
    Value* v = Find(name, true);
    if (!v) return;
    // With a value of 0, a target of 1, dampTime 0.1 and dt 0.1 the step is 0.1 / 0.2, so the
    // value becomes 0.5. With dampTime 0 the quotient is 1 and the target is reached at once.
    float denom = dampTime + dt;
    // Guards the division: when both times are 0 the value stays as it is.
    if (denom <= 0) {
        if (dt > 0) v->f = value;
        return;
    }
    v->f += (value - v->f) * dt / denom;
}

float Animator::GetFloat(std::string_view name) const {
    const Value* v = Find(name);
    return v ? v->f : 0.0f;
}

void Animator::SetInteger(std::string_view name, int value) {
    Value* v = Find(name, true);
    // Integers are stored as floats, exact up to 16777216 in size. An equal value returns before
    // the trace, so setting the same number each frame stays silent.
    if (!v || v->f == static_cast<float>(value)) return;
    v->f = static_cast<float>(value);
    Changed(*v, std::to_string(value));
}

int Animator::GetInteger(std::string_view name) const {
    const Value* v = Find(name);
    return v ? static_cast<int>(v->f) : 0;
}

void Animator::SetBool(std::string_view name, bool value) {
    Value* v = Find(name, true);
    // Only a real change is traced, which also covers triggers, since they are set through here.
    if (!v || v->b == value) return;
    v->b = value;
    Changed(*v, value ? "true" : "false");
}

bool Animator::GetBool(std::string_view name) const {
    const Value* v = Find(name);
    return v && v->b;
}

// A trigger is stored as a bool and stays set until ResetTrigger, SetBool with false or a new
// Awake puts it back.
void Animator::SetTrigger(std::string_view name) { SetBool(name, true); }

void Animator::ResetTrigger(std::string_view name) { SetBool(name, false); }

bool Animator::GetTrigger(std::string_view name) const { return GetBool(name); }

Transform* Animator::Anchor(AvatarIKGoal g) const {
    // Null means that the limb has no anchor; the goal getters then fall back on goals_.
    switch (g) {
    case AvatarIKGoal::LeftFoot:
        return leftFootAnchor.get();
    case AvatarIKGoal::RightFoot:
        return rightFootAnchor.get();
    case AvatarIKGoal::LeftHand:
        return leftHandAnchor.get();
    case AvatarIKGoal::RightHand:
        return rightHandAnchor.get();
    }
    return nullptr;
}

void Animator::SetIKPosition(AvatarIKGoal g, const Vector3& p) {
    // The goal's enum value is the index into goals_, so the array must have as many entries as
    // the enum has limbs.
    auto& goal = goals_[static_cast<int>(g)];
    goal.position = p;
    goal.positionSet = true;
}

void Animator::SetIKRotation(AvatarIKGoal g, const Quaternion& q) {
    auto& goal = goals_[static_cast<int>(g)];
    goal.rotation = q;
    goal.rotationSet = true;
}

void Animator::SetIKPositionWeight(AvatarIKGoal g, float w) {
    // Weights are held to 0..1, so 1.4 is stored as 1.
    goals_[static_cast<int>(g)].positionWeight = Clamp01(w);
}
void Animator::SetIKRotationWeight(AvatarIKGoal g, float w) {
    goals_[static_cast<int>(g)].rotationWeight = Clamp01(w);
}

Vector3 Animator::GetIKPosition(AvatarIKGoal g) const {
    // An anchor takes precedence over anything SetIKPosition wrote; the written goal can still be
    // read through goal().
    if (Transform* a = Anchor(g)) return a->position();
    return goals_[static_cast<int>(g)].position;
}

Quaternion Animator::GetIKRotation(AvatarIKGoal g) const {
    if (Transform* a = Anchor(g)) return a->rotation();
    return goals_[static_cast<int>(g)].rotation;
}

void Animator::RunIKPass() {
    if (!ikPass) return;
    // Clearing the flags first makes a set flag mean that this pass wrote the goal. Positions,
    // rotations and weights carry over from earlier passes.
    for (auto& goal : goals_)
        goal.positionSet = goal.rotationSet = false;
    GameObject& g = gameObject();
    // The cached pointers are good only for the component version they were taken at, so any
    // change of version takes the whole list again.
    if (ikVersion_ != g.componentsVersion()) {
        ikSteps_.clear();
        for (auto& c : g.components())
            ikSteps_.push_back(c.get());
        ikVersion_ = g.componentsVersion();
    }
    // A component added during the pass has not started, so it would not be called in this pass anyway; the
    // list is taken again in the next.
    std::size_t kept = 0;
    // Calls the steps and compacts the list in place. hasIKStep is asked after the call, so a
    // component that turns out to have no step is dropped until the next rebuild. One that was
    // merely disabled or not yet started stays. The write index kept never passes the read
    // position, so no unread entry is overwritten.
    for (Component* c : ikSteps_) {
        if (c->enabled() && !c->destroyed() && c->state().started) c->OnAnimatorIK(0);
        if (c->hasIKStep()) ikSteps_[kept++] = c;
    }
    ikSteps_.resize(kept);
}

// ---- Clip player ----

bool ClipPlayer::Play(std::string_view name) {
    // The first clip of that name wins, and playing the current clip again starts it over from 0.
    for (auto& c : clips)
        if (c.name == name) {
            current_ = c.name;
            time_ = 0;
            length_ = c.length;
            // The player joins the frame list here, on its first play; registering again changes
            // nothing.
            Engine::Get().animation().Register(this);
            Engine& e = Engine::Get();
            if (e.tracing()) e.Emit("clip", {{"object", gameObject().name}, {"clip", c.name}});
            return true;
        }
    Engine::Get().LogWarning("object \"" + gameObject().name + "\" has no animation clip \"" +
                             std::string(name) + "\"");
    return false;
}

// An empty name is what marks the player as idle. It stays registered, and Advance returns at
// once.
void ClipPlayer::Stop() { current_.clear(); }

void ClipPlayer::Start() {
    if (playAutomatically && !defaultClip.empty()) Play(defaultClip);
}

void ClipPlayer::OnDestroy() { Engine::Get().animation().Unregister(this); }

void ClipPlayer::Advance(float dt) {
    if (current_.empty()) return;
    time_ += dt;
    // With length 1 and frames of 0.4 the time runs 0.4, 0.8, 1.2, and the clip ends on the third
    // frame. A clip of length 0 ends on its first one.
    if (time_ >= length_) current_.clear();
}

// ---- Timeline player ----

void TimelinePlayer::Play() {
    // Play starts from 0 in every case, also after Pause.
    playing_ = true;
    time_ = 0;
    Engine::Get().animation().Register(this);
    Engine& e = Engine::Get();
    if (e.tracing()) e.Emit("timeline", {{"object", gameObject().name}, {"state", "playing"}});
}

void TimelinePlayer::Stop() {
    playing_ = false;
    time_ = 0;
}

// Unlike Stop, this keeps time_, so time() still tells where the timeline halted.
void TimelinePlayer::Pause() { playing_ = false; }

void TimelinePlayer::OnEnable() {
    Engine::Get().animation().Register(this);
    if (playOnAwake) Play();
}

void TimelinePlayer::OnDisable() { Stop(); }

void TimelinePlayer::OnDestroy() { Engine::Get().animation().Unregister(this); }

void TimelinePlayer::Advance(float dt) {
    if (!playing_) return;
    time_ += dt;
    // A loop keeps the overshoot: with duration 2, a time of 2.25 becomes 0.25, so no time is lost
    // at the seam. A duration of 0 stops even when looping, because fmod by zero gives no number.
    if (time_ >= duration) {
        if (loop && duration > 0)
            time_ = std::fmod(time_, static_cast<double>(duration));
        else
            Stop();
    }
}

// ---- Curve ----

float Curve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (keys.size() == 1) return keys[0].value;
    float t0 = keys.front().time, t1 = keys.back().time, len = t1 - t0;
    // Brings a time outside the keys back into t0..t1. With keys from 1 to 3, Loop turns 3.5 into
    // 1.5 and 0.5 into 2.5; fmod keeps the sign of its first operand, hence the added length.
    // PingPong has twice the period and runs back in the second half, so 4 becomes 2. The clamping
    // modes hold the end keys.
    auto wrap = [&](WrapMode m, float x) {
        if (len <= 0) return t0;
        if (m == WrapMode::Loop) {
            float r = std::fmod(x - t0, len);
            if (r < 0) r += len;
            return t0 + r;
        }
        if (m == WrapMode::PingPong) {
            float r = std::fmod(x - t0, 2 * len);
            if (r < 0) r += 2 * len;
            return t0 + (r > len ? 2 * len - r : r);
        }
        return std::clamp(x, t0, t1);
    };
    if (t < t0)
        t = wrap(preWrapMode, t);
    else if (t > t1)
        t = wrap(postWrapMode, t);
    // Finds the segment that ends at or after t. The keys must be in ascending time; i stays
    // between 1 and the last index, so both neighbours exist.
    std::size_t i = 1;
    while (i < keys.size() - 1 && keys[i].time < t)
        ++i;
    const Keyframe& a = keys[i - 1];
    const Keyframe& b = keys[i];
    float dt = b.time - a.time;
    // Two keys at the same time form a step: the later one's value is taken, and the division
    // below never sees zero.
    if (dt <= 0) return b.value;
    float s = (t - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    // Cubic Hermite weights. Tangents are slopes per unit of time, so they are scaled by dt.
    // Halfway (s = 0.5) the weights are 0.5, 0.125, 0.5 and -0.125: values 0 and 1 with flat
    // tangents give 0.5.
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

// ---- System ----

void AnimationSystem::Register(Component* c) {
    // Kept free of duplicates, since a component listed twice would advance twice a frame.
    if (std::find(members_.begin(), members_.end(), c) == members_.end()) members_.push_back(c);
}

void AnimationSystem::Unregister(Component* c) {
    members_.erase(std::remove(members_.begin(), members_.end(), c), members_.end());
}

void AnimationSystem::FrameAnimation(float dt) {
    // Goes by index and reads the size anew each time, because an IK step may register further
    // components and so move the vector's storage.
    for (std::size_t i = 0; i < members_.size(); ++i) {
        Component* c = members_[i];
        if (!c->isActiveAndEnabled()) continue;
        if (auto* a = dynamic_cast<Animator*>(c)) {
            // The IK pass comes first, so a float set by an IK step is observed in the same frame.
            a->RunIKPass();
            a->ReportParameters();
        } else if (auto* p = dynamic_cast<ClipPlayer*>(c))
            p->Advance(dt);
        else if (auto* t = dynamic_cast<TimelinePlayer*>(c))
            t->Advance(dt);
    }
}

} // namespace kestrin
