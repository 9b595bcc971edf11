/*
 * Keeps a baseline for a list of files and reports when one of them differs from it. Watch takes
 * the baseline and sets up folder watches on an inotify descriptor. Changed, called with a steady
 * clock, either drains that descriptor or compares stat results, then holds the news back until
 * the files have been quiet. A descriptor of -1 selects the stat comparison, and once given up it
 * is not opened again.
 */
#include "file_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace kestrin {

namespace fs = std::filesystem;

namespace {
constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                  IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
} // namespace

FileWatch::FileWatch(bool notifications) {
    if (notifications) fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The kernel returns whole events only; one takes at most 272 bytes (16 of header, 256 of
    // name), so about 60 fit.
    buffer_.resize(16 * 1024);
}

FileWatch::~FileWatch() {
    CloseWatches();
    if (fd_ >= 0) ::close(fd_);
}

void FileWatch::CloseWatches() {
    if (fd_ >= 0)
        for (const Folder& f : folders_)
            if (f.wd >= 0) ::inotify_rm_watch(fd_, f.wd);
    folders_.clear();
}

FileWatch::Stamp FileWatch::StampOf(const std::string& path) {
    Stamp s;
    struct stat st {};
    // stat follows links, so the target is measured. A missing file gives the default stamp, so
    // appearing and vanishing both count as changes.
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.size = static_cast<std::int64_t>(st.st_size);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    return s;
}

void FileWatch::Watch(const std::vector<std::string>& files, double now) {
    CloseWatches();
    files_ = files;
    stamps_.clear();
    for (const std::string& f : files_)
        stamps_.push_back(StampOf(f));
    pending_ = false;
    lastLook_ = now;
    if (fd_ < 0) return;
    auto add = [&](const fs::path& p) {
        std::string folder = p.has_parent_path() ? p.parent_path().string() : std::string(".");
        std::string name = p.filename().string();
        auto it =
            std::find_if(folders_.begin(), folders_.end(), [&](const Folder& f) { return f.path == folder; });
        if (it == folders_.end()) {
            Folder f;
            f.path = folder;
            f.wd = ::inotify_add_watch(fd_, folder.c_str(), kEvents);
            folders_.push_back(std::move(f));
            // push_back may have moved the vector, so the iterator is taken afresh.
            it = folders_.end() - 1;
        }
        if (std::find(it->names.begin(), it->names.end(), name) == it->names.end()) it->names.push_back(name);
        return it->wd >= 0;
    };
    bool ok = true;
    for (const std::string& f : files_) {
        ok = add(f) && ok;
        // A file reached through a link changes where the link leads.
        std::error_code ec;
        fs::path real = fs::canonical(f, ec);
        if (!ec && real != fs::absolute(f, ec)) ok = add(real) && ok;
    }
    if (!ok) {
        // A folder the kernel will not watch: every file is looked at instead.
        CloseWatches();
        ::close(fd_);
        // From here notifying() is false, and the stamps taken above serve as the baseline.
        fd_ = -1;
    }
}

bool FileWatch::ReadNotifications() {
    bool moved = false;
    for (;;) {
        ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
        if (n <= 0) break; // EAGAIN: nothing more for now
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer_.data() + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            // The queue ran over and events were lost, so a change has to be assumed.
            if (e->mask & IN_Q_OVERFLOW) {
                moved = true;
                continue;
            }
            for (const Folder& f : folders_) {
                // No early exit after a match: one folder listed under two paths has the same wd
                // in both entries.
                if (f.wd != e->wd) continue;
                // The folder itself went away or moved: whatever was in it changed.
                if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    moved = true;
                } else if (e->len > 0) {
                    // e->len counts the padding zeros too; the string ends at the first of them.
                    std::string name(e->name);
                    if (std::find(f.names.begin(), f.names.end(), name) != f.names.end()) moved = true;
                }
            }
        }
    }
    return moved;
}

bool FileWatch::StampsMoved() {
    bool moved = false;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        Stamp s = StampOf(files_[i]);
        if (!(s == stamps_[i])) {
            // Goes on through all files, or a second changed file would be reported again at the
            // next look.
            stamps_[i] = s;
            moved = true;
        }
    }
    return moved;
}

bool FileWatch::Changed(double now) {
    if (files_.empty()) return false;
    if (now - lastLook_ < (notifying() ? kInterval : kPollInterval)) return false;
    lastLook_ = now;
    if (notifying() ? ReadNotifications() : StampsMoved()) {
        pending_ = true;
        lastChange_ = now;
        return false;
    }
    // Polling, a change seen at 1.0 s and quiet at 1.25 s is reported then; each further change
    // restarts the wait.
    if (!pending_ || now - lastChange_ < kSettle) return false;
    pending_ = false;
    return true;
}

} // namespace kestrin
