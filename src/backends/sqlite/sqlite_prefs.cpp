#include "backends/sqlite/sqlite_prefs.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace kestrin {

namespace fs = std::filesystem;

namespace {
// The kind column's values: every store made so far holds these numbers.
enum class StoredKind : int { Integer = 0, Float = 1, Text = 2 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "ivalue INTEGER, fvalue REAL, svalue TEXT)";

// The table as SQLite keeps it in the schema (without IF NOT EXISTS): every version of the game made this
// one.
constexpr const char* kTableAsStored =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, ivalue INTEGER, fvalue REAL, "
    "svalue TEXT)";

// SQL text compared as SQLite reads it: case and spacing apart. Ours holds no quotes or literals, so two
// texts that read the same this way declare the same table.
std::string Normalised(const char* sql) {
    std::string out;
    bool space = false;
    for (const char* c = sql; *c; ++c) {
        unsigned char ch = static_cast<unsigned char>(*c);
        if (std::isspace(ch)) {
            space = true;
            continue;
        }
        bool punct = ch == '(' || ch == ')' || ch == ',';
        if (space && !out.empty() && !punct && out.back() != '(' && out.back() != ',') out += ' ';
        space = false;
        out += static_cast<char>(std::tolower(ch));
    }
    return out;
}

std::string SecondsText(std::chrono::milliseconds d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(d.count()) / 1000.0);
    return buf;
}

struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
};
} // namespace

std::string SqlitePrefsStorage::DefaultPath() {
    std::string base;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::string(h) + "/.local/share";
    else
        base = ".";
    return base + "/kestrin/prefs.db";
}

SqlitePrefsStorage::SqlitePrefsStorage(const std::string& path, std::string* report,
                                       std::chrono::milliseconds statementLimit)
    : path_(path), limit_(statementLimit) {
    std::string said = Open();
    if (report) *report = said;
}

std::string SqlitePrefsStorage::Open() {
    const std::string& path = path_;
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec) {
            return "preferences file " + path + " cannot be created: its folder " + parent.string() +
                   " cannot be made (" + ec.message() + "); preferences stay in memory for this run";
        }
    }
    // Only a file can be a store: anything else at that path (a folder, a device) is reported and left alone.
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
        return "preferences store " + path +
               " is not a file; it was left alone and preferences stay in memory for this run";
    }
    // A store that is not there yet is created empty first, so that a folder which takes no new files is
    // reported as such rather than as a store that could not be set aside.
    if (!fs::exists(path, ec)) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            return "preferences file " + path + " cannot be created in " +
                   (parent.empty() ? std::string("the current folder") : parent.string()) + " (" +
                   std::strerror(errno) + "); preferences stay in memory for this run";
        }
        if (fd >= 0) ::close(fd);
    }
    std::string why, note;
    Verdict verdict = OpenAndCheck(&why, &note);
    if (verdict == Verdict::Ok) {
        folder_.Start(db_);
        return note;
    }
    Close();
    // Held by another run: the file is fine and stays as it is.
    if (verdict == Verdict::InUse) {
        return "preferences store " + path +
               " is in use by another run of the game; it was left alone and "
               "preferences stay in memory for this run";
    }
    // Only slow to check (a slow device, a large file) is not damaged: it is kept as it is for a later run.
    if (verdict == Verdict::TimedOut) {
        return "preferences store " + path + ": " + why +
               "; it was left alone and preferences stay in memory for this run";
    }
    // A file holding anything the game did not make is not ours to run: a trigger or a view can hang a query
    // or make writes vanish. It is set aside as a damaged one is.
    std::string what = verdict == Verdict::Foreign ? why : "was unreadable (" + why + ")";
    // Set the bad file aside under a new name, with its journal files, and start an empty store.
    auto stamp =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::string aside = path + ".corrupt-" + std::to_string(stamp);
    for (int n = 1; fs::exists(aside, ec); ++n)
        aside = path + ".corrupt-" + std::to_string(stamp) + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        return "preferences store " + path + " " + what + " and could not be moved aside (" + ec.message() +
               "); preferences stay in memory for this run";
    }
    for (const char* sfx : {"-wal", "-shm"}) {
        std::error_code e2;
        if (fs::exists(path + sfx, e2)) fs::rename(path + sfx, aside + sfx, e2);
    }
    std::string said = "preferences store " + path + " " + what + "; it was moved to " + aside +
                       " and an empty store was started";
    std::string why2;
    // A repair of the new store would be said in place of the move, as it always was.
    if (OpenAndCheck(&why2, &said) != Verdict::Ok) {
        said += "; the new store failed too (" + why2 + "); preferences stay in memory for this run";
        Close();
        return said;
    }
    folder_.Start(db_);
    return said;
}

