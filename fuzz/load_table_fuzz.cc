// The table loader on arbitrary file contents: loading never fails on any
// bytes, every cell it stores is the field that take_field (the field rule
// taken literally, sharing no code with the loader) takes off the same line
// (lines end at LF, a CR before the LF belonging to the end), and each pass
// meets the warnings that take_field meets, in the same order.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "load.h"
#include "take_field.h"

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
    const LoadResult loaded = load_table(fd);
    close(fd);
    if (loaded.status != LoadStatus::ok) std::abort();
    const TextTable& table = loaded.table;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = split_lines(text);
    if (table.rows < 0 || table.columns < 0) std::abort();
    if (static_cast<std::size_t>(table.rows) != lines.size()) std::abort();
    std::vector<FieldWarning> warnings;
    int32_t widest = 0;
    for (int32_t r = 1; r <= table.rows; ++r) {
        std::string_view line = lines[static_cast<std::size_t>(r) - 1];
        for (int32_t c = 1; c <= table.columns + 1; ++c) {
            if (!line.empty()) widest = std::max(widest, c);
            const std::string field = line.empty() ? std::string() : take_field(line, warnings);
            if (table.cell(c, r) != field) std::abort();
        }
        if (!line.empty()) std::abort();  // more fields than columns
    }
    if (widest != table.columns) std::abort();
    for (const WarningList* pass : {&loaded.measure_warnings, &loaded.fill_warnings}) {
        if (pass->out_of_memory || pass->size != warnings.size()) std::abort();
        for (std::size_t i = 0; i < warnings.size(); ++i)
            if (pass->at(i) != warnings[i]) std::abort();
    }
    return 0;
}
