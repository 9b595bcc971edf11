#include "backends/sqlite/sqlite_prefs.h"
#include "platform/prefs.h"
#include "support/world.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kestrin;
namespace fs = std::filesystem;

namespace {
std::string FreshPath(const std::string& name) {
    std::string p = kestrin::testing::TempPath(name);
    for (const char* s : {"", "-wal", "-shm"})
        fs::remove(p + s);
    return p;
}
} // namespace

TEST(Prefs, DefaultsKindsAndDelete) {
    Prefs p;
    EXPECT_EQ(p.GetInt("Kestrin_Graphics", 0), 0);
    EXPECT_FLOAT_EQ(p.GetFloat("Controller", 100), 100);
    EXPECT_EQ(p.GetString("Kestrin_Scenes", "Menu"), "Menu");
    p.SetInt("A", 7);
    p.SetFloat("B", 0.25f);
    p.SetString("C", "Facility");
    EXPECT_EQ(p.GetInt("A", 0), 7);
    EXPECT_FLOAT_EQ(p.GetFloat("B", 0), 0.25f);
    EXPECT_EQ(p.GetString("C", ""), "Facility");
    // Another kind than the key holds reads as the default.
    EXPECT_FLOAT_EQ(p.GetFloat("A", -1), -1);
    EXPECT_EQ(p.GetInt("B", -2), -2);
    EXPECT_EQ(p.GetString("A", "d"), "d");
    EXPECT_EQ(p.GetInt("a", 5), 5); // keys are case-sensitive
    p.DeleteKey("A");
    EXPECT_EQ(p.GetInt("A", 3), 3);
}

TEST(Prefs, PersistsAcrossReopeningWithDeletes) {
    std::string path = FreshPath("persist.db");
    {
        Prefs p;
        p.Open(std::make_unique<SqlitePrefsStorage>(path));
        p.SetInt("KPX", 1);
        p.SetFloat("KPY", 2.5f);
        p.SetString("Kestrin_Scenes", "Facility");
        p.SetInt("Gone", 9);
        p.Commit();
        p.DeleteKey("Gone");
        p.SetInt("KPX", 4); // later write of the same key wins
        p.Commit();
    }
    Prefs q;
    q.Open(std::make_unique<SqlitePrefsStorage>(path));
    EXPECT_EQ(q.GetInt("KPX", 0), 4);
    EXPECT_FLOAT_EQ(q.GetFloat("KPY", 0), 2.5f);
    EXPECT_EQ(q.GetString("Kestrin_Scenes", "Menu"), "Facility");
    EXPECT_EQ(q.GetInt("Gone", -1), -1);
    EXPECT_EQ(q.size(), 3u);
}

TEST(Prefs, AKilledProcessLosesNothingItCommitted) {
    std::string path = FreshPath("killed.db");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Prefs p;
        p.Open(std::make_unique<SqlitePrefsStorage>(path));
        for (int i = 0; i < 7; ++i)
            p.SetInt("key" + std::to_string(i), i * 10);
        p.SetString("Kestrin_Scenes", "Facility");
        p.Commit(); // the end of a frame
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    Prefs q;
    q.Open(std::make_unique<SqlitePrefsStorage>(path));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(q.GetInt("key" + std::to_string(i), -1), i * 10);
    EXPECT_EQ(q.GetString("Kestrin_Scenes", ""), "Facility");
}

namespace {
// The value the database file itself holds for a key, ignoring the journal: what has been folded back.
int FoldedInt(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    int value = -1;
    std::string uri = "file:" + path + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT ivalue FROM prefs WHERE key = ?1", -1, &q, nullptr);
        sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (q && sqlite3_step(q) == SQLITE_ROW) value = sqlite3_column_int(q, 0);
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return value;
}
} // namespace

