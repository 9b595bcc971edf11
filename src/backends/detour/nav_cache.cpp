/*
 * Looks up and stores baked tile data under a hash of the mesh input and settings, with one entry
 * held in memory and one file per input on disk. FindBake hashes the input, tries the memory
 * entry, then reads the file that the hash names; KeepBake writes that file and makes its bake the
 * memory entry. The hash only finds a candidate: SameInput then compares the input itself and
 * checks the data against its stored hash. The memory entry is shared between threads under gLock,
 * and disk trouble shows up only as a miss or an unwritten file.
 */
#include "backends/detour/nav_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace kestrin::detour::detail {

namespace fs = std::filesystem;

namespace {

// Raise when the bake's own parameters (in nav_build.cpp) or this layout change.
constexpr std::uint32_t kFormat = 1;
constexpr char kMagic[4] = {'K', 'N', 'A', 'V'};

// Written and read as raw bytes, so the order and sizes of the fields are the file layout. The
// magic, format and six floats take 4 + 4 + 24 = 32 bytes, which puts the 64-bit fields on an
// 8-byte boundary without a gap.
struct Header {
    char magic[4];
    std::uint32_t format;
    float settings[6];
    std::uint64_t vertexCount, indexCount, dataSize;
    std::uint64_t inputHash, dataHash;
};

// Mixes in each byte by xor and then multiply, wrapping in 64 bits. Passing an earlier result as h
// chains several buffers into one hash; an empty buffer returns h unchanged.
std::uint64_t Fnv(const void* p, std::size_t n, std::uint64_t h = 1469598103934665603ull) {
    auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= b[i];
        h *= 1099511628211ull;
    }
    return h;
}

// This order is shared by the file header and the hash. Settings are compared as bytes, so 0.0 and
// -0.0 count as different and cause a miss.
void Settings(const NavBuildSettings& s, float out[6]) {
    const float v[6] = {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight};
    std::memcpy(out, v, sizeof v);
}

std::uint64_t InputHash(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                        const NavBuildSettings& settings) {
    float st[6];
    Settings(settings, st);
    // Hashing the format first means that raising kFormat also changes the file name. The array
    // lengths are not hashed, and one vertex has the same 12 bytes as three indices, so SameInput
    // has to compare the counts too.
    std::uint64_t h = Fnv(&kFormat, sizeof kFormat);
    h = Fnv(st, sizeof st, h);
    h = Fnv(vertices.data(), vertices.size() * sizeof(glm::vec3), h);
    return Fnv(indices.data(), indices.size() * sizeof(std::uint32_t), h);
}

// One entry: the input it was baked from and the tile data.
struct Entry {
    Header header{};
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<unsigned char> data;
};

Header MakeHeader(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                  const NavBuildSettings& settings, std::size_t dataSize, std::uint64_t dataHash) {
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.format = kFormat;
    Settings(settings, h.settings);
    h.vertexCount = vertices.size();
    h.indexCount = indices.size();
    h.dataSize = dataSize;
    h.inputHash = InputHash(vertices, indices, settings);
    h.dataHash = dataHash;
    return h;
}

// The counts are compared before the arrays, since memcmp would otherwise read past the shorter
// one. The dataSize and dataHash of want are not looked at, so FindBake can pass zeros for them.
bool SameInput(const Entry& e, const Header& want, const std::vector<glm::vec3>& vertices,
               const std::vector<std::uint32_t>& indices) {
    return std::memcmp(e.header.magic, kMagic, sizeof kMagic) == 0 && e.header.format == kFormat &&
           std::memcmp(e.header.settings, want.settings, sizeof want.settings) == 0 &&
           e.header.inputHash == want.inputHash && e.vertices.size() == vertices.size() &&
           e.indices.size() == indices.size() &&
           std::memcmp(e.vertices.data(), vertices.data(), vertices.size() * sizeof(glm::vec3)) == 0 &&
           std::memcmp(e.indices.data(), indices.data(), indices.size() * sizeof(std::uint32_t)) == 0 &&
           Fnv(e.data.data(), e.data.size()) == e.header.dataHash;
}

std::mutex gLock; // scenes may be built on a loading thread
// gLast and gHaveLast are touched only with gLock held. There is room for one bake, and each new
// one replaces it.
Entry gLast;
bool gHaveLast = false;

std::string FileFor(std::uint64_t inputHash) {
    std::string folder = NavCacheFolder();
    if (folder.empty()) return {};
    char name[40];
    // The name takes 8 + 16 + 4 characters and a terminator, 29 in all, within the 40 reserved.
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(inputHash));
    return (fs::path(folder) / name).string();
}

