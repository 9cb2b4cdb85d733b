// The table loader on arbitrary file contents: loading never fails on any
// bytes, and every cell it stores is the field that the field splitter takes
// off the same line (lines end at LF, a CR before the LF belonging to the end).
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "table.h"

namespace {

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (lf == std::string_view::npos) break;
        text.remove_prefix(lf + 1);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("table", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t w = write(fd, data + done, size - done);
        if (w <= 0) std::abort();
        done += static_cast<std::size_t>(w);
    }
    if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
    FileHandle handle;
    handle.fd = fd;
    handle.name = "table.csv";
    const TextTable table = load_table(handle);
    close_file(handle);

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = split_lines(text);
    if (table.rows < 0 || table.columns < 0) std::abort();
    if (static_cast<std::size_t>(table.rows) > lines.size()) std::abort();
    for (int32_t r = 1; r <= table.rows; ++r) {
        std::string_view line = lines[static_cast<std::size_t>(r) - 1];
        for (int32_t c = 1; c <= table.columns + 1; ++c) {
            const std::string field = line.empty() ? std::string() : take_field(line);
            if (table.cell(c, r) != field) std::abort();
        }
        if (!line.empty()) std::abort();  // more fields than columns
    }
    return 0;
}