TEST(Prefs, TheJournalIsFoldedBackWhileTheGameCommitsAndNothingIsLost) {
    std::string path = FreshPath("folded.db");
    {
        Prefs p;
        p.Open(std::make_unique<SqlitePrefsStorage>(path));
        for (int i = 0; i < 500; ++i)
            p.SetInt("Kestrin_Key_" + std::to_string(i), i);
        p.Commit();
        // Each commit of one changed value adds one page to the journal; past a thousand it is folded back.
        for (int v = 0; v < 1200; ++v) {
            p.SetInt("Kestrin_Key_" + std::to_string(v % 500), 1000 + v);
            p.Commit();
        }
        // Folded on the store's own thread: wait for it, not for a fixed time. Key 300 was last written by
        // the 800th commit, well inside the first thousand pages, so the first fold holds it; later commits
        // may or may not have been folded yet.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (FoldedInt(path, "Kestrin_Key_300") != 1000 + 800 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(FoldedInt(path, "Kestrin_Key_300"), 1000 + 800);
        // Commits go on while and after it runs; the store then closes with its thread.
        for (int v = 1200; v < 1300; ++v) {
            p.SetInt("Kestrin_Key_" + std::to_string(v % 500), 1000 + v);
            p.Commit();
        }
    }
    Prefs q;
    q.Open(std::make_unique<SqlitePrefsStorage>(path));
    EXPECT_EQ(q.size(), 500u);
    for (int i = 0; i < 500; ++i) {
        int last = -1;
        for (int v = 0; v < 1300; ++v)
            if (v % 500 == i) last = 1000 + v;
        ASSERT_EQ(q.GetInt("Kestrin_Key_" + std::to_string(i), -2), last) << i;
    }
}

// Commits faster than the journal can be folded back (a tight loop) used to keep it from ever starting over:
// it grew by a page a commit, hundreds of megabytes a minute.
TEST(Prefs, TheJournalStaysSmallUnderCommitsWithoutPause) {
    std::string path = FreshPath("tight.db");
    std::uintmax_t largest = 0;
    {
        Prefs p;
        p.Open(std::make_unique<SqlitePrefsStorage>(path));
        for (int i = 0; i < 500; ++i)
            p.SetInt("Kestrin_Key_" + std::to_string(i), i);
        p.Commit();
        for (int v = 0; v < 30000; ++v) {
            p.SetInt("Kestrin_Key_" + std::to_string(v % 500), v);
            p.Commit();
            if (v % 500 == 0) {
                std::error_code ec;
                largest = std::max(largest, fs::file_size(path + "-wal", ec));
            }
        }
    }
    // A page is at most 4 KB; the journal starts over at 4,000 pages at the latest.
    EXPECT_GT(largest, 0u);
    EXPECT_LT(largest, 17'000'000u);
    Prefs q;
    q.Open(std::make_unique<SqlitePrefsStorage>(path));
    EXPECT_EQ(q.GetInt("Kestrin_Key_499", -1), 29999);
    EXPECT_EQ(q.size(), 500u);
}

TEST(Prefs, ARefusedCommitWritesNothingOfItsFrameAndSaysWhy) {
    std::string path = FreshPath("refused.db");
    std::string report, error;
    SqlitePrefsStorage store(path, &report);
    ASSERT_TRUE(store.ok()) << report;
    ASSERT_TRUE(store.Commit({{"Kept", std::int32_t{1}}}, {}, &error));
    // A full disk: the file-size limit stops the journal where it ends now, so every commit fails to write
    // (with the signal ignored, the write returns an error instead of ending the process).
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = was;
    full.rlim_cur = static_cast<rlim_t>(fs::file_size(path + "-wal"));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, PrefValue>> writes;
        std::vector<std::string> deletes;
    };
    const Case cases[] = {
        {"one write alone", {{"Refused", std::int32_t{2}}}, {}},
        {"with others", {{"Kept", std::int32_t{3}}, {"Refused", std::int32_t{3}}, {"New", 1.5f}}, {}},
        {"with a delete", {{"Refused", std::string("x")}}, {"Kept"}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(store.Commit(c.writes, c.deletes, &error)) << c.name;
        EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
        auto all = store.LoadAll(nullptr);
        EXPECT_EQ(all.size(), 1u) << c.name;
        EXPECT_EQ(std::get<std::int32_t>(all["Kept"]), 1) << c.name;
    }
    // Once the cause is gone the same commit goes through, and the store still takes commits of one value.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &was), 0);
    std::signal(SIGXFSZ, handler);
    error.clear();
    EXPECT_TRUE(store.Commit(cases[1].writes, {}, &error)) << error;
    EXPECT_TRUE(store.Commit({{"Refused", std::int32_t{4}}}, {}, &error)) << error;
    auto all = store.LoadAll(nullptr);
    EXPECT_EQ(std::get<std::int32_t>(all["Kept"]), 3);
    EXPECT_EQ(std::get<std::int32_t>(all["Refused"]), 4);
    EXPECT_FLOAT_EQ(std::get<float>(all["New"]), 1.5f);
}

