/*
 * Tests first_item and open_or_prompt on real files in temporary directories, and checks that
 * running out of memory after start_console ends the process with status 1. Console input comes
 * from a temporary file put on descriptor 0, and standard output is captured. TempFile and Dir
 * remove what they made. A Dialogue must live through the call it feeds, and its printed() ends
 * the capture.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <string>

#include "console.h"
#include "open_or_prompt.h"
#include "temp_files.h"

namespace {

// A temporary file with the given bytes, removed at the end.
struct TempFile {
    std::string path;
    // sorv_test::new_temp_file hands back an open descriptor and fills path. A short write aborts
    // the whole test binary rather than letting a test run on a wrong file.
    explicit TempFile(const std::string& bytes) {
        const int fd = sorv_test::new_temp_file("sorv-console", &path);
        if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
        close(fd);
    }
    ~TempFile() { unlink(path.c_str()); }
};

TEST(FirstItem, TypedNameRule) {
    struct Case {
        std::string line, item;
    };
    // Leading blanks and tabs are skipped, and a quote then starts a quoted item, so "a, b.csv"
    // keeps its comma. A quote later in the item is ordinary text. Without a quote the item stops
    // at the first comma, so ",rest" gives an empty name.
    const Case cases[] = {
        {"  my data.csv,more text", "my data.csv"},
        {"\t \"a, b.csv\" and more", "a, b.csv"},
        {"\"unclosed, name", "unclosed, name"},
        {"x \"y\".csv,z", "x \"y\".csv"},  // a quote inside is ordinary
        {"name.csv \t", "name.csv \t"},    // trailing blanks stay
        {"", ""},
        {"   ", ""},
        {",rest", ""},
        {"\"\",rest", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(first_item(c.line), c.item) << c.line;
    // A 5000-character item, quoted or not, is cut to its first 4096 characters.
    EXPECT_EQ(first_item("  " + std::string(5000, 'n') + ",x"), std::string(4096, 'n'));
    EXPECT_EQ(first_item("\"" + std::string(5000, 'q') + "\""), std::string(4096, 'q'));
}

// Runs open_or_prompt with the given console input; returns what it printed.
struct Dialogue {
    // saved_stdin is declared before input, so the original descriptor 0 is duplicated before the
    // constructor body replaces it. The destructor body puts it back before input is destroyed and
    // its file unlinked.
    int saved_stdin = dup(0);
    explicit Dialogue(const std::string& typed) : input(typed) {
        int fd = open(input.path.c_str(), O_RDONLY);
        dup2(fd, 0);
        close(fd);
        testing::internal::CaptureStdout();
    }
    std::string printed() { return testing::internal::GetCapturedStdout(); }
    ~Dialogue() {
        dup2(saved_stdin, 0);
        close(saved_stdin);
    }
    TempFile input;
};

struct Dir {
    std::string path;
    Dir() {
        path = sorv_test::new_temp_dir("sorv-dir");
    }
    ~Dir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

TEST(OpenOrPrompt, AsksAgainAfterAFailure) {
    Dir dir;
    std::string good = dir.path + "/good.csv";
    TempFile existing("data");
    std::string name = dir.path + "/missing.csv";
    FileHandle handle;
    // first_item trims this line to the path before the comma, and read_typed_line drops its CR
    // LF. The second line names a file holding the four bytes read back below.
    Dialogue d("   " + dir.path + "/also missing.csv, ignored\r\n" + existing.path + "\n");
    EXPECT_TRUE(open_or_prompt(name, handle, OpenMode::read, "Input CSV file: "));
    EXPECT_EQ(d.printed(), "Failed to open file: " + dir.path + "/missing.csv\r\nInput CSV file: " +
                               "Failed to open file: " + dir.path + "/also missing.csv\r\nInput CSV file: ");
    EXPECT_EQ(name, existing.path);
    char buf[8];
    EXPECT_EQ(read(handle.fd, buf, sizeof buf), 4);
    close_file(handle);
}

TEST(OpenOrPrompt, ReadRefusesADirectory) {
    Dir dir;
    TempFile existing("x");
    std::string name = dir.path;
    FileHandle handle;
    Dialogue d(existing.path + "\n");
    // The directory opens for reading, but fstat shows a directory, so the name counts as failed
    // and is asked for again.
    EXPECT_TRUE(open_or_prompt(name, handle, OpenMode::read, "Input CSV file: "));
    EXPECT_EQ(d.printed(), "Failed to open file: " + dir.path + "\r\nInput CSV file: ");
    close_file(handle);
}

// The output named at the prompt is opened, never truncated: an existing
// file keeps its contents until the complete output takes its place.
TEST(OpenOrPrompt, WriteNeverTruncatesNorOpensTheKeptFile) {
    Dir dir;
    std::string input = dir.path + "/in.csv", other = dir.path + "/out.csv";
    {
        int fd = open(input.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(write(fd, "keep", 4), 4);
        close(fd);
        fd = open(other.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_EQ(write(fd, "old contents", 12), 12);
        close(fd);
    }
    ASSERT_EQ(link(input.c_str(), (dir.path + "/hard.csv").c_str()), 0);
    ASSERT_EQ(symlink(input.c_str(), (dir.path + "/soft.csv").c_str()), 0);
    FileHandle in;
    in.fd = open(input.c_str(), O_RDONLY);
    // The same file by a hard link, a symbolic link and another path, then a good name.
    std::string name = dir.path + "/hard.csv";
    FileHandle out;
    const std::string own = dir.path.substr(dir.path.rfind('/') + 1);  // the directory's name in its parent
    // Each of these names reaches the input's file: hard.csv through a second link, soft.csv
    // through a symbolic link that open follows, and a path that goes up through .. and back into
    // the directory. The device and inode comparison refuses each one, and only out.csv is opened.
    Dialogue d(dir.path + "/soft.csv\n" + dir.path + "/../" + own + "/in.csv\n" + other + "\n");
    EXPECT_TRUE(open_or_prompt(name, out, OpenMode::write, "Output CSV file: ", &in));
    EXPECT_EQ(d.printed(), "Output file is the input file: " + dir.path + "/hard.csv\r\n" +
                               "Output CSV file: Output file is the input file: " + dir.path + "/soft.csv\r\n" +
                               "Output CSV file: Output file is the input file: " + dir.path + "/../" +
                               own + "/in.csv\r\nOutput CSV file: ");
    EXPECT_EQ(name, other);
    struct stat st;
    ASSERT_EQ(stat(input.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4);  // the input is intact
    ASSERT_EQ(stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 12);  // the output keeps its old contents
    // out.csv existed already, so the O_EXCL open failed and the plain open found it. created
    // stays false and its 12 bytes remain.
    EXPECT_FALSE(out.created);
    close_file(in);
    close_file(out);

    // A name that did not exist is created.
    std::string fresh = dir.path + "/fresh.csv";
    FileHandle made;
    EXPECT_TRUE(open_or_prompt(fresh, made, OpenMode::write, "Output CSV file: "));
    EXPECT_TRUE(made.created);
    EXPECT_EQ(stat(fresh.c_str(), &st), 0);
    close_file(made);
}

TEST(OpenOrPrompt, MakeDirectoryFailsWhenItExists) {
    Dir dir;
    std::string name = dir.path;
    FileHandle unused;
    Dialogue d(dir.path + "/new\n");
    EXPECT_TRUE(open_or_prompt(name, unused, OpenMode::make_directory, "Output Directory: "));
    EXPECT_EQ(d.printed(), "Failed to open file: " + dir.path + "\r\nDirectory already exists: " + dir.path +
                               "\r\nOutput Directory: ");
    struct stat st;
    EXPECT_EQ(stat((dir.path + "/new").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(OpenOrPrompt, EndOfInputGivesUp) {
    Dir dir;
    const std::string missing = dir.path + "/nothing/here.csv";
    std::string name = missing;
    FileHandle handle;
    Dialogue d("");
    // The parent directory does not exist, so the write open fails. Empty input then makes
    // read_typed_line return false, and the empty print_line ends the prompt's line with CR LF
    // before the final message.
    EXPECT_FALSE(open_or_prompt(name, handle, OpenMode::write, "Output CSV file: "));
    EXPECT_EQ(d.printed(), "Failed to open file: " + missing + "\r\nOutput CSV file: \r\n" +
                               "Console input ended while a name was asked for\r\n");
    EXPECT_EQ(handle.fd, -1);
}

}  // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;  // the sanitizer's allocator reports huge requests itself
#else
constexpr bool sanitized = false;
#endif

TEST(OutOfMemoryDeathTest, EndsWithStatusOne) {
    // The test expects the failing huge reservation to end the child through start_console's
    // memory handling, with status 1 and no other way out.
    if (sanitized) GTEST_SKIP() << "allocation failure is reported by the sanitizer";
    EXPECT_EXIT(
        {
            start_console();
            std::string huge;
            huge.reserve(size_t{1} << 62);
        },
        testing::ExitedWithCode(1), "");
}

}  // namespace
