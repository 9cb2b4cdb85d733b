/*
 * Tests the whole-file output. A new file stays under a hidden random name until finish_output
 * renames it, an existing file keeps its content and mode until replaced, and abandon_output
 * leaves it as it was. Each test gets its own directory, and its listing includes hidden names, so
 * a leftover temporary file fails the test. Files are opened as a prompt opens them, and
 * start_output takes over their descriptor.
 */
#include "output_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_files.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory for one test, removed with everything in it at the end, so names() sees only
// what the code under test left.
struct Dir {
    fs::path path;
    Dir() {
        path = sorv_test::new_temp_dir("sorv-output");
    }
    ~Dir() { fs::remove_all(path); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path / name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every name in the directory, hidden ones included.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        // directory_iterator skips only "." and "..", so hidden temporary names are listed too.
        // Sorting lets the result be compared with an expected list.
        for (const auto& entry : fs::directory_iterator(path)) all.push_back(entry.path().filename());
        std::sort(all.begin(), all.end());
        return all;
    }
};

bool put(const OutputFile& out, const std::string& bytes) {
    return write(out.fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// The file as a prompt opens it for writing: created when missing, never truncated.
FileHandle opened(const fs::path& path) {
    FileHandle handle;
    handle.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    return handle;
}

TEST(OutputFile, NewFileAppearsOnlyWhenComplete) {
    Dir dir;
    OutputFile out;
    ASSERT_TRUE(start_new_output(out, (dir.path / "1-gdp.sorv").string()));
    ASSERT_TRUE(put(out, "line\r\n"));
    // Meanwhile only a hidden file with a random suffix exists.
    const std::vector<std::string> during = dir.names();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(during[0].starts_with(".1-gdp.sorv.")) << during[0];
    // ".1-gdp.sorv." is 12 characters, so the name is 18 long with the six-character suffix.
    EXPECT_EQ(during[0].size(), std::string(".1-gdp.sorv.").size() + 6);
    ASSERT_TRUE(finish_output(out));
    EXPECT_EQ(dir.names(), std::vector<std::string>{"1-gdp.sorv"});
    EXPECT_EQ(dir.read("1-gdp.sorv"), "line\r\n");
}

TEST(OutputFile, TemporaryNamesDiffer) {
    Dir dir;
    OutputFile a, b;
    ASSERT_TRUE(start_new_output(a, (dir.path / "x").string()));
    ASSERT_TRUE(start_new_output(b, (dir.path / "x").string()));
    // Both outputs exist at once under one final name. O_EXCL and a new suffix at each call keep
    // their temporary files apart.
    EXPECT_NE(a.temp, b.temp);
    abandon_output(a);
    abandon_output(b);
    EXPECT_TRUE(dir.names().empty());
}

TEST(OutputFile, OldContentAndPermissionsKeptUntilReplaced) {
    Dir dir;
    dir.write("out.csv", "old\r\n");
    ASSERT_EQ(chmod((dir.path / "out.csv").c_str(), 0640), 0);
    FileHandle handle = opened(dir.path / "out.csv");
    OutputFile out;
    ASSERT_TRUE(start_output(out, (dir.path / "out.csv").string(), handle));
    EXPECT_EQ(handle.fd, -1);  // taken over
    ASSERT_TRUE(put(out, "new\r\n"));
    // The bytes went to the temporary file beside it, so the final name still reads the old
    // content.
    EXPECT_EQ(dir.read("out.csv"), "old\r\n");
    ASSERT_TRUE(finish_output(out));
    EXPECT_EQ(dir.read("out.csv"), "new\r\n");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out.csv"});
    struct stat st;
    ASSERT_EQ(stat((dir.path / "out.csv").c_str(), &st), 0);
    // The rename put the temporary file in place. Its mode comes from the fchmod in start_output,
    // not from the 0666 it was created with.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(OutputFile, AbandonedOutputLeavesTheOldContent) {
    Dir dir;
    dir.write("out.csv", "old\r\n");
    FileHandle handle = opened(dir.path / "out.csv");
    OutputFile out;
    ASSERT_TRUE(start_output(out, (dir.path / "out.csv").string(), handle));
    ASSERT_TRUE(put(out, "par"));
    abandon_output(out);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"out.csv"});
    EXPECT_EQ(dir.read("out.csv"), "old\r\n");
}

TEST(OutputFile, ASymbolicLinkStaysAndItsFileIsReplaced) {
    Dir dir;
    dir.write("real.csv", "old\r\n");
    fs::create_symlink("real.csv", dir.path / "link.csv");
    FileHandle handle = opened(dir.path / "link.csv");
    OutputFile out;
    // lstat finds the link and realpath resolves it, so target becomes real.csv and the rename
    // replaces that file, not the link.
    ASSERT_TRUE(start_output(out, (dir.path / "link.csv").string(), handle));
    ASSERT_TRUE(put(out, "new\r\n"));
    ASSERT_TRUE(finish_output(out));
    EXPECT_TRUE(fs::is_symlink(dir.path / "link.csv"));
    EXPECT_EQ(dir.read("real.csv"), "new\r\n");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.csv", "real.csv"}));
}

// A file with another hard link cannot be replaced by renaming without
// parting its names: the output is made whole beside it, and only then copied
// over it, so that every name shows the new content, or the old one when the
// output is given up.
TEST(OutputFile, HardLinkedFileGetsTheOutputCopiedOver) {
    // Both endings, each in a fresh directory.
    for (const bool complete : {true, false}) {
        Dir dir;
        dir.write("a.csv", "an old content longer than the new one\r\n");
        fs::create_hard_link(dir.path / "a.csv", dir.path / "b.csv");
        FileHandle handle = opened(dir.path / "a.csv");
        OutputFile out;
        ASSERT_TRUE(start_output(out, (dir.path / "a.csv").string(), handle));
        // Two links rule out renaming, yet a temporary file is still made, and copy_over holds the
        // descriptor of a.csv.
        EXPECT_FALSE(out.temp.empty());
        ASSERT_TRUE(put(out, "new\r\n"));
        EXPECT_EQ(dir.read("b.csv"), "an old content longer than the new one\r\n");  // untouched meanwhile
        if (complete) ASSERT_TRUE(finish_output(out));
        else abandon_output(out);
        // The old content is longer than the new, so only the truncation after the copy keeps its
        // tail from showing.
        const std::string expected = complete ? "new\r\n" : "an old content longer than the new one\r\n";
        EXPECT_EQ(dir.read("a.csv"), expected);
        EXPECT_EQ(dir.read("b.csv"), expected);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.csv", "b.csv"}));
        EXPECT_EQ(fs::hard_link_count(dir.path / "a.csv"), 2u);
    }
}

TEST(OutputFile, ADeviceIsWrittenAsItIs) {
    FileHandle handle;
    handle.fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(handle.fd, 0);
    OutputFile out;
    ASSERT_TRUE(start_output(out, "/dev/null", handle));
    // fstat finds no regular file, so no temporary name is made and the bytes go straight through.
    EXPECT_TRUE(out.temp.empty());
    EXPECT_FALSE(out.regular);
    ASSERT_TRUE(put(out, "gone"));
    EXPECT_TRUE(finish_output(out));
    EXPECT_TRUE(fs::exists("/dev/null"));
}

TEST(OutputFile, NoTemporaryFileWhereNothingCanBeCreated) {
    OutputFile out;
    // open fails with an error other than EEXIST, so make_temp_in stops at the first attempt.
    EXPECT_FALSE(start_new_output(out, "/nonexistent-directory/x.sorv"));
}

}  // namespace