namespace {
// The table as every version of the game has made it.
constexpr const char* kTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT "
    "NULL, ivalue INTEGER, fvalue REAL, svalue TEXT)";

// A store file written directly through SQLite: the game's table holding Kept = 1, then `extra`.
void MakeStore(const std::string& path, const std::string& extra) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::string sql =
        std::string(kTable) + "; INSERT INTO prefs (key, kind, ivalue) VALUES ('Kept', 0, 1); " + extra;
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// The copy of `path` that the store set aside, or "" when there is none.
std::string AsideOf(const std::string& path) {
    std::string prefix = fs::path(path).filename().string() + ".corrupt-";
    for (auto& e : fs::directory_iterator(fs::path(path).parent_path())) {
        std::string n = e.path().filename().string();
        if (n.rfind(prefix, 0) == 0 && n.find("-wal") == std::string::npos &&
            n.find("-shm") == std::string::npos)
            return e.path().string();
    }
    return "";
}

void ClearAside(const std::string& path) {
    for (std::string a = AsideOf(path); !a.empty(); a = AsideOf(path))
        for (const char* s : {"", "-wal", "-shm"})
            fs::remove(a + s);
}

// Whether `file` still has the schema entry `name`.
bool SchemaHolds(const std::string& file, const std::string& name) {
    sqlite3* db = nullptr;
    bool found = false;
    std::string uri = "file:" + file + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema WHERE name = ?1", -1, &q, nullptr);
        sqlite3_bind_text(q, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        found = q && sqlite3_step(q) == SQLITE_ROW && sqlite3_column_int(q, 0) == 1;
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return found;
}

// A store that hangs ends the test program at once with the case's name, rather than at the suite's timeout.
template <class F> void Bounded(const std::string& what, F body) {
    std::promise<void> done;
    auto finished = done.get_future();
    std::thread t([&] {
        body();
        done.set_value();
    });
    if (finished.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "%s: still running after 60 s: the store hangs\n", what.c_str());
        std::_Exit(1);
    }
    t.join();
}
} // namespace