SqlitePrefsStorage::~SqlitePrefsStorage() { Close(); }

void SqlitePrefsStorage::Close() {
    folder_.Stop();
    for (sqlite3_stmt** st : {&begin_, &commit_, &rollback_, &update_, &put_, &del_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool SqlitePrefsStorage::PrepareStatements() {
    if (put_) return true;
    auto prepare = [&](const char* sql, sqlite3_stmt** st) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) == SQLITE_OK;
    };
    bool ok =
        prepare("BEGIN IMMEDIATE", &begin_) && prepare("COMMIT", &commit_) &&
        prepare("ROLLBACK", &rollback_) &&
        // A known key is updated in place, which touches only the row's page, not the key's index
        // too; only a key the update did not find is inserted.
        prepare("UPDATE prefs SET kind = ?2, ivalue = ?3, fvalue = ?4, svalue = ?5 WHERE key = ?1",
                &update_) &&
        prepare("INSERT INTO prefs (key, kind, ivalue, fvalue, svalue) VALUES (?1, ?2, ?3, ?4, ?5)", &put_) &&
        prepare("DELETE FROM prefs WHERE key = ?1", &del_);
    if (!ok)
        for (sqlite3_stmt** st : {&begin_, &commit_, &rollback_, &update_, &put_, &del_}) {
            sqlite3_finalize(*st);
            *st = nullptr;
        }
    return ok;
}

int SqlitePrefsStorage::OnProgress(void* self) {
    auto* store = static_cast<SqlitePrefsStorage*>(self);
    return std::chrono::steady_clock::now() > store->deadline_ ? 1 : 0;
}

void SqlitePrefsStorage::Arm(const char* doing) {
    doing_ = doing;
    deadline_ = std::chrono::steady_clock::now() + limit_;
}

bool SqlitePrefsStorage::TimedOut() const {
    return db_ && sqlite3_errcode(db_) == SQLITE_INTERRUPT && std::chrono::steady_clock::now() > deadline_;
}

std::string SqlitePrefsStorage::Problem() const {
    if (!db_) return "cannot open";
    if (TimedOut()) return std::string(doing_) + " took longer than " + SecondsText(limit_) + " s";
    return sqlite3_errmsg(db_);
}

bool SqlitePrefsStorage::Exec(const char* sql, const char* doing) {
    Arm(doing);
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

SqlitePrefsStorage::Verdict SqlitePrefsStorage::Failure(std::string* why) const {
    *why = Problem();
    if (TimedOut()) return Verdict::TimedOut;
    int code = db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED ? Verdict::InUse : Verdict::Unreadable;
}

SqlitePrefsStorage::Verdict SqlitePrefsStorage::OpenAndCheck(std::string* why, std::string* note) {
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        *why = db_ ? sqlite3_errmsg(db_) : "cannot open";
        return Verdict::Unreadable;
    }
    // The schema is the file's, not ours: nothing in it runs with more than plain SQL may do, and the store
    // needs neither triggers nor views, so none that a file brings ever runs.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_busy_timeout(db_, 2000);
    // Every statement has a deadline, so that no file can stall the game.
    sqlite3_progress_handler(db_, 1000, &SqlitePrefsStorage::OnProgress, this);
    // A frame's commit survives the process being killed right after it (WAL, synchronous NORMAL). A new
    // store takes small pages: a commit of one value writes one page to the journal, and a kilobyte holds
    // dozens of keys (an existing store keeps the size it was made with). A journal file that a long run of
    // commits grew is cut back to a megabyte when it starts over.
    //
    // One run owns the store while it plays, as a save belongs to one game: two runs writing their own
    // progress into one file would leave a mix of both. The lock is taken here and held until the store
    // closes; without other openers to tell, a commit also skips the shared index's locks.
    //
    // The schema is read before the journal mode is set, so that a file set aside keeps the mode it had.
    if (!Exec("PRAGMA page_size=1024", "opening it") || !Exec("PRAGMA locking_mode=EXCLUSIVE", "opening it"))
        return Failure(why);
    Verdict schema = SchemaIsOurs(why);
    if (schema != Verdict::Ok) return schema;
    if (!Exec("PRAGMA journal_mode=WAL", "opening it") || !Exec("PRAGMA synchronous=NORMAL", "opening it") ||
        !Exec("PRAGMA journal_size_limit=1048576", "opening it") || !Exec("BEGIN EXCLUSIVE", "locking it") ||
        !Exec("COMMIT", "locking it"))
        return Failure(why);
    // The whole check, not the quick one: an index that misses rows passes the quick check, and then a write
    // of a key the index cannot find adds a second row for it, so a commit that reports success reads back
    // something else. A damaged index alone is rebuilt from the table (nothing is lost); anything else
    // sets the store aside.
    std::string problem;
    if (!IntegrityOk(&problem)) {
        if (TimedOut()) return Failure(why);
        std::string after;
        if (!Exec("REINDEX", "rebuilding its index") || !IntegrityOk(&after)) {
            if (TimedOut()) return Failure(why);
            *why = "integrity check failed: " + problem;
            return Verdict::Unreadable;
        }
        *note = "preferences store " + path_ + " had a damaged index (" + problem +
                "); it was rebuilt from the stored values";
    }
    if (!Exec(kSchema, "making its table")) return Failure(why);
    Stmt probe(db_, "SELECT key, kind, ivalue, fvalue, svalue FROM prefs LIMIT 1");
    if (!probe) {
        *why = std::string("unexpected layout: ") + sqlite3_errmsg(db_);
        return Verdict::Unreadable;
    }
    return Verdict::Ok;
}

SqlitePrefsStorage::Verdict SqlitePrefsStorage::SchemaIsOurs(std::string* why) {
    Stmt q(db_, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    if (!q) return Failure(why);
    Arm("reading its layout");
    auto text = [&](int col) {
        const unsigned char* t = sqlite3_column_text(q.s, col);
        return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    const std::string ours = Normalised(kTableAsStored);
    int rc;
    while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
        std::string type = text(0), name = text(1), table = text(2);
        bool noSql = sqlite3_column_type(q.s, 3) == SQLITE_NULL;
        std::string sql = text(3);
        // The key's index is SQLite's own, made with the table.
        if (type == "index" && name == "sqlite_autoindex_prefs_1" && table == "prefs" && noSql) continue;
        if (type == "table" && name == "prefs") {
            if (Normalised(sql.c_str()) == ours) continue;
            if (sql.size() > 160) sql = sql.substr(0, 160) + "...";
            *why = "has a prefs table that is not the one the game makes (" + sql + ")";
            return Verdict::Foreign;
        }
        if (type == "table")
            *why = "has a table it did not make (\"" + name + "\")";
        else if (type == "index")
            *why = "has an index it did not make (\"" + name + "\")";
        else if (type == "trigger")
            *why = "has a trigger it did not make (\"" + name + "\")";
        else if (type == "view")
            *why = "has a view it did not make (\"" + name + "\")";
        else
            *why = "has a " + type + " it did not make (\"" + name + "\")";
        return Verdict::Foreign;
    }
    if (rc != SQLITE_DONE) return Failure(why);
    return Verdict::Ok;
}

bool SqlitePrefsStorage::IntegrityOk(std::string* problem) {
    Stmt check(db_, "PRAGMA integrity_check(1)");
    if (!check) {
        *problem = sqlite3_errmsg(db_);
        return false;
    }
    Arm("checking it");
    if (sqlite3_step(check.s) != SQLITE_ROW) {
        *problem = Problem();
        return false;
    }
    const unsigned char* text = sqlite3_column_text(check.s, 0);
    std::string first = text ? reinterpret_cast<const char*>(text) : "";
    if (first == "ok") return true;
    *problem = first;
    return false;
}

std::unordered_map<std::string, PrefValue> SqlitePrefsStorage::LoadAll(std::string* error) {
    std::unordered_map<std::string, PrefValue> out;
    if (!db_) return out;
    Stmt q(db_, "SELECT key, kind, ivalue, fvalue, svalue FROM prefs");
    if (!q) {
        if (error) *error = Why("reading");
        return out;
    }
    Arm("reading the stored values");
    int rc;
    while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(q.s, 0);
        if (!k) continue;
        std::string key(reinterpret_cast<const char*>(k));
        auto kind = static_cast<StoredKind>(sqlite3_column_int(q.s, 1));
        if (kind == StoredKind::Integer)
            out[key] = static_cast<std::int32_t>(sqlite3_column_int(q.s, 2));
        else if (kind == StoredKind::Float)
            out[key] = static_cast<float>(sqlite3_column_double(q.s, 3));
        else if (kind == StoredKind::Text) {
            const unsigned char* s = sqlite3_column_text(q.s, 4);
            out[key] = std::string(s ? reinterpret_cast<const char*>(s) : "");
        }
    }
    // What was read is kept; the caller learns that the rest was not.
    if (rc != SQLITE_DONE && error) *error = Why("reading");
    return out;
}

bool SqlitePrefsStorage::Commit(const std::vector<std::pair<std::string, PrefValue>>& writes,
                                const std::vector<std::string>& deletes, std::string* error) {
    if (!db_ || !PrepareStatements()) return db_ ? Failed("saving", error) : false;
    auto run = [this](sqlite3_stmt* st) {
        Arm("saving");
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    };
    // One statement is a transaction of its own: the explicit one is only needed to keep several together.
    const bool single = writes.size() + deletes.size() == 1;
    if (!single && !run(begin_)) return Failed("saving", error);
    bool ok = true;
    // A value counts as written only when exactly its row changed: a write that touched no row, or more than
    // one, did not save what the game holds.
    std::string miscount;
    auto bind = [](sqlite3_stmt* st, const std::string& k, const PrefValue& v) {
        sqlite3_clear_bindings(st);
        sqlite3_bind_text(st, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
        if (auto* i = std::get_if<std::int32_t>(&v)) {
            sqlite3_bind_int(st, 2, static_cast<int>(StoredKind::Integer));
            sqlite3_bind_int(st, 3, *i);
        } else if (auto* f = std::get_if<float>(&v)) {
            sqlite3_bind_int(st, 2, static_cast<int>(StoredKind::Float));
            sqlite3_bind_double(st, 4, static_cast<double>(*f));
        } else {
            const auto& s = std::get<std::string>(v);
            sqlite3_bind_int(st, 2, static_cast<int>(StoredKind::Text));
            sqlite3_bind_text(st, 5, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
    };
    for (auto& [k, v] : writes) {
        if (!ok) break;
        bind(update_, k, v);
        ok = run(update_);
        if (!ok) break;
        int changed = sqlite3_changes(db_);
        if (changed == 0) {
            bind(put_, k, v);
            ok = run(put_);
            if (!ok) break;
            changed = sqlite3_changes(db_);
        }
        if (changed != 1) {
            miscount = "writing \"" + k + "\" changed " + std::to_string(changed) + " rows instead of one";
            ok = false;
        }
    }
    for (auto& k : deletes) {
        if (!ok) break;
        sqlite3_bind_text(del_, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
        ok = run(del_);
        if (ok && sqlite3_changes(db_) > 1) {
            miscount = "deleting \"" + k + "\" changed " + std::to_string(sqlite3_changes(db_)) +
                       " rows instead of one";
            ok = false;
        }
    }
    // The bound texts belong to the caller: no statement keeps them past this commit.
    sqlite3_clear_bindings(update_);
    sqlite3_clear_bindings(put_);
    sqlite3_clear_bindings(del_);
    if (!ok) {
        if (miscount.empty())
            Failed("saving", error);
        else if (error)
            *error = miscount + " in preferences store " + path_;
        if (!single) run(rollback_);
        return false;
    }
    return single || run(commit_) || Failed("saving", error);
}

std::string SqlitePrefsStorage::Why(const char* doing) const {
    return (TimedOut() ? Problem() : std::string(sqlite3_errmsg(db_)) + " while " + doing) +
           " in preferences store " + path_;
}

bool SqlitePrefsStorage::Failed(const char* doing, std::string* error) const {
    if (error) *error = Why(doing);
    return false;
}

} // namespace kestrin
