// The bytes a backend gets from the content folder (the inspector's font): only a regular file whose resolved
// path stays inside the folder, so a link or an absolute path cannot hand a backend a file from elsewhere.
#include "platform/content_file.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace kestrin;
using namespace kestrin::testing;
namespace fs = std::filesystem;

TEST(ContentFile, ReadsOnlyRegularFilesInsideTheContentFolder) {
    fs::path root = TempPath("content_file");
    // Leftovers of an aborted run would make create_symlink throw and mkfifo fail, since both
    // refuse a name already taken.
    fs::remove_all(root);
    fs::create_directories(root / "content" / "fonts");
    // The temporary stream closes at the end of the statement, so the bytes are on disk before
    // anything reads them.
    auto write = [](const fs::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    };
    // The length is given because the literal holds a zero byte: without it the string would end
    // after the 4 bytes of "font" instead of holding all 10.
    write(root / "content" / "fonts" / "latin.ttf", std::string("font\0bytes", 10));
    // Really exists, so the three cases that lead to it must be refused for where it lies, not as
    // missing.
    write(root / "outside.ttf", "elsewhere");
    fs::create_symlink(root / "outside.ttf", root / "content" / "fonts" / "link.ttf");
    // Without the pipe its case would pass merely as a missing file, so a failure here ends the
    // test.
    ASSERT_EQ(::mkfifo((root / "content" / "fonts" / "pipe.ttf").c_str(), 0600), 0);
    const std::string content = (root / "content").string();

    struct Case {
        std::string dir, path;
        std::optional<std::string> bytes;
        const char* what;
    };
    const Case cases[] = {
        {content, "fonts/latin.ttf", std::string("font\0bytes", 10), "a file under the folder, every byte"},
        {content, (root / "content" / "fonts" / "latin.ttf").string(), std::string("font\0bytes", 10),
         "an absolute path inside the folder"},
        {content, (root / "outside.ttf").string(), std::nullopt, "an absolute path outside it"},
        {content, "../outside.ttf", std::nullopt, "a path climbing out of it"},
        {content, "fonts/link.ttf", std::nullopt, "a link leading out of it"},
        {content, "fonts", std::nullopt, "a folder"},
        {content, "fonts/pipe.ttf", std::nullopt, "a FIFO (which would block a read)"},
        {content, "fonts/missing.ttf", std::nullopt, "a missing file"},
        {"", "fonts/latin.ttf", std::nullopt, "no content folder"},
        {content, "", std::nullopt, "no file"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so an earlier refusal's message cannot satisfy the check below.
        std::string err;
        std::optional<std::string> got = ReadContentFile(c.dir, c.path, &err);
        // An empty optional equals only another empty one: a refused file returned as an empty
        // string fails here.
        EXPECT_EQ(got, c.bytes) << c.what;
        if (!c.bytes) {
            EXPECT_FALSE(err.empty()) << c.what;
        }
    }
    fs::remove_all(root);
}
