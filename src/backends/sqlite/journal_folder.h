#pragma once
// Folds a store's write-ahead journal back into its file on a thread of its own, so that a commit seldom
// waits for the two flushes to disk that folding it takes (only one made while a fold runs does).
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

namespace kestrin {

class JournalFolder {
  public:
    JournalFolder() = default;
    JournalFolder(const JournalFolder&) = delete;
    JournalFolder& operator=(const JournalFolder&) = delete;
    ~JournalFolder() { Stop(); }

    // Takes over folding from SQLite's own after-commit check; db must stay open until Stop.
    void Start(sqlite3* db);
    // Hands folding back to SQLite; nothing once stopped.
    void Stop();

  private:
    static int OnWalCommit(void* self, sqlite3* db, const char*, int frames);
    void Run();
    sqlite3* db_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stop_ = false;
};

} // namespace kestrin
