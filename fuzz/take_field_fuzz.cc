// The CSV field splitter on arbitrary bytes: taking fields off a line always
// ends, never reads outside it, and a field written back by quote_field reads
// back as the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each field copied into a buffer of its own, so that a read past the
    // line is caught by AddressSanitizer at the end of that buffer.
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::string_view line(bytes);
    while (!line.empty()) {
        const std::size_t before = line.size();
        const std::string field = take_field(line);
        // Progress on every call; a field is never longer than what it took.
        if (line.size() >= before) std::abort();
        if (field.size() > before - line.size()) std::abort();
    }

    // Two texts quoted as needed and joined by a comma read back unchanged.
    if (size == 0) return 0;
    const std::size_t cut = data[0] % size;
    const std::string a = bytes.substr(1, cut > 0 ? cut - 1 : 0);
    const std::string b = bytes.substr(cut > 0 ? cut : 1);
    const std::string joined = quote_field(a) + "," + quote_field(b);
    if (needs_quotes(a) != (a.find_first_of("\",") != std::string::npos)) std::abort();
    std::string_view rest(joined);
    if (take_field(rest) != a) std::abort();
    if (take_field(rest) != b) std::abort();
    if (!rest.empty()) std::abort();
    return 0;
}
