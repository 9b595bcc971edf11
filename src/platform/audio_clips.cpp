// The AudioClip asset: its sound file found under the content folder and its length read from the file's
// header, so headless runs know how long a clip plays without decoding it.
#include "platform/audio.h"

#include <sndfile.h>

#include <filesystem>
#include <mutex>

namespace kestrin {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxClipBytes = 64u << 20;

std::mutex& WarningsMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& PendingWarnings() {
    static std::vector<std::string> w;
    return w;
}

void Warn(std::string message) {
    std::lock_guard lock(WarningsMutex());
    PendingWarnings().push_back(std::move(message));
}

bool Inside(const fs::path& file, const fs::path& root) {
    auto f = file.begin(), r = root.begin();
    for (; r != root.end(); ++r, ++f)
        if (f == file.end() || *f != *r) return false;
    return true;
}

} // namespace

std::vector<std::string> TakeClipWarnings() {
    std::lock_guard lock(WarningsMutex());
    return std::exchange(PendingWarnings(), {});
}

std::shared_ptr<void> LoadAudioClipAsset(const std::string& contentDir, const std::string& path,
                                         std::string* error) {
    auto c = std::make_shared<AudioClip>();
    c->name = fs::path(path).stem().string();
    c->path = path;
    c->length = 0;
    std::error_code ec;
    fs::path root = fs::weakly_canonical(contentDir, ec);
    // Sounds live under audio/; level data names them by their path there or under the content folder.
    std::string found;
    for (const fs::path& candidate : {fs::path(contentDir) / path, fs::path(contentDir) / "audio" / path}) {
        if (!fs::is_regular_file(candidate, ec)) continue;
        fs::path real = fs::canonical(candidate, ec);
        if (ec || !Inside(real, root)) {
            if (error) *error = candidate.string() + ": the clip's file lies outside the content folder";
            return nullptr;
        }
        found = real.string();
        break;
    }
    if (found.empty()) {
        // A missing sound is a level-data fault the game survives: the clip stays silent.
        Warn("clip \"" + path + "\": no sound file " + contentDir + "/audio/" + path + "; it plays silence");
        return c;
    }
    if (fs::file_size(found, ec) > kMaxClipBytes) {
        if (error) *error = found + ": larger than the limit of " + std::to_string(kMaxClipBytes) + " bytes";
        return nullptr;
    }
    SF_INFO info{};
    SNDFILE* f = sf_open(found.c_str(), SFM_READ, &info);
    if (!f) {
        Warn(found + ": not a sound file libsndfile can read (" + sf_strerror(nullptr) +
             "); it plays silence");
        return c;
    }
    sf_close(f);
    c->file = found;
    c->length =
        info.samplerate > 0 ? static_cast<float>(static_cast<double>(info.frames) / info.samplerate) : 0;
    return c;
}

} // namespace kestrin
