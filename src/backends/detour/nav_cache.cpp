/*
 * Packs baked tile data into one byte entry and gives it back only for the input it came from. An
 * entry is a fixed header, then the raw vertices, the raw indices and the tile bytes, with no
 * gaps. EntryBytes writes these parts in that order, and TileDataOf walks them in the same order,
 * hashing the tile last. Both sides share the settings array and the input hash, so they must
 * change together.
 */
#include "backends/detour/nav_cache.h"
#include "platform/fnv.h"

#include <cstring>

namespace kestrin::detour::detail {

namespace {

// Raise when the bake's own parameters (in nav_build.cpp) or this layout change.
constexpr std::uint32_t kFormat = 1;
constexpr char kMagic[4] = {'K', 'N', 'A', 'V'};

// Copied to and from the entry as raw bytes. The first three fields take 4 + 4 + 24 = 32 bytes, so
// the 8-byte numbers start aligned and the header is 72 bytes without padding.
struct Header {
    char magic[4];
    std::uint32_t format;
    float settings[6];
    std::uint64_t vertexCount, indexCount, dataSize;
    std::uint64_t inputHash, dataHash;
};

void Settings(const NavBuildSettings& s, float out[6]) {
    const float v[6] = {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight};
    std::memcpy(out, v, sizeof v);
}

std::uint64_t InputHash(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                        const NavBuildSettings& settings) {
    float st[6];
    Settings(settings, st);
    // Each call passes on the hash so far, so the order of the parts counts as well as their
    // bytes.
    std::uint64_t h = Fnv(&kFormat, sizeof kFormat);
    h = Fnv(st, sizeof st, h);
    h = Fnv(vertices.data(), vertices.size() * sizeof(glm::vec3), h);
    return Fnv(indices.data(), indices.size() * sizeof(std::uint32_t), h);
}

void Put(std::vector<unsigned char>& out, const void* p, std::size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + n);
}

} // namespace

std::vector<unsigned char> EntryBytes(const std::vector<glm::vec3>& vertices,
                                      const std::vector<std::uint32_t>& indices,
                                      const NavBuildSettings& settings, const unsigned char* data,
                                      std::size_t size) {
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.format = kFormat;
    Settings(settings, h.settings);
    h.vertexCount = vertices.size();
    h.indexCount = indices.size();
    h.dataSize = size;
    h.inputHash = InputHash(vertices, indices, settings);
    h.dataHash = Fnv(data, size);
    std::vector<unsigned char> out;
    out.reserve(sizeof h + vertices.size() * sizeof(glm::vec3) + indices.size() * sizeof(std::uint32_t) +
                size);
    Put(out, &h, sizeof h);
    Put(out, vertices.data(), vertices.size() * sizeof(glm::vec3));
    Put(out, indices.data(), indices.size() * sizeof(std::uint32_t));
    Put(out, data, size);
    return out;
}

bool TileDataOf(const std::vector<unsigned char>& entry, const std::vector<glm::vec3>& vertices,
                const std::vector<std::uint32_t>& indices, const NavBuildSettings& settings,
                std::vector<unsigned char>& data) {
    if (entry.size() < sizeof(Header)) return false;
    Header h;
    std::memcpy(&h, entry.data(), sizeof h);
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.format != kFormat) return false;
    // The sizes must add up to the entry's own, which bounds every read below.
    const std::uint64_t rest = entry.size() - sizeof(Header);
    // Dividing first keeps the products from wrapping round to a small size. With 48 bytes after
    // the header, 2 vertices and 3 indices take 24 + 12, so only a tile of 12 bytes passes.
    if (h.vertexCount > rest / sizeof(glm::vec3) || h.indexCount > rest / sizeof(std::uint32_t) ||
        h.dataSize > rest ||
        h.vertexCount * sizeof(glm::vec3) + h.indexCount * sizeof(std::uint32_t) + h.dataSize != rest)
        return false;
    // Used only for exactly the input it was baked from.
    float want[6];
    Settings(settings, want);
    const unsigned char* at = entry.data() + sizeof(Header);
    const std::size_t vertexBytes = vertices.size() * sizeof(glm::vec3);
    const std::size_t indexBytes = indices.size() * sizeof(std::uint32_t);
    // The counts are compared before the bytes: the reads at these offsets stay inside the entry
    // only when the caller's sizes equal the stored ones.
    if (std::memcmp(h.settings, want, sizeof want) != 0 ||
        h.inputHash != InputHash(vertices, indices, settings) || h.vertexCount != vertices.size() ||
        h.indexCount != indices.size() || std::memcmp(at, vertices.data(), vertexBytes) != 0 ||
        std::memcmp(at + vertexBytes, indices.data(), indexBytes) != 0)
        return false;
    const unsigned char* tile = at + vertexBytes + indexBytes;
    if (Fnv(tile, h.dataSize) != h.dataHash) return false;
    // Reached only after every check, so a refused entry leaves data as it was.
    data.assign(tile, tile + h.dataSize);
    return true;
}

} // namespace kestrin::detour::detail
