// The frame list's steps, which read the renderers', lights' and effects' own fields. Apart from a source of
// render_list.h's own so that the list stands under render.h, which holds it, and these steps above it.
#include "platform/render_list.h"

#include "platform/render.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

namespace kestrin {

namespace {

// Frame order: the objects' order (their serials grow as they join the engine), then each object's
// components' order.
bool Before(const Component* a, const Component* b) {
    std::uint64_t sa = a->gameObject().serial(), sb = b->gameObject().serial();
    return sa != sb ? sa < sb : a->order() < b->order();
}

constexpr std::int32_t kCellLimit = (1 << 20) - 1;

std::int32_t CellOf(float v) {
    return static_cast<std::int32_t>(
        std::clamp(std::floor(v / RenderList::kCell), -float(kCellLimit), float(kCellLimit)));
}

std::uint64_t CellKey(std::int32_t x, std::int32_t y, std::int32_t z) {
    auto part = [](std::int32_t v) { return static_cast<std::uint64_t>(v + kCellLimit) & 0x1FFFFFu; };
    return part(x) << 42 | part(y) << 21 | part(z);
}

bool Finite(const Vector3& v, float r) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(r);
}

// The half diagonal of a cell: every centre in it lies this close to the cell's own.
constexpr float kCellReach = RenderList::kCell * 0.8660254f;

} // namespace

// ---- What the frame can show ----

void CullVolume::Build(const RenderFrame& f) {
    all = !f.hasCamera;
    shadowCut = 0;
    sunDirections.clear();
    sunHolds.clear();
    spotReaches.clear();
    if (all) return;
    // The camera's volume as the renderer makes it (left-handed, the screen's aspect).
    const CameraView& c = f.camera;
    float aspect = static_cast<float>(std::max(1, f.width)) / static_cast<float>(std::max(1, f.height));
    ClipPlanes(c.Projection(aspect) * c.ViewMatrix(), planes);
    eye = c.position;
    // Only a directional or a spot light draws a shadow map, and none is drawn without a map size.
    if (f.shadows.resolution <= 0) return;
    // A directional light's casters count as far ahead as its map reaches: the sphere round the view within
    // the shadow distance, as the renderer fits it, with half as much again to spare.
    float dist = std::max(f.shadows.distance, 0.1f);
    float hy = dist * std::tan(glm::radians(c.ClampedFov()) * 0.5f), hx = hy * aspect;
    float mapRadius = std::sqrt(dist * dist * 0.25f + hy * hy + hx * hx);
    float reach = 1.5f * (dist * 0.5f + mapRadius);
    shadowCut = std::max(0.0f, c.ClampedFar() - reach);
    // Nor does a caster count outside the column the map covers along the light: round the map's square,
    // with the same to spare.
    mapCentre = c.position + c.rotation * Vector3(0, 0, dist * 0.5f);
    mapReach = 1.5f * 1.4142136f * mapRadius;
    for (const LightItem& L : f.lights) {
        if (!L.castShadows) continue;
        if (L.type == LightType::Directional) {
            Vector3 d = glm::length(L.direction) > 0 ? glm::normalize(L.direction) : Vector3(0, -1, 0);
            sunDirections.push_back(d);
            std::uint8_t holds = 0;
            for (int i = 0; i < 6; ++i)
                if (glm::dot(glm::vec3(planes[i]), d) <= -0.02f) holds |= static_cast<std::uint8_t>(1u << i);
            sunHolds.push_back(holds);
        } else if (L.type == LightType::Spot) {
            // The farthest corner of the spot's square map volume.
            float half = glm::radians(std::clamp(L.spotAngle, 1.0f, 170.0f)) * 0.5f;
            float reach = std::max(L.range, 0.1f) * std::sqrt(1 + 2 * std::tan(half) * std::tan(half));
            spotReaches.emplace_back(L.position, reach);
        }
    }
}

CullVolume::Verdict CullVolume::Test(const Vector3& centre, float radius) const {
    if (all) return Inside;
    // Grown past the sphere by a share of its distance, for a picture of another aspect than the screen's and
    // the renderer's own rounding (it measures the sphere from the item's matrix).
    float grown = radius * 1.01f + 0.01f * (glm::length(centre - eye) + radius) + 0.05f;
    // The planes the sphere lies wholly outside of, for the view and for shadows (whose far plane is nearer).
    unsigned outside = 0, outsideForShadows = 0;
    bool inside = true;
    for (int i = 0; i < 6; ++i) {
        float s = glm::dot(glm::vec3(planes[i]), centre) + planes[i].w;
        if (s < -grown) outside |= 1u << i;
        // Kept whole only when the sphere itself lies inside (keeping more is always safe).
        if (s < radius) inside = false;
        if (i == 5 && s - shadowCut < -grown) outsideForShadows |= 1u << i;
    }
    if (!outside) return inside ? Inside : Seen;
    outsideForShadows |= outside & 0x1Fu;
    // A shadow along the light, plane by plane as the renderer tests it but swept without end: a plane the
    // sweep leans towards (or nearly along) is reached, any other must hold the sphere itself; and within
    // the column of the map.
    for (std::size_t k = 0; k < sunDirections.size(); ++k) {
        if (outsideForShadows & sunHolds[k]) continue;
        const Vector3& d = sunDirections[k];
        Vector3 across = centre - mapCentre;
        across -= d * glm::dot(across, d);
        float reach = mapReach + grown;
        if (glm::dot(across, across) <= reach * reach) return Seen;
    }
    for (const Vector4& spot : spotReaches)
        if (glm::length(centre - Vector3(spot)) <= spot.w + grown) return Seen;
    return Culled;
}