// Files that hold more than the game's own table: endless queries, writes that vanish or are refused. Each is
// set aside whole, kept beside the new store, and what is written afterwards is really saved.
TEST(Prefs, AStoreWithAnythingTheGameDidNotMakeIsSetAsideAndWritesAreSaved) {
    constexpr const char* kEndless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c)";
    struct Case {
        const char* name;
        std::string sql;
        const char* said;
        const char* object; // what the set-aside copy still holds
    };
    const Case cases[] = {
        {"endless_trigger",
         std::string("CREATE TRIGGER spin AFTER INSERT ON prefs BEGIN SELECT count(*) FROM (") + kEndless +
             " SELECT x FROM c); END",
         "has a trigger it did not make", "spin"},
        {"endless_view",
         std::string("DROP TABLE prefs; CREATE VIEW prefs AS ") + kEndless +
             " SELECT 'k' || x AS key, 0 AS kind, x AS ivalue, NULL AS fvalue, NULL AS svalue FROM c",
         "has a view it did not make", "prefs"},
        {"forgetful_trigger",
         "CREATE TRIGGER forget AFTER INSERT ON prefs BEGIN DELETE FROM prefs WHERE key = NEW.key; END",
         "has a trigger it did not make", "forget"},
        {"do_nothing_view",
         "DROP TABLE prefs; CREATE VIEW prefs AS SELECT 'Kept' AS key, 0 AS kind, 1 AS ivalue, NULL AS "
         "fvalue, "
         "NULL AS svalue; CREATE TRIGGER ignore_insert INSTEAD OF INSERT ON prefs BEGIN SELECT 1; END; "
         "CREATE TRIGGER ignore_update INSTEAD OF UPDATE ON prefs BEGIN SELECT 1; END",
         "has a view it did not make", "ignore_insert"},
        {"refusing_trigger",
         "CREATE TRIGGER refuse BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'refused here'); END",
         "has a trigger it did not make", "refuse"},
        {"extra_table", "CREATE TABLE notes (x)", "has a table it did not make", "notes"},
        {"extra_index", "CREATE INDEX by_kind ON prefs (kind)", "has an index it did not make", "by_kind"},
        {"other_columns", "DROP TABLE prefs; CREATE TABLE prefs (key TEXT PRIMARY KEY, value)",
         "has a prefs table that is not the one the game makes", "prefs"},
        // The same columns as the game's, but keys that differ only in case would be one key.
        {"case_blind_keys",
         "DROP TABLE prefs; CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL COLLATE NOCASE, kind INTEGER "
         "NOT NULL, ivalue INTEGER, fvalue REAL, svalue TEXT)",
         "has a prefs table that is not the one the game makes", "prefs"},
    };
    for (const Case& c : cases) {
        std::string path = FreshPath(std::string("hostile_") + c.name + ".db");
        ClearAside(path);
        MakeStore(path, c.sql);
        Bounded(c.name, [&] {
            std::string report;
            auto storage = std::make_unique<SqlitePrefsStorage>(path, &report);
            EXPECT_TRUE(storage->ok()) << c.name << ": " << report;
            EXPECT_NE(report.find("preferences store " + path + " " + c.said), std::string::npos)
                << c.name << ": " << report;
            std::string aside = AsideOf(path);
            EXPECT_FALSE(aside.empty()) << c.name << ": " << report;
            EXPECT_NE(report.find("moved to " + aside), std::string::npos) << c.name << ": " << report;
            EXPECT_TRUE(SchemaHolds(aside, c.object)) << c.name << ": the original is not kept in " << aside;
            {
                Prefs p;
                p.Open(std::move(storage));
                EXPECT_EQ(p.size(), 0u) << c.name;
                p.SetInt("Checkpoint", 3);
                p.SetString("Scene", "Facility");
                p.Commit();
                EXPECT_EQ(p.saveProblem(), "") << c.name;
                p.SetInt("Checkpoint", 4); // a known key, updated in place
                p.Commit();
                EXPECT_EQ(p.saveProblem(), "") << c.name;
            }
            std::string againReport;
            auto again = std::make_unique<SqlitePrefsStorage>(path, &againReport);
            EXPECT_EQ(againReport, "") << c.name;
            Prefs q;
            q.Open(std::move(again));
            EXPECT_EQ(q.GetInt("Checkpoint", -1), 4) << c.name;
            EXPECT_EQ(q.GetString("Scene", ""), "Facility") << c.name;
            EXPECT_EQ(q.size(), 2u) << c.name;
        });
    }
}

// What this version and the versions before it made (4 KB pages before the 1 KB ones, the table created
// with IF NOT EXISTS, rows written with INSERT OR REPLACE) opens as it is and keeps its values.
TEST(Prefs, StoresTheGameMadeOpenAndKeepTheirValues) {
    std::string current = FreshPath("made_now.db");
    {
        SqlitePrefsStorage made(current);
        ASSERT_TRUE(made.Commit({{"Kept", std::int32_t{1}}, {"Volume", 0.75f}}, {}, nullptr));
    }
    std::string older = FreshPath("made_before.db");
    MakeStore(older, "PRAGMA journal_mode=WAL; INSERT OR REPLACE INTO prefs (key, kind, fvalue) VALUES "
                     "('Volume', 1, 0.75)");
    for (const std::string& path : {current, older}) {
        ClearAside(path);
        Bounded(path, [&] {
            std::string report;
            auto storage = std::make_unique<SqlitePrefsStorage>(path, &report);
            EXPECT_TRUE(storage->ok());
            EXPECT_EQ(report, "") << path;
            {
                Prefs p;
                p.Open(std::move(storage));
                EXPECT_EQ(p.GetInt("Kept", 0), 1) << path;
                EXPECT_FLOAT_EQ(p.GetFloat("Volume", 0), 0.75f) << path;
                p.SetString("Scene", "Facility");
                p.Commit();
            }
            Prefs q;
            q.Open(std::make_unique<SqlitePrefsStorage>(path));
            EXPECT_EQ(q.GetInt("Kept", 0), 1) << path;
            EXPECT_EQ(q.GetString("Scene", ""), "Facility") << path;
            EXPECT_EQ(AsideOf(path), "") << path;
        });
    }
}

