#include "backends/sqlite/journal_folder.h"

#include <sqlite3.h>

namespace kestrin {

namespace {
// SQLite's own threshold: the journal is folded back once it holds this many pages.
constexpr int kCheckpointPages = 1000;
constexpr int kJournalCapPages = 4 * kCheckpointPages;
} // namespace

void JournalFolder::Start(sqlite3* db) {
    db_ = db;
    sqlite3_wal_autocheckpoint(db_, 0);
    sqlite3_wal_hook(db_, &JournalFolder::OnWalCommit, this);
    stop_ = false;
    wanted_ = false;
    thread_ = std::thread([this] { Run(); });
}

void JournalFolder::Stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    if (db_) {
        sqlite3_wal_hook(db_, nullptr, nullptr);
        sqlite3_wal_autocheckpoint(db_, kCheckpointPages);
    }
    db_ = nullptr;
}

int JournalFolder::OnWalCommit(void* self, sqlite3* db, const char*, int frames) {
    auto* folder = static_cast<JournalFolder*>(self);
    // Commits faster than the thread gets to fold (a tight loop of them, a busy machine) would let the
    // journal grow without end. Past this many pages the commit folds it itself: nothing is added meanwhile,
    // so the next commit starts the journal over.
    if (frames >= kJournalCapPages) {
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    if (frames >= kCheckpointPages) {
        {
            std::lock_guard<std::mutex> lock(folder->mutex_);
            folder->wanted_ = true;
        }
        folder->wake_.notify_one();
    }
    return SQLITE_OK;
}

void JournalFolder::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return wanted_ || stop_; });
        if (stop_) break;
        wanted_ = false;
        lock.unlock();
        // The store's own connection (no other may open the file): a commit made meanwhile waits for the
        // fold, which then leaves nothing behind, so the next commit starts the journal over.
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
}

} // namespace kestrin