// ---- The list ----

RenderList::~RenderList() { Clear(); }

void RenderList::Forget(MeshRenderer& r) {
    r.transform().RemovePoseWatcher(r);
    r.list_ = nullptr;
    r.pending_ = r.placed_ = false;
    r.slot_ = r.movedAt_ = r.cell_ = r.unmeshedAt_ = MeshRenderer::kNone;
}

void RenderList::Clear() {
    for (MeshRenderer* r : members_)
        if (r) Forget(*r);
    for (MeshRenderer* r : pending_)
        Forget(*r);
    members_.clear();
    pending_.clear();
    moved_.clear();
    unmeshed_.clear();
    cells_.clear();
    cellAt_.clear();
    large_.clear();
    movers_.clear();
    marks_.clear();
    visible_.clear();
    holes_ = 0;
    loadedFor_ = 0;
    LetGo(lights_);
    LetGo(particles_);
    LetGo(posts_);
}

void RenderList::Keep(bool keep, const std::vector<std::shared_ptr<GameObject>>& objects) {
    if (keep == kept_) return;
    kept_ = keep;
    if (!keep) {
        Clear();
        return;
    }
    // Those that count now, as their OnEnable would have added them.
    for (const auto& g : objects) {
        if (!g->activeInHierarchy()) continue;
        for (const auto& c : g->components()) {
            if (c->destroyed() || !c->enabled() || !c->state().enableNotified) continue;
            const ClassDesc& d = c->boundDesc();
            if (&d == &MeshRenderer::StaticDesc())
                Add(static_cast<MeshRenderer&>(*c));
            else if (&d == &Light::StaticDesc())
                Add(static_cast<Light&>(*c));
            else if (&d == &ParticleSystem::StaticDesc())
                Add(static_cast<ParticleSystem&>(*c));
            else if (&d == &PostProcessEffect::StaticDesc())
                Add(static_cast<PostProcessEffect&>(*c));
        }
    }
}

template <typename T> void RenderList::LetGo(Ordered<T>& o) {
    for (T* c : o.items)
        c->list_ = nullptr;
    o.items.clear();
}

template <typename T> void RenderList::Insert(Ordered<T>& o, T& c) {
    if (c.list_ || !kept_) return;
    c.list_ = this;
    if (!o.items.empty() && !Before(o.items.back(), &c)) o.sorted = false;
    o.items.push_back(&c);
}

template <typename T> void RenderList::Erase(Ordered<T>& o, T& c) {
    if (c.list_ != this) return;
    c.list_ = nullptr;
    o.items.erase(std::find(o.items.begin(), o.items.end(), &c));
}

template <typename T> const std::vector<T*>& RenderList::InOrder(Ordered<T>& o) {
    if (!o.sorted) std::sort(o.items.begin(), o.items.end(), Before), o.sorted = true;
    return o.items;
}

const std::vector<Light*>& RenderList::lights() { return InOrder(lights_); }
const std::vector<ParticleSystem*>& RenderList::particles() { return InOrder(particles_); }
const std::vector<PostProcessEffect*>& RenderList::posts() { return InOrder(posts_); }

void RenderList::Add(Light& l) { Insert(lights_, l); }
void RenderList::Remove(Light& l) { Erase(lights_, l); }
void RenderList::Add(ParticleSystem& p) { Insert(particles_, p); }
void RenderList::Remove(ParticleSystem& p) { Erase(particles_, p); }
void RenderList::Add(PostProcessEffect& p) { Insert(posts_, p); }
void RenderList::Remove(PostProcessEffect& p) { Erase(posts_, p); }

void RenderList::Add(MeshRenderer& r) {
    if (r.list_ || !kept_) return;
    r.list_ = this;
    r.pending_ = true;
    r.slot_ = static_cast<std::uint32_t>(pending_.size());
    pending_.push_back(&r);
    r.transform().AddPoseWatcher(r);
}

