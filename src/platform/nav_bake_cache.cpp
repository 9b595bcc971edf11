#include "platform/nav_bake_cache.h"
#include "platform/fnv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrin {

namespace fs = std::filesystem;

namespace {

// Raise when the backend's bytes change layout, so that old files are not even read.
constexpr std::uint32_t kNameVersion = 1;
// A bake is a few megabytes; a file far past that is not one of ours.
constexpr std::uint64_t kMaxFileBytes = 512ull << 20;

// The whole input names the file: a changed level or setting is another file.
std::uint64_t InputKey(const std::vector<Vector3>& vertices, const std::vector<std::uint32_t>& indices,
                       const NavBakeSettings& s) {
    const float st[6] = {s.agentRadius, s.agentHeight, s.agentClimb, s.agentSlope, s.cellSize, s.cellHeight};
    std::uint64_t h = Fnv(&kNameVersion, sizeof kNameVersion);
    h = Fnv(st, sizeof st, h);
    h = Fnv(vertices.data(), vertices.size() * sizeof(Vector3), h);
    return Fnv(indices.data(), indices.size() * sizeof(std::uint32_t), h);
}

std::mutex gLock; // scenes may be built on a loading thread
std::uint64_t gLastKey = 0;
std::vector<unsigned char> gLast; // empty: nothing kept

std::string FileFor(std::uint64_t key) {
    std::string folder = NavCacheFolder();
    if (folder.empty()) return {};
    char name[40];
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
    return (fs::path(folder) / name).string();
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// A regular file within the limit, read whole; false for anything else. Opened once and checked through the
// same descriptor, non-blocking, so a FIFO put in its place is refused instead of waited on.
bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes) {
    Descriptor d;
    d.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (d.fd < 0) return false;
    struct stat st {};
    if (::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes)
        return false;
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(d.fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got); // a file cut short meanwhile reads short, which the backend refuses
    return got > 0;
}

// Written beside its final name and renamed into place, so that a reader never sees half a file.
void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return;
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            out.close();
            fs::remove(tmp, ec);
            return;
        }
    }
    fs::rename(tmp, path, ec);
    if (ec) fs::remove(tmp, ec);
}

void Remember(std::uint64_t key, std::vector<unsigned char> bytes) {
    std::lock_guard<std::mutex> hold(gLock);
    gLastKey = key;
    gLast = std::move(bytes);
}

} // namespace

std::string NavCacheFolder() {
    if (const char* k = std::getenv("KESTRIN_NAV_CACHE"); k && *k) return std::string(k) == "off" ? "" : k;
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) return (fs::path(x) / "kestrin").string();
    if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".cache" / "kestrin").string();
    return {};
}

std::string NavBakeFile(const std::vector<Vector3>& vertices, const std::vector<std::uint32_t>& indices,
                        const NavBakeSettings& settings) {
    return FileFor(InputKey(vertices, indices, settings));
}

bool FindNavBake(const std::vector<Vector3>& vertices, const std::vector<std::uint32_t>& indices,
                 const NavBakeSettings& settings, std::vector<unsigned char>& bytes) {
    const std::uint64_t key = InputKey(vertices, indices, settings);
    {
        std::lock_guard<std::mutex> hold(gLock);
        if (!gLast.empty() && gLastKey == key) {
            bytes = gLast;
            return true;
        }
    }
    std::string path = FileFor(key);
    return !path.empty() && ReadFile(path, bytes);
}

bool BuildNavMesh(NavBackend& backend, const std::vector<Vector3>& vertices,
                  const std::vector<std::uint32_t>& indices, const NavBakeSettings& settings,
                  std::string* error) {
    // The same level with the same settings bakes to the same mesh: take the kept one when the backend does.
    const std::uint64_t key = InputKey(vertices, indices, settings);
    if (std::vector<unsigned char> kept; FindNavBake(vertices, indices, settings, kept) &&
                                         backend.LoadMesh(kept, vertices, indices, settings)) {
        Remember(key, std::move(kept));
        if (error) error->clear();
        return true;
    }
    if (!backend.Build(vertices, indices, settings, error)) return false;
    std::vector<unsigned char> bytes = backend.SaveMesh(vertices, indices, settings);
    if (bytes.empty()) return true; // a backend that keeps nothing
    if (std::string path = FileFor(key); !path.empty()) WriteFile(path, bytes);
    Remember(key, std::move(bytes));
    return true;
}

void ForgetNavBakeInMemory() {
    std::lock_guard<std::mutex> hold(gLock);
    gLastKey = 0;
    gLast.clear();
}

} // namespace kestrin
