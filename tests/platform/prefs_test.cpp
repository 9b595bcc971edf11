#include "backends/sqlite/sqlite_prefs.h"
#include "platform/prefs.h"
#include "support/world.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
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
    {
        SqlitePrefsStorage first(path);
        ASSERT_TRUE(first.Commit({{"Kept", std::int32_t{1}}}, {}));
    }
    // Made into the file beforehand: every write of one key fails, as a full disk would, until the store
    // itself holds the key "Allowed".
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    for (const char* op : {"INSERT", "UPDATE"}) {
        std::string sql =
            std::string("CREATE TRIGGER refuse_") + op + " BEFORE " + op +
            " ON prefs WHEN NEW.key = 'Refused' AND NOT EXISTS (SELECT 1 FROM prefs WHERE key = "
            "'Allowed') BEGIN SELECT RAISE(ABORT, 'refused here'); END";
        ASSERT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(other);
    SqlitePrefsStorage store(path);
    ASSERT_TRUE(store.ok()) << store.report();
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
        EXPECT_FALSE(store.Commit(c.writes, c.deletes)) << c.name;
        EXPECT_NE(store.LastError().find("refused here"), std::string::npos)
            << c.name << ": " << store.LastError();
        auto all = store.LoadAll();
        EXPECT_EQ(all.size(), 1u) << c.name;
        EXPECT_EQ(std::get<std::int32_t>(all["Kept"]), 1) << c.name;
    }
    // Once the cause is gone the same commit goes through, and the store still takes commits of one value.
    ASSERT_TRUE(store.Commit({{"Allowed", std::int32_t{1}}}, {}));
    EXPECT_TRUE(store.Commit(cases[1].writes, {}));
    EXPECT_TRUE(store.Commit({{"Refused", std::int32_t{4}}}, {}));
    auto all = store.LoadAll();
    EXPECT_EQ(std::get<std::int32_t>(all["Kept"]), 3);
    EXPECT_EQ(std::get<std::int32_t>(all["Refused"]), 4);
    EXPECT_FLOAT_EQ(std::get<float>(all["New"]), 1.5f);
}

TEST(Prefs, ACorruptStoreIsSetAsideAndReported) {
    std::string path = FreshPath("corrupt.db");
    {
        std::ofstream f(path, std::ios::binary);
        f << "this is not a database, just bytes that a crash left "
             "behind......................................";
    }
    auto storage = std::make_unique<SqlitePrefsStorage>(path);
    EXPECT_TRUE(storage->ok());
    EXPECT_NE(storage->report().find("moved to"), std::string::npos) << storage->report();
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
    auto storage = std::make_unique<SqlitePrefsStorage>(path);
    ASSERT_TRUE(storage->ok());
    EXPECT_NE(storage->report().find("rebuilt"), std::string::npos) << storage->report();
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
        SqlitePrefsStorage second(path);
        EXPECT_FALSE(second.ok());
        EXPECT_NE(second.report().find("in use by another run"), std::string::npos) << second.report();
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
    SqlitePrefsStorage storage(path);
    EXPECT_FALSE(storage.ok());
    EXPECT_NE(storage.report().find("is not a file"), std::string::npos) << storage.report();
    EXPECT_TRUE(fs::is_directory(path + "/keep")); // not moved aside, not replaced
    Prefs p;
    p.Open(std::make_unique<SqlitePrefsStorage>(path));
    p.SetInt("Kestrin_FPS", 1); // memory still works
    EXPECT_EQ(p.GetInt("Kestrin_FPS", 0), 1);
    p.Commit();
    EXPECT_TRUE(fs::is_directory(path + "/keep"));
}
