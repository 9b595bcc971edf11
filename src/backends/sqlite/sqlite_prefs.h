#pragma once
// The preferences store on SQLite: one table, WAL journal, one transaction per frame's writes.
#include "platform/prefs.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrin {

class SqlitePrefsStorage : public PrefsStorage {
  public:
    // Opens (or creates) the store and holds it until destroyed. A damaged index is rebuilt from the table
    // (said in report); a corrupt or unreadable file is moved aside (its new name is in report) and replaced
    // by an empty store; it is never overwritten in place. A store another run holds is left alone (said in
    // report), and this one is not ok.
    explicit SqlitePrefsStorage(const std::string& path);
    ~SqlitePrefsStorage() override;
    bool ok() const { return db_ != nullptr; }
    const std::string& report() const { return report_; }

    std::unordered_map<std::string, PrefValue> LoadAll() override;
    bool Commit(const std::vector<std::pair<std::string, PrefValue>>& writes,
                const std::vector<std::string>& deletes) override;
    std::string LastError() const override { return lastError_; }

    // The default place: $XDG_DATA_HOME/kestrin/prefs.db, else ~/.local/share/kestrin/prefs.db.
    static std::string DefaultPath();

  private:
    bool OpenAndCheck(std::string* why);
    bool IntegrityOk(std::string* problem); // the first problem found, when there is one
    // The commit's statements, prepared once for the store's life.
    bool PrepareStatements();
    void Close();
    bool Failed();      // keeps the reason of a failed commit; always false
    bool InUse() const; // the last failure was the file being held by another run
    // The journal is folded back into the file on a thread of its own, so that a commit seldom waits for the
    // two flushes to disk that folding it takes (only one made while a fold runs does).
    void StartCheckpoints();
    void StopCheckpoints();
    static int OnWalCommit(void* self, sqlite3* db, const char*, int frames);
    void RunCheckpoints();
    std::string path_;
    std::string report_;
    std::string lastError_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* del_ = nullptr;
    std::thread checkpointer_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool checkpointWanted_ = false;
    bool checkpointStop_ = false;
};

} // namespace kestrin
