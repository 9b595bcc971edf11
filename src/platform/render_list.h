#pragma once
// What a frame draws, kept from frame to frame instead of found by a walk over every object: the enabled mesh
// renderers in frame order (the objects' order, then each object's components' order), a grid over their
// world spheres for culling, and the enabled lights, particle systems and post effects in the same order.
// Components join at their OnEnable and leave at their OnDisable, which the lifecycle runs for every way a
// component starts or stops counting (enable, disable, activation, deactivation, destroy, load, copies).
#include "platform/render_backend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kestrin {

class Component;
class GameObject;
class MeshRenderer;
class Light;
class ParticleSystem;
class PostProcessEffect;

// What a frame can show, as the engine culls with it: the camera's view volume and, for each light that may
// draw a shadow map, where a caster's shadow can go. The renderer culls again on its own, plane by plane, on
// the same volume with a narrower reach for shadows; everything it would keep is kept here (margins cover a
// picture size that differs a little from the screen's and the rounding between the two), so the engine's
// culling only ever drops what the renderer would drop too.
struct CullVolume {
    bool all = true; // no camera: nothing is culled
    Vector4 planes[6]{};
    Vector3 eye{0};
    // Directional lights that cast shadows: where their light goes; and how much nearer than the view's far
    // plane their casters end.
    std::vector<Vector3> sunDirections;
    std::vector<std::uint8_t> sunHolds; // the planes each must hold a caster by itself (it leans away)
    float shadowCut = 0;
    // The middle of their maps, and how far across the light from it a caster can still be drawn into one.
    Vector3 mapCentre{0};
    float mapReach = 0;
    // Spot lights that cast shadows: position, and how far their map reaches.
    std::vector<Vector4> spotReaches;
    void Build(const RenderFrame& frame);
    enum Verdict { Culled, Seen, Inside };
    // Inside: the whole sphere is in view; Seen: the sphere or its shadow may be; Culled: neither.
    Verdict Test(const Vector3& centre, float radius) const;
};

class RenderList {
  public:
    RenderList() = default;
    RenderList(const RenderList&) = delete;
    RenderList& operator=(const RenderList&) = delete;
    // Lets go of every member, so none points here afterwards.
    ~RenderList();
    // Kept only for a renderer that draws: switched on, it takes in what counts among `objects` (later ones
    // join themselves); switched off, it lets go of everything.
    void Keep(bool keep, const std::vector<std::shared_ptr<GameObject>>& objects);

    void Add(MeshRenderer& r);
    void Remove(MeshRenderer& r);
    void Add(Light& l);
    void Remove(Light& l);
    void Add(ParticleSystem& p);
    void Remove(ParticleSystem& p);
    void Add(PostProcessEffect& p);
    void Remove(PostProcessEffect& p);
    // A member's pose changed (its transform's word): its sphere is measured again at the next frame.
    void Moved(MeshRenderer& r);

    // Brings the list up to date for a frame: the moves, joins and departures since the last one, and every
    // member's mesh and texture again when the backend changed. `load` resolves a renderer's mesh and
    // texture for the backend of `backendSerial`.
    void Update(std::uint64_t backendSerial, const std::function<void(MeshRenderer&)>& load);
    // The renderers the volume may show, in frame order (until the next call).
    const std::vector<MeshRenderer*>& Visible(const CullVolume& volume);
    // A visited renderer's mesh, texture or bounds changed: it is measured and placed in the grid again.
    void Remeasure(MeshRenderer& r);

    const std::vector<Light*>& lights();
    const std::vector<ParticleSystem*>& particles();
    const std::vector<PostProcessEffect*>& posts();
    std::size_t size() const { return members_.size() - holes_ + pending_.size(); }

    // The grid's cell edge: a sphere wider than this is kept apart and tested on its own each frame.
    static constexpr float kCell = 16;

  private:
    template <typename T> struct Ordered {
        std::vector<T*> items;
        bool sorted = true;
    };
    template <typename T> void Insert(Ordered<T>& o, T& c);
    template <typename T> void Erase(Ordered<T>& o, T& c);
    template <typename T> static const std::vector<T*>& InOrder(Ordered<T>& o);
    template <typename T> void LetGo(Ordered<T>& o);

    struct Cell {
        std::int32_t x = 0, y = 0, z = 0;
        float maxRadius = 0; // of the spheres it ever held: only grows, so its sphere stays around them
        std::vector<MeshRenderer*> members;
    };
    void Measure(MeshRenderer& r);
    void Place(MeshRenderer& r);
    void Unplace(MeshRenderer& r);
    void Replace(MeshRenderer& r);
    void Alone(MeshRenderer& r); // among the movers, tested on its own // after a move: to its new cell, if
                                 // it left the old one
    void Mark(const MeshRenderer& r);
    void MarkCell(const Cell& cell, const CullVolume& volume);
    void Rebuild();
    void Clear();
    void Forget(MeshRenderer& r);
    void LeaveUnmeshed(MeshRenderer& r); // out of the members without a mesh, if among them
    bool kept_ = false;

    // Members in frame order; a departed member leaves a hole until the next frame closes it.
    std::vector<MeshRenderer*> members_;
    std::size_t holes_ = 0;
    std::vector<MeshRenderer*> spare_;    // the last frame order, kept for the next
    std::vector<MeshRenderer*> pending_;  // joined since the last frame
    std::vector<MeshRenderer*> moved_;    // moved since the last frame (departed ones leave a hole)
    std::vector<MeshRenderer*> unmeshed_; // members without a mesh: looked at each frame for a new name
    std::uint64_t loadedFor_ = 0;
    std::vector<Cell> cells_;
    std::unordered_map<std::uint64_t, std::uint32_t> cellAt_;
    std::vector<MeshRenderer*> large_;  // wider than a cell
    std::vector<MeshRenderer*> movers_; // moved out of their cell
    std::vector<std::uint64_t> marks_;  // one bit a member, set for the frame's visible ones
    std::vector<MeshRenderer*> visible_;
    Ordered<Light> lights_;
    Ordered<ParticleSystem> particles_;
    Ordered<PostProcessEffect> posts_;
};

} // namespace kestrin
