// The AudioClip asset: its sound file found under the content folder and checked, its length read from the
// file's header, so headless runs know how long a clip plays without decoding it.
#include "platform/audio.h"
#include "platform/level.h"
#include "platform/sound_decode.h"

#include <filesystem>
#include <mutex>

namespace kestrin {

namespace fs = std::filesystem;

namespace {

std::mutex& WarningsMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& PendingWarnings() {
    static std::vector<std::string> w;
    return w;
}

bool Inside(const fs::path& file, const fs::path& root) {
    auto f = file.begin(), r = root.begin();
    for (; r != root.end(); ++r, ++f)
        if (f == file.end() || *f != *r) return false;
    return true;
}

// Warnings name files as level data does, by their place in the content folder.
std::string Relative(const std::string& file, const fs::path& root) {
    fs::path rel = fs::path(file).lexically_relative(root);
    return rel.empty() || *rel.begin() == ".." ? file : rel.string();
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
    // A missing or unusable sound is a level-data fault the game survives: the clip stays silent.
    if (found.empty()) {
        if (!AssetFileCheck()) {
            std::lock_guard lock(WarningsMutex());
            PendingWarnings().push_back("clip \"" + path + "\": no sound file " + contentDir + "/audio/" +
                                        path + "; it plays silence");
        }
        return c;
    }
    // A file that is there but unusable goes back as a warning with the silent clip (AssetRegistry::Load),
    // for the level to give at the field that names it.
    std::string why;
    auto reader = SoundReader::Open(found, &why);
    if (!reader) {
        if (why.rfind(found, 0) == 0) why = Relative(found, root) + why.substr(found.size());
        if (error) *error = why + "; the clip plays silence";
        return c;
    }
    c->file = found;
    c->length = static_cast<float>(reader->format().seconds());
    return c;
}

} // namespace kestrin
