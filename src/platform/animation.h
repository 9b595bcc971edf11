#pragma once
// Animation facility: animators with controller parameters and inverse-kinematics goals, clip players,
// timeline players and curves.
#include "platform/change_watch.h"
#include "platform/engine_system.h"
#include "platform/object.h"

#include <string>
#include <vector>

namespace kestrin {

class AnimatorController {
  public:
    static constexpr const char* kAssetKind = "AnimatorController";
    struct Parameter {
        std::string name;
        enum class Type { Float, Int, Bool, Trigger } type = Type::Float;
        float defaultValue = 0;
    };
    std::string name;
    std::vector<Parameter> parameters;
};

enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand };
KESTRIN_ENUM(AvatarIKGoal, LeftFoot, RightFoot, LeftHand, RightHand)

class Animator : public Component {
    KESTRIN_COMPONENT(Animator)
  public:
    Asset<AnimatorController> controller;
    float speed = 1.0f;
    bool ikPass = true;
    // Limb anchor objects: the animated goal positions of the feet and hands.
    Ref<Transform> leftFootAnchor;
    Ref<Transform> rightFootAnchor;
    Ref<Transform> leftHandAnchor;
    Ref<Transform> rightHandAnchor;

    // An unknown parameter name is ignored, with a warning the first time.
    void SetFloat(std::string_view name, float value);
    // Damped: v moves by (target - v) * dt / (dampTime + dt), so a frame time of 0 leaves it still.
    void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetTrigger(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    void SetIKPosition(AvatarIKGoal g, const Vector3& p);
    void SetIKRotation(AvatarIKGoal g, const Quaternion& q);
    void SetIKPositionWeight(AvatarIKGoal g, float w);
    void SetIKRotationWeight(AvatarIKGoal g, float w);
    // The goal as animated: the anchor object's pose, or the last goal written if there is no anchor.
    Vector3 GetIKPosition(AvatarIKGoal g) const;
    Quaternion GetIKRotation(AvatarIKGoal g) const;
    float GetIKPositionWeight(AvatarIKGoal g) const { return goals_[static_cast<int>(g)].positionWeight; }
    float GetIKRotationWeight(AvatarIKGoal g) const { return goals_[static_cast<int>(g)].rotationWeight; }
    // What the last IK pass wrote, for tests and the dump.
    struct Goal {
        Vector3 position{0};
        Quaternion rotation{1, 0, 0, 0};
        float positionWeight = 0, rotationWeight = 0;
        bool positionSet = false, rotationSet = false;
    };
    const Goal& goal(AvatarIKGoal g) const { return goals_[static_cast<int>(g)]; }
    Transform* Anchor(AvatarIKGoal g) const;

    // The controller's parameters as they stand, in the controller's order (ints are kept in f, bools and
    // triggers in b).
    struct Value {
        std::string name;
        AnimatorController::Parameter::Type type = AnimatorController::Parameter::Type::Float;
        float f = 0;
        bool b = false;
        ChangeWatch watch; // floats are traced where they start moving, at most every 0.1 s, and settled
    };
    const std::vector<Value>& parameters() const { return values_; }
    // Traces the floats that moved this frame; the facility calls it once a frame.
    void ReportParameters();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void RunIKPass();

  private:
    Value* Find(std::string_view name, bool warn);
    void Changed(const Value& v, const std::string& shown) const;
    const Value* Find(std::string_view name) const;
    std::vector<Value> values_;
    std::vector<std::string> warned_;
    Goal goals_[4];
    // The object's components that may have an IK step, in their order, as of componentsVersion ikVersion_:
    // most have none, and a crowd's pass would otherwise touch every component of every character.
    std::vector<Component*> ikSteps_;
    std::uint64_t ikVersion_ = 0;
};

// Plays named clips of an object (door animations "Open" and "Close").
class ClipPlayer : public Component {
    KESTRIN_COMPONENT(ClipPlayer)
  public:
    struct Clip {
        KESTRIN_RECORD(Clip)
        std::string name;
        float length = 1.0f;
    };
    std::vector<Clip> clips;
    bool playAutomatically = false;
    std::string defaultClip;

    // Returns false and logs a warning for a clip it does not have.
    bool Play(std::string_view name);
    void Stop();
    bool isPlaying() const { return !current_.empty(); }
    bool IsPlaying(std::string_view name) const { return current_ == name; }
    const std::string& currentClip() const { return current_; }
    void Start() override;
    void OnDestroy() override;
    void Advance(float dt);

  private:
    std::string current_;
    float time_ = 0;
    float length_ = 0;
};

enum class PlayState { Paused, Playing };

// Plays a timeline of a set duration.
class TimelinePlayer : public Component {
    KESTRIN_COMPONENT(TimelinePlayer)
  public:
    float duration = 1.0f;
    bool playOnAwake = false;
    bool loop = false;

    void Play();
    void Stop();
    void Pause();
    double time() const { return time_; }
    PlayState state() const { return playing_ ? PlayState::Playing : PlayState::Paused; }
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Advance(float dt);

  private:
    bool playing_ = false;
    double time_ = 0;
};

enum class WrapMode { Clamp, Loop, PingPong, ClampForever };
KESTRIN_ENUM(WrapMode, Clamp, Loop, PingPong, ClampForever)

struct Keyframe {
    KESTRIN_RECORD(Keyframe)
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

// A curve of Hermite keys with wrap modes before the first and after the last key.
struct Curve {
    KESTRIN_RECORD(Curve)
    std::vector<Keyframe> keys;
    WrapMode preWrapMode = WrapMode::Clamp;
    WrapMode postWrapMode = WrapMode::Clamp;
    float Evaluate(float t) const;
    float length() const { return keys.empty() ? 0 : keys.back().time - keys.front().time; }
};

class AnimationSystem : public EngineSystem {
  public:
    void Register(Component* c);
    void Unregister(Component* c);
    void FrameAnimation(float dt) override;

  private:
    std::vector<Component*> members_;
};

} // namespace kestrin
