#include "flip.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Output gathered in large blocks so the file is written in few calls.
struct Output {
    static constexpr size_t capacity = size_t{1} << 20;
    std::unique_ptr<char[]> buffer{new char[capacity]};
    size_t used = 0;
    int fd;
    bool ok = true;

    void flush() {
        const char* p = buffer.get();
        size_t n = used;
        while (n > 0 && ok) {
            ssize_t k = write(fd, p, n);
            if (k < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            p += k;
            n -= static_cast<size_t>(k);
        }
        used = 0;
    }
    void put(const char* p, size_t n) {
        while (n > 0) {
            if (used == capacity) flush();
            size_t chunk = std::min(n, capacity - used);
            std::memcpy(buffer.get() + used, p, chunk);
            used += chunk;
            p += chunk;
            n -= chunk;
        }
    }
    void put(char ch) {
        if (used == capacity) flush();
        buffer[used++] = ch;
    }
};

// The cell as quote_field gives it, without building a string.
void put_field(Output& out, std::string_view text) {
    if (!needs_quotes(text)) {
        out.put(text.data(), text.size());
        return;
    }
    out.put('"');
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"') {
            out.put(text.data() + start, i + 1 - start);  // up to and with the quote, then it again
            start = i;
        }
    }
    out.put(text.data() + start, text.size() - start);
    out.put('"');
}

}  // namespace

std::string flipped_name(std::string_view input_name) {
    if (input_name.size() < 4) return {};
    std::string_view extension = input_name.substr(input_name.size() - 4);
    std::string lower(extension);
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    if (lower != ".csv") return {};
    std::string name(input_name.substr(0, input_name.size() - 4));
    name += "-flipped";
    name += extension;
    return name;
}

bool write_flipped(const TextTable& table, int fd) {
    Output out;
    out.fd = fd;
    for (int32_t i = 1; i <= table.columns; ++i) {
        for (int32_t j = 1; j < table.rows; ++j) {
            put_field(out, table.cell(i, j));
            out.put(',');
        }
        put_field(out, table.cell(i, table.rows));
        out.put("\r\n", 2);
    }
    out.flush();
    return out.ok;
}
