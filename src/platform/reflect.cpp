/*
 * Holds two process-wide registries: class descriptions found by name, and asset loaders with a
 * cache of what they loaded. Descriptions arrive through RegisterClassDesc and are never removed;
 * asset calls are serialised by one mutex.
 */
#include "platform/reflect.h"

#include <mutex>

namespace kestrin {

// The class's own operations come first, then those of its base, found by name in the registry and
// searched the same way, so a derived operation hides a base one of the same name.
const OpDesc* ClassDesc::FindOp(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    if (!base.empty())
        if (const ClassDesc* b = ComponentRegistry::Get().Find(base)) return b->FindOp(n);
    return nullptr;
}

const FieldDesc* ClassDesc::FindField(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

ComponentRegistry& ComponentRegistry::Get() {
    static ComponentRegistry r;
    return r;
}

// The first description of a name stays; later ones are ignored.
void ComponentRegistry::Register(const ClassDesc& desc) {
    for (auto* c : classes_)
        if (c->name == desc.name) return;
    classes_.push_back(&desc);
}

const ClassDesc* ComponentRegistry::Find(std::string_view name) const {
    for (auto* c : classes_)
        if (c->name == name) return c;
    return nullptr;
}

std::vector<const ClassDesc*> ComponentRegistry::All() const { return classes_; }

const ClassDesc& RegisterClassDesc(ClassDesc desc) {
    // Descriptions live for the whole run; the registry keeps pointers to them.
    auto* d = new ClassDesc(std::move(desc));
    ComponentRegistry::Get().Register(*d);
    return *d;
}

namespace {
// Recursive because loaders run with the lock held, and one that loads another asset re-enters
// Load on the same thread.
std::recursive_mutex& AssetMutex() {
    static std::recursive_mutex m;
    return m;
}
} // namespace

AssetRegistry& AssetRegistry::Get() {
    static AssetRegistry r;
    return r;
}

void AssetRegistry::RegisterKind(const std::string& kind, Loader loader) {
    std::lock_guard lock(AssetMutex());
    for (auto& k : kinds_)
        if (k.name == kind) {
            // Assets already cached from the former loader stay until ClearCache.
            k.loader = std::move(loader);
            return;
        }
    kinds_.push_back({kind, std::move(loader)});
}

std::shared_ptr<void> AssetRegistry::Load(const std::string& kind, const std::string& path,
                                          std::string* error) {
    // Background scene loads read assets off the frame thread.
    std::lock_guard lock(AssetMutex());
    std::string key = kind + "\n" + path;
    if (auto hit = cache_.find(key); hit != cache_.end()) {
        if (error && !hit->second.warning.empty()) *error = hit->second.warning;
        return hit->second.asset;
    }
    for (auto& k : kinds_)
        if (k.name == kind) {
            std::string said;
            auto v = k.loader(path, &said);
            // A failed load is not cached, so the next request runs the loader again.
            if (v) cache_.emplace(key, Cached{v, said});
            if (error && !said.empty()) *error = said;
            return v;
        }
    if (error) *error = "no loader for assets of kind " + kind;
    return nullptr;
}

void AssetRegistry::ClearCache() {
    std::lock_guard lock(AssetMutex());
    cache_.clear();
}

} // namespace kestrin