// Reads an entry; any short read, impossible size or wrong mark makes it unusable.
bool ReadEntry(const std::string& path, Entry& e) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::error_code ec;
    auto fileSize = fs::file_size(path, ec);
    if (ec || fileSize < sizeof(Header)) return false;
    if (!in.read(reinterpret_cast<char*>(&e.header), sizeof e.header)) return false;
    const Header& h = e.header;
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.format != kFormat) return false;
    // The sizes must add up to the file's own, which bounds every allocation below.
    std::uint64_t rest = fileSize - sizeof(Header);
    // Dividing first keeps a huge count in a damaged header from overflowing the products in the
    // sum. With 3 vertices, 3 indices and 100 data bytes, 36 + 12 + 100 = 148 must be exactly what
    // follows the header.
    if (h.vertexCount > rest / sizeof(glm::vec3) || h.indexCount > rest / sizeof(std::uint32_t) ||
        h.dataSize > rest ||
        h.vertexCount * sizeof(glm::vec3) + h.indexCount * sizeof(std::uint32_t) + h.dataSize != rest)
        return false;
    e.vertices.resize(h.vertexCount);
    e.indices.resize(h.indexCount);
    e.data.resize(h.dataSize);
    return in.read(reinterpret_cast<char*>(e.vertices.data()),
                   std::streamsize(h.vertexCount * sizeof(glm::vec3))) &&
           in.read(reinterpret_cast<char*>(e.indices.data()),
                   std::streamsize(h.indexCount * sizeof(std::uint32_t))) &&
           in.read(reinterpret_cast<char*>(e.data.data()), std::streamsize(h.dataSize));
}

// Written beside its final name and renamed into place, so that a reader never sees half a file.
void WriteEntry(const std::string& path, const Entry& e) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // The process id keeps two processes that bake the same input from writing into one temporary
    // file.
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        // The inner block ends the stream's life, so the file is flushed and closed before the
        // rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(reinterpret_cast<const char*>(&e.header), sizeof e.header);
        out.write(reinterpret_cast<const char*>(e.vertices.data()),
                  std::streamsize(e.vertices.size() * sizeof(glm::vec3)));
        out.write(reinterpret_cast<const char*>(e.indices.data()),
                  std::streamsize(e.indices.size() * sizeof(std::uint32_t)));
        out.write(reinterpret_cast<const char*>(e.data.data()), std::streamsize(e.data.size()));
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            return;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) fs::remove(tmp, ec);
}

} // namespace

std::string NavCacheFolder() {
    // A variable that is set but empty counts as unset and falls through to the next. Only the
    // exact text "off" gives an empty folder; "OFF" would be taken as a folder name.
    if (const char* k = std::getenv("KESTRIN_NAV_CACHE"); k && *k) return std::string(k) == "off" ? "" : k;
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) return (fs::path(x) / "kestrin").string();
    if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".cache" / "kestrin").string();
    return {};
}

std::string BakeFile(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                     const NavBuildSettings& settings) {
    return FileFor(InputHash(vertices, indices, settings));
}

bool FindBake(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
              const NavBuildSettings& settings, std::vector<unsigned char>& data) {
    // Hashed before the lock is taken, because this walks the whole input.
    Header want = MakeHeader(vertices, indices, settings, 0, 0);
    std::lock_guard<std::mutex> hold(gLock);
    if (gHaveLast && SameInput(gLast, want, vertices, indices)) {
        data = gLast.data;
        return true;
    }
    std::string path = FileFor(want.inputHash);
    if (path.empty()) return false;
    Entry e;
    if (!ReadEntry(path, e) || !SameInput(e, want, vertices, indices)) return false;
    // Copied before e is moved from. On a miss neither data nor the entry in memory changes.
    data = e.data;
    gLast = std::move(e);
    gHaveLast = true;
    return true;
}

void KeepBake(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
              const NavBuildSettings& settings, const unsigned char* data, std::size_t size) {
    Entry e;
    e.header = MakeHeader(vertices, indices, settings, size, Fnv(data, size));
    e.vertices = vertices;
    e.indices = indices;
    e.data.assign(data, data + size);
    // The file is written before e is moved into gLast, and outside the lock so that lookups do
    // not wait for this write. A failed write is silent, and the bake is still kept in memory.
    std::string path = FileFor(e.header.inputHash);
    if (!path.empty()) WriteEntry(path, e);
    std::lock_guard<std::mutex> hold(gLock);
    gLast = std::move(e);
    gHaveLast = true;
}

void ForgetBakeInMemory() {
    std::lock_guard<std::mutex> hold(gLock);
    gLast = Entry{};
    gHaveLast = false;
}

} // namespace kestrin::detour::detail