// A statement past its time limit ends with an error that names the file and what was being done. A store
// that is only slow to check is not damaged: it is left as it is, never set aside.
TEST(Prefs, AStatementPastItsTimeLimitIsReportedAndTheStoreIsLeftAlone) {
    std::string path = FreshPath("slow.db");
    ClearAside(path);
    MakeStore(path, "INSERT INTO prefs (key, kind, svalue) WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT "
                    "x + 1 FROM c WHERE x < 20000) SELECT 'key' || x, 2, printf('%.100c', 'v') FROM c");
    Bounded("slow store", [&] {
        std::string report;
        SqlitePrefsStorage slow(path, &report, std::chrono::milliseconds(1));
        EXPECT_FALSE(slow.ok());
        EXPECT_NE(report.find("preferences store " + path), std::string::npos) << report;
        EXPECT_NE(report.find("took longer than 0.001 s"), std::string::npos) << report;
        EXPECT_NE(report.find("left alone"), std::string::npos) << report;
    });
    EXPECT_EQ(AsideOf(path), "");
    std::string report;
    SqlitePrefsStorage store(path, &report);
    EXPECT_EQ(report, "");
    EXPECT_EQ(store.LoadAll(nullptr).size(), 20001u);
}

TEST(Prefs, ACorruptStoreIsSetAsideAndReported) {
    std::string path = FreshPath("corrupt.db");
    {
        std::ofstream f(path, std::ios::binary);
        f << "this is not a database, just bytes that a crash left "
             "behind......................................";
    }
    std::string report;
    auto storage = std::make_unique<SqlitePrefsStorage>(path, &report);
    EXPECT_TRUE(storage->ok());
    EXPECT_NE(report.find("moved to"), std::string::npos) << report;
    bool asideKept = false;
    for (auto& e : fs::directory_iterator(fs::path(path).parent_path()))
        if (e.path().filename().string().rfind("corrupt.db.corrupt-", 0) == 0) {
            std::ifstream in(e.path());
            std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            asideKept = s.rfind("this is not a database", 0) == 0;
        }
    EXPECT_TRUE(asideKept);
    {
        Prefs p;
        p.Open(std::move(storage));
        EXPECT_EQ(p.size(), 0u);
        p.SetInt("Kestrin_FPS", 1);
        p.Commit();
    }
    Prefs q;
    q.Open(std::make_unique<SqlitePrefsStorage>(path));
    EXPECT_EQ(q.GetInt("Kestrin_FPS", 0), 1);
}

// A file the fuzzer found: its table holds a row that the key's index misses, which the quick check lets
// through. Writes then added second rows for keys the index could not find, and what a successful commit
// wrote did not read back.
TEST(Prefs, AStoreWithADamagedIndexIsRebuiltAndKeepsWhatIsWritten) {
    std::string path = FreshPath("damaged_index.db");
    fs::copy_file(kestrin::testing::FixturesDir() + "/prefs/index_misses_a_row.db", path);
    std::string report;
    auto storage = std::make_unique<SqlitePrefsStorage>(path, &report);
    ASSERT_TRUE(storage->ok());
    EXPECT_NE(report.find("rebuilt"), std::string::npos) << report;
    std::size_t before = 0;
    {
        Prefs p;
        p.Open(std::move(storage));
        EXPECT_EQ(p.GetString("MenuScene", ""), "Menu"); // the stored values are kept
        EXPECT_FLOAT_EQ(p.GetFloat("Volume", 0), 0.75f);
        before = p.size();
        p.SetInt("Checkpoint", 3);
        p.SetFloat("Volume", 0.5f);
        p.SetString("Scene", "Facility");
        p.Commit();
    }
    Prefs q;
    q.Open(std::make_unique<SqlitePrefsStorage>(path));
    EXPECT_EQ(q.GetInt("Checkpoint", -1), 3);
    EXPECT_FLOAT_EQ(q.GetFloat("Volume", 0), 0.5f);
    EXPECT_EQ(q.GetString("Scene", ""), "Facility");
    EXPECT_EQ(q.size(), before + 2);
}

