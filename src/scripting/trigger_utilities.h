#pragma once
// Small building blocks for level scripting: volumes, timers and conditions that show, hide, destroy or spawn
// objects, change a tag, write the progress flag and freeze physics bodies.
#include "platform/engine.h"
#include "platform/physics.h"
#include "scripting/object_lists.h"

#include <string>
#include <vector>

namespace kestrin {

// Shows its objects, every frame, while the condition object is active in the scene; never hides them.
class ActiveByCondition : public Component {
    KESTRIN_COMPONENT(ActiveByCondition)
  public:
    Ref<GameObject> TargetActivateCondition;
    ObjectList ForActive;

    void Update() override;
    void Validate(LevelWarnings& w) const override;
};

class AreaObjects : public Component {
    KESTRIN_COMPONENT(AreaObjects)
  public:
    std::string TagTo = "Player";
    ObjectList Objs;
    Color ColorGizmo{1, 1, 1, 1};

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void Validate(LevelWarnings& w) const override;
};

class TirggerActivator : public Component {
    KESTRIN_COMPONENT(TirggerActivator)
  public:
    std::string TagTo = "Player";
    ObjectList Targets;

    void OnTriggerEnter(Collider& other) override;
    void Validate(LevelWarnings& w) const override;
};

class TriggerObjectDesactivator : public Component {
    KESTRIN_COMPONENT(TriggerObjectDesactivator)
  public:
    std::string TagTo = "Player";
    ObjectList Targets;

    void OnTriggerEnter(Collider& other) override;
    void Validate(LevelWarnings& w) const override;
};

class TriggerObjectDestructor : public Component {
    KESTRIN_COMPONENT(TriggerObjectDestructor)
  public:
    std::string TagTo = "Player";
    ObjectList Targets;

    void OnTriggerEnter(Collider& other) override;
    void Validate(LevelWarnings& w) const override;
};

class TimeObjectDestructor : public Component {
    KESTRIN_COMPONENT(TimeObjectDestructor)
  public:
    float Timer = 0;
    ObjectList Targets;

    void Start() override;
    void Borrar();
    void Validate(LevelWarnings& w) const override;
};

class StartObjectActivator : public Component {
    KESTRIN_COMPONENT(StartObjectActivator)
  public:
    float Timer = 0;
    ObjectList Targets;

    void Start() override;
    void Setting();
    void Validate(LevelWarnings& w) const override;
};

// Shows one object of its list, drawn at random, when the level starts.
class StartRandomObjectActivator : public Component {
    KESTRIN_COMPONENT(StartRandomObjectActivator)
  public:
    ObjectList Content;

    void Start() override;
    void Validate(LevelWarnings& w) const override;
};

// Copies its template at a random spawn point every Time seconds, without end.
class SpawnGO : public Component {
    KESTRIN_COMPONENT(SpawnGO)
  public:
    Ref<GameObject> GO;
    float Time = 0;
    ObjectList Points;

    void Start() override;
    void Spawn();
    void Validate(LevelWarnings& w) const override;
};

class SetTagAtTime : public Component {
    KESTRIN_COMPONENT(SetTagAtTime)
  public:
    Ref<GameObject> target;
    std::string tagTarget = "Player";
    float timer = 10;

    void Start() override;
    void SetTag();
    void Validate(LevelWarnings& w) const override;
};

// Writes a progress flag that a later scene reads.
class EmisorCondicional : public Component {
    KESTRIN_COMPONENT(EmisorCondicional)
  public:
    std::string Key = "ActiverTargetting";
    int Valor = 1;

    void Start() override;
};

// Freezes the physics bodies of its object and of its active children when the level starts.
class isKinematic : public Component {
    KESTRIN_COMPONENT(isKinematic)
  public:
    std::vector<Ref<PhysicsBody>> rigidbodies;

    void Start() override;
};

} // namespace kestrin
