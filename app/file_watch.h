#pragma once
// Watches a few files for saved changes: the kernel's notifications where there are any (inotify), else
// their modification times and sizes, looked at a few times a second. A change counts once the files have
// stood still for a moment, so that an editor writing a file in pieces is read once, whole.
#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

class FileWatch {
  public:
    // Seconds between two looks at the files (the notifications are read as often), and how long they must
    // have stood still after a change.
    static constexpr double kInterval = 0.1, kPollInterval = 0.25, kSettle = 0.2;

    // notifications false: modification times and sizes only, as where the kernel gives none.
    explicit FileWatch(bool notifications = true);
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // Watches these files from now on, in place of the earlier ones; what they hold now is the baseline.
    void Watch(const std::vector<std::string>& files, double now);
    // Called every frame with the seconds of a steady clock; looks only when its interval has passed. True
    // once for each settled change.
    bool Changed(double now);
    bool notifying() const { return fd_ >= 0; }
    const std::vector<std::string>& files() const { return files_; }

  private:
    struct Stamp {
        bool exists = false;
        std::int64_t mtimeNs = 0, size = 0;
        std::uint64_t inode = 0;
        bool operator==(const Stamp& o) const {
            return exists == o.exists && mtimeNs == o.mtimeNs && size == o.size && inode == o.inode;
        }
    };
    static Stamp StampOf(const std::string& path);
    bool ReadNotifications();
    bool StampsMoved();
    void CloseWatches();

    std::vector<std::string> files_;
    std::vector<Stamp> stamps_;
    int fd_ = -1;
    // Each watched folder (editors often save by writing a new file and renaming it over the old one, which
    // a watch on the file itself would lose) with the names in it that count.
    struct Folder {
        int wd = -1;
        std::string path;
        std::vector<std::string> names;
    };
    std::vector<Folder> folders_;
    std::vector<char> buffer_;
    double lastLook_ = -1e9;
    double lastChange_ = 0;
    bool pending_ = false;
};

} // namespace kestrin