void RenderList::Remove(MeshRenderer& r) {
    if (r.list_ != this) return;
    r.transform().RemovePoseWatcher(r);
    if (r.pending_) {
        MeshRenderer* last = pending_.back();
        pending_[r.slot_] = last;
        last->slot_ = r.slot_;
        pending_.pop_back();
    } else {
        members_[r.slot_] = nullptr;
        ++holes_;
        Unplace(r);
        LeaveUnmeshed(r);
    }
    if (r.movedAt_ != MeshRenderer::kNone) moved_[r.movedAt_] = nullptr;
    r.movedAt_ = MeshRenderer::kNone;
    r.slot_ = MeshRenderer::kNone;
    r.pending_ = false;
    r.list_ = nullptr;
}

void RenderList::LeaveUnmeshed(MeshRenderer& r) {
    if (r.unmeshedAt_ == MeshRenderer::kNone) return;
    MeshRenderer* last = unmeshed_.back();
    unmeshed_[r.unmeshedAt_] = last;
    last->unmeshedAt_ = r.unmeshedAt_;
    unmeshed_.pop_back();
    r.unmeshedAt_ = MeshRenderer::kNone;
}

void RenderList::Moved(MeshRenderer& r) {
    if (r.movedAt_ != MeshRenderer::kNone || r.pending_) return;
    r.movedAt_ = static_cast<std::uint32_t>(moved_.size());
    moved_.push_back(&r);
}

void RenderList::Measure(MeshRenderer& r) {
    const Transform& t = r.transform();
    Vector3 p = t.position(), s = t.lossyScale();
    // The item's matrix is the pose's, and for the box drawn for no name the bounds' after it.
    bool boxed = r.loadedMesh_.empty();
    Vector3 k = boxed ? r.boundsSize : Vector3(1);
    Vector3 local = (boxed ? r.boundsCenter : Vector3(0)) + k * r.meshCentre_;
    // Round the position, so that it holds the item's sphere in every rotation: a turn needs no measure.
    r.sphereCentre_ = p;
    Vector3 column = glm::abs(s * k);
    r.sphereRadius_ = r.meshRadius_ * std::max({column.x, column.y, column.z}) + glm::length(s * local);
    r.measuredCenter_ = r.boundsCenter;
    r.measuredSize_ = r.boundsSize;
}

void RenderList::Place(MeshRenderer& r) {
    if (!Finite(r.sphereCentre_, r.sphereRadius_) || r.sphereRadius_ > kCell) {
        r.cell_ = MeshRenderer::kLarge;
        r.inCell_ = static_cast<std::uint32_t>(large_.size());
        large_.push_back(&r);
        return;
    }
    std::int32_t x = CellOf(r.sphereCentre_.x), y = CellOf(r.sphereCentre_.y), z = CellOf(r.sphereCentre_.z);
    std::uint64_t key = CellKey(x, y, z);
    auto it = cellAt_.find(key);
    // Only a renderer's first placing may grow the grid: one placed again (switched back on, its mesh
    // changed) is tested on its own where it finds no room, so that such a frame allocates nothing.
    if (r.placed_ &&
        (it == cellAt_.end() || cells_[it->second].members.size() == cells_[it->second].members.capacity())) {
        Alone(r);
        return;
    }
    r.placed_ = true;
    if (it == cellAt_.end()) {
        it = cellAt_.emplace(key, static_cast<std::uint32_t>(cells_.size())).first;
        cells_.emplace_back();
        cells_.back().x = x, cells_.back().y = y, cells_.back().z = z;
    }
    Cell& cell = cells_[it->second];
    cell.maxRadius = std::max(cell.maxRadius, r.sphereRadius_);
    r.cell_ = it->second;
    r.inCell_ = static_cast<std::uint32_t>(cell.members.size());
    cell.members.push_back(&r);
}

void RenderList::Unplace(MeshRenderer& r) {
    if (r.cell_ == MeshRenderer::kNone) return;
    std::vector<MeshRenderer*>& in = r.cell_ == MeshRenderer::kLarge   ? large_
                                     : r.cell_ == MeshRenderer::kMover ? movers_
                                                                       : cells_[r.cell_].members;
    MeshRenderer* last = in.back();
    in[r.inCell_] = last;
    last->inCell_ = r.inCell_;
    in.pop_back();
    r.cell_ = MeshRenderer::kNone;
}

void RenderList::Replace(MeshRenderer& r) {
    Measure(r);
    if (r.cell_ == MeshRenderer::kLarge || r.cell_ == MeshRenderer::kMover) return;
    if (Finite(r.sphereCentre_, r.sphereRadius_) && r.sphereRadius_ <= kCell) {
        Cell& cell = cells_[r.cell_];
        if (CellOf(r.sphereCentre_.x) == cell.x && CellOf(r.sphereCentre_.y) == cell.y &&
            CellOf(r.sphereCentre_.z) == cell.z) {
            cell.maxRadius = std::max(cell.maxRadius, r.sphereRadius_);
            return;
        }
    }
    // Leaving its cell: from now on it is tested on its own, so that a frame of moves makes no cells.
    Unplace(r);
    Alone(r);
}

