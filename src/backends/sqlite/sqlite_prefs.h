#pragma once
// The preferences store on SQLite: one table, WAL journal, one transaction per frame's writes.
#include "backends/sqlite/journal_folder.h"
#include "platform/prefs.h"

#include <chrono>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace kestrin {

class SqlitePrefsStorage : public PrefsStorage {
  public:
    // Opens (or creates) the store and holds it until destroyed; what opening had to say is in report (empty
    // when there was nothing to say). A damaged index is rebuilt from the table (said in report); a corrupt
    // or unreadable file, or one holding anything the store did not make (a trigger, a view, another table or
    // index, another prefs table), is moved aside (its new name is in report) and replaced by an empty store;
    // it is never overwritten in place. A store another run holds, or one whose check ran past the time
    // limit, is left alone (said in report), and this one is not ok. A statement still running past
    // statementLimit is stopped: it fails and says so.
    explicit SqlitePrefsStorage(const std::string& path, std::string* report = nullptr,
                                std::chrono::milliseconds statementLimit = std::chrono::seconds(5));
    ~SqlitePrefsStorage() override;
    bool ok() const { return db_ != nullptr; }

    std::unordered_map<std::string, PrefValue> LoadAll(std::string* error) override;
    bool Commit(const std::vector<std::pair<std::string, PrefValue>>& writes,
                const std::vector<std::string>& deletes, std::string* error) override;

    // The default place: $XDG_DATA_HOME/kestrin/prefs.db, else ~/.local/share/kestrin/prefs.db.
    static std::string DefaultPath();

  private:
    enum class Verdict { Ok, Unreadable, Foreign, InUse, TimedOut };
    // What opening had to say, "" when nothing.
    std::string Open();
    // A repair made on the way (a rebuilt index) is said in note.
    Verdict OpenAndCheck(std::string* why, std::string* note);
    // Only the game's own table and its key's index: no trigger, view or other table or index.
    Verdict SchemaIsOurs(std::string* why);
    bool IntegrityOk(std::string* problem); // the first problem found, when there is one
    // The time limit of every statement: Arm starts it for the statement about to run (`doing` says what it
    // is for the messages), and the progress handler ends the statement past it.
    void Arm(const char* doing);
    static int OnProgress(void* self);
    bool TimedOut() const;
    std::string Problem() const; // why the last call failed
    Verdict Failure(std::string* why) const;
    bool Exec(const char* sql, const char* doing);
    // The commit's statements, prepared once for the store's life.
    bool PrepareStatements();
    void Close();
    std::string Why(const char* doing) const; // the last failure, naming the file and what was being done
    bool Failed(const char* doing, std::string* error) const; // says why a commit failed; always false
    std::string path_;
    std::chrono::milliseconds limit_;
    std::chrono::steady_clock::time_point deadline_;
    const char* doing_ = "";
    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* del_ = nullptr;
    JournalFolder folder_; // stopped by Close, before the connection closes
};

} // namespace kestrin
