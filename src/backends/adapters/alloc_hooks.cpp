// Bullet's and Detour's heap use. Bullet's dynamic tree keeps a single spare node, so a body that moves
// between the broadphase's two trees frees a node in one and allocates one in the other each frame: its small
// blocks are recycled through free lists here instead. Installed before main, ahead of any Bullet object.
#include "backends/install.h"

#include <DetourAlloc.h>
#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace kestrin {

namespace {

std::atomic<std::size_t> gHeapAllocations{0};

void* Heap(std::size_t n) {
    gHeapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}

// Each block carries its size class in a header kept 16 bytes long, so the data stays 16-byte aligned.
constexpr std::size_t kHeader = 16, kGrain = 16, kClasses = 64; // pooled up to 1 KiB
constexpr std::uint32_t kLarge = 0xFFFFFFFFu;
struct Header {
    std::uint32_t sizeClass;
};
struct FreeBlock {
    FreeBlock* next;
};
// Per thread, so that no lock is taken; a block freed on another thread joins that thread's list.
struct Pool {
    FreeBlock* lists[kClasses] = {};
    ~Pool() {
        for (FreeBlock*& head : lists)
            while (head) {
                FreeBlock* b = head;
                head = b->next;
                std::free(reinterpret_cast<unsigned char*>(b) - kHeader);
            }
    }
};
thread_local Pool gPool;

void* PooledAlloc(std::size_t n) {
    std::size_t c = (n + kGrain - 1) / kGrain;
    if (c >= kClasses) {
        auto* raw = static_cast<unsigned char*>(Heap(n + kHeader));
        if (!raw) return nullptr;
        reinterpret_cast<Header*>(raw)->sizeClass = kLarge;
        return raw + kHeader;
    }
    if (FreeBlock* b = gPool.lists[c]) {
        gPool.lists[c] = b->next;
        return b;
    }
    auto* raw = static_cast<unsigned char*>(Heap(c * kGrain + kHeader));
    if (!raw) return nullptr;
    reinterpret_cast<Header*>(raw)->sizeClass = static_cast<std::uint32_t>(c);
    return raw + kHeader;
}

void PooledFree(void* p) {
    if (!p) return;
    auto* raw = static_cast<unsigned char*>(p) - kHeader;
    std::uint32_t c = reinterpret_cast<Header*>(raw)->sizeClass;
    if (c == kLarge) {
        std::free(raw);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = gPool.lists[c];
    gPool.lists[c] = b;
}

void* DetourAlloc(std::size_t n, dtAllocHint) { return Heap(n); }
void DetourFree(void* p) { std::free(p); }

struct Install {
    bool done = false;
    Install() {
        btAlignedAllocSetCustom(PooledAlloc, PooledFree);
        dtAllocSetCustom(DetourAlloc, DetourFree);
        done = true;
    }
};
const Install gInstall;

} // namespace

std::size_t BackendHeapAllocations() { return gHeapAllocations.load(std::memory_order_relaxed); }
bool BackendAllocatorsInstalled() { return gInstall.done; }

} // namespace kestrin