void RenderList::Alone(MeshRenderer& r) {
    r.cell_ = MeshRenderer::kMover;
    r.inCell_ = static_cast<std::uint32_t>(movers_.size());
    movers_.push_back(&r); // room for every member was made when they joined
}

void RenderList::Remeasure(MeshRenderer& r) {
    if (r.list_ != this || r.pending_) return;
    Unplace(r);
    LeaveUnmeshed(r);
    if (r.meshId_) {
        Measure(r);
        Place(r);
    } else {
        r.unmeshedAt_ = static_cast<std::uint32_t>(unmeshed_.size());
        unmeshed_.push_back(&r);
    }
}

void RenderList::Rebuild() {
    std::sort(pending_.begin(), pending_.end(), Before);
    // Into the kept spare list and back, so that a renderer switched off and on again allocates nothing.
    members_.erase(std::remove(members_.begin(), members_.end(), nullptr), members_.end());
    spare_.clear();
    spare_.reserve(members_.size() + pending_.size());
    std::merge(members_.begin(), members_.end(), pending_.begin(), pending_.end(), std::back_inserter(spare_),
               Before);
    members_.swap(spare_);
    holes_ = 0;
    for (std::size_t i = 0; i < members_.size(); ++i)
        members_[i]->slot_ = static_cast<std::uint32_t>(i);
    marks_.assign((members_.size() + 63) / 64, 0);
    // Room for every member in the lists a frame fills, so that frames allocate only when renderers join.
    movers_.reserve(members_.size());
    moved_.reserve(members_.size());
    visible_.reserve(members_.size());
}

void RenderList::Update(std::uint64_t backendSerial, const std::function<void(MeshRenderer&)>& load) {
    // Moves first: slots and cells are as the last frame left them.
    for (MeshRenderer* r : moved_) {
        if (!r) continue;
        r->movedAt_ = MeshRenderer::kNone;
        if (r->cell_ != MeshRenderer::kNone) Replace(*r);
    }
    moved_.clear();
    if (loadedFor_ != backendSerial) {
        // A new backend: every mesh is looked up (and measured) again.
        loadedFor_ = backendSerial;
        for (MeshRenderer* r : members_)
            if (r) load(*r), Remeasure(*r);
    }
    if (!pending_.empty() || holes_ > 0) {
        Rebuild();
        for (MeshRenderer* r : pending_) {
            r->pending_ = false;
            load(*r);
            Remeasure(*r);
        }
        pending_.clear();
        pending_.reserve(members_.size()); // members switched off and on again
    }
    // A renderer without a mesh has no place in the grid: a new name is looked for here.
    for (std::size_t i = unmeshed_.size(); i-- > 0;) {
        MeshRenderer& r = *unmeshed_[i];
        if (r.loadedFor_ == backendSerial && r.loadedMesh_ == r.mesh && r.loadedTexture_ == r.texture)
            continue;
        load(r);
        if (r.meshId_) Remeasure(r);
    }
}

void RenderList::Mark(const MeshRenderer& r) { marks_[r.slot_ >> 6] |= std::uint64_t{1} << (r.slot_ & 63); }

void RenderList::MarkCell(const Cell& cell, const CullVolume& volume) {
    Vector3 centre = (Vector3(cell.x, cell.y, cell.z) + 0.5f) * kCell;
    CullVolume::Verdict v = volume.Test(centre, kCellReach + cell.maxRadius);
    if (v == CullVolume::Culled) return;
    for (MeshRenderer* r : cell.members)
        if (v == CullVolume::Inside || volume.Test(r->sphereCentre_, r->sphereRadius_) != CullVolume::Culled)
            Mark(*r);
}

const std::vector<MeshRenderer*>& RenderList::Visible(const CullVolume& volume) {
    visible_.clear();
    if (volume.all) {
        for (MeshRenderer* r : members_)
            if (r && r->meshId_) visible_.push_back(r);
        return visible_;
    }
    std::fill(marks_.begin(), marks_.end(), 0);
    for (const Cell& cell : cells_)
        if (!cell.members.empty()) MarkCell(cell, volume);
    for (const std::vector<MeshRenderer*>* alone : {&large_, &movers_})
        for (MeshRenderer* r : *alone)
            if (volume.Test(r->sphereCentre_, r->sphereRadius_) != CullVolume::Culled) Mark(*r);
    for (std::size_t w = 0; w < marks_.size(); ++w)
        for (std::uint64_t bits = marks_[w]; bits; bits &= bits - 1)
            visible_.push_back(members_[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))]);
    return visible_;
}

} // namespace kestrin
