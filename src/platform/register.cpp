/*
 * Calls StaticDesc on each of the engine's component classes in turn, from audio and physics
 * through navigation, animation and rendering to the interface. The results are dropped, so what
 * counts is that each call has run.
 */
#include "platform/register.h"

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace kestrin {

// The list is kept by hand: a new engine component needs its own call here, and the header that
// declares it included above.
void RegisterEngineComponents() {
    AudioSource::StaticDesc();
    AudioLowPassFilter::StaticDesc();
    AudioReverbZone::StaticDesc();
    Collider::StaticDesc();
    BoxCollider::StaticDesc();
    SphereCollider::StaticDesc();
    CapsuleCollider::StaticDesc();
    MeshCollider::StaticDesc();
    CharacterBody::StaticDesc();
    PhysicsBody::StaticDesc();
    NavAgent::StaticDesc();
    Animator::StaticDesc();
    ClipPlayer::StaticDesc();
    TimelinePlayer::StaticDesc();
    Camera::StaticDesc();
    Light::StaticDesc();
    MeshRenderer::StaticDesc();
    PostProcessEffect::StaticDesc();
    ParticleSystem::StaticDesc();
    Canvas::StaticDesc();
    RectTransform::StaticDesc();
    Text::StaticDesc();
    Image::StaticDesc();
    Selectable::StaticDesc();
    Button::StaticDesc();
    Toggle::StaticDesc();
    Dropdown::StaticDesc();
    Slider::StaticDesc();
    InputField::StaticDesc();
    Joystick::StaticDesc();
    TouchField::StaticDesc();
    MenuPanel::StaticDesc();
}

} // namespace kestrin