TEST(Prefs, WritesReachTheFileOnlyAtTheEndOfTheFrame) {
    std::string path = FreshPath("frame.db");
    kestrin::testing::WorldOptions o;
    o.prefsPath = path;
    kestrin::testing::World w(o);
    PlayerPrefs::SetInt("Kestrin_HUD", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Kestrin_HUD", 0), 1); // memory at once
    // What is on disk, as a run starting after a crash at this moment would find it: a copy of the files.
    auto onDisk = [&path](const std::string& copy) {
        std::string to = FreshPath(copy);
        for (const char* sfx : {"", "-wal"})
            if (fs::exists(path + sfx)) fs::copy_file(path + sfx, to + sfx);
        Prefs other;
        other.Open(std::make_unique<SqlitePrefsStorage>(to));
        return other.GetInt("Kestrin_HUD", 0);
    };
    EXPECT_EQ(onDisk("frame_before.db"), 0);
    w.Step();
    EXPECT_EQ(onDisk("frame_after.db"), 1);
}

// A save belongs to one running game: a second run on the same file leaves it alone, keeps its preferences
// in memory, and the first goes on saving. A file held by another run must never read as damaged, which
// would set a good save aside.
TEST(Prefs, AStoreInUseByAnotherRunIsLeftAloneAndTheFirstKeepsSaving) {
    std::string path = FreshPath("in_use.db");
    auto first = std::make_unique<Prefs>();
    first->Open(std::make_unique<SqlitePrefsStorage>(path));
    first->SetInt("Kestrin_FPS", 1);
    first->Commit();
    {
        std::string report;
        SqlitePrefsStorage second(path, &report);
        EXPECT_FALSE(second.ok());
        EXPECT_NE(report.find("in use by another run"), std::string::npos) << report;
        Prefs p;
        p.Open(std::make_unique<SqlitePrefsStorage>(path));
        p.SetInt("Kestrin_FPS", 2); // memory only
        EXPECT_EQ(p.GetInt("Kestrin_FPS", 0), 2);
        p.Commit();
    }
    for (auto& e : fs::directory_iterator(fs::path(path).parent_path()))
        EXPECT_EQ(e.path().filename().string().find("in_use.db.corrupt"), std::string::npos) << e.path();
    first->SetInt("Kestrin_HUD", 1);
    first->Commit();
    first.reset();
    Prefs q;
    q.Open(std::make_unique<SqlitePrefsStorage>(path));
    EXPECT_EQ(q.GetInt("Kestrin_FPS", 0), 1);
    EXPECT_EQ(q.GetInt("Kestrin_HUD", 0), 1);
}

TEST(Prefs, APathThatIsNotAFileIsReportedAndLeftAlone) {
    std::string path = FreshPath("a-folder.db");
    fs::remove_all(path);
    fs::create_directories(path + "/keep");
    std::string report;
    SqlitePrefsStorage storage(path, &report);
    EXPECT_FALSE(storage.ok());
    EXPECT_NE(report.find("is not a file"), std::string::npos) << report;
    EXPECT_TRUE(fs::is_directory(path + "/keep")); // not moved aside, not replaced
    Prefs p;
    p.Open(std::make_unique<SqlitePrefsStorage>(path));
    p.SetInt("Kestrin_FPS", 1); // memory still works
    EXPECT_EQ(p.GetInt("Kestrin_FPS", 0), 1);
    p.Commit();
    EXPECT_TRUE(fs::is_directory(path + "/keep"));
}
