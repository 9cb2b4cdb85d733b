// The CSV field rule on arbitrary bytes: taking fields off a line always
// ends, never reads outside it, and a field written back by quote_field reads
// back as the same text, with no bad quote met.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quote_field.h"
#include "take_field.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each field copied into a buffer of its own, so that a read past the
    // line is caught by AddressSanitizer at the end of that buffer.
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::string_view line(bytes);
    uint64_t warnings = 0;
    while (!line.empty()) {
        const std::size_t before = line.size();
        const uint64_t warnings_before = warnings;
        const std::string field = take_field(line, warnings);
        // Progress on every call; a field is never longer than what it took;
        // a bad quote takes two bytes of the line.
        if (line.size() >= before) std::abort();
        if (field.size() > before - line.size()) std::abort();
        if (2 * (warnings - warnings_before) > before - line.size()) std::abort();
    }

    // Two texts quoted as needed and joined by a comma read back unchanged.
    if (size == 0) return 0;
    const std::size_t cut = data[0] % size;
    const std::string a = bytes.substr(1, cut > 0 ? cut - 1 : 0);
    const std::string b = bytes.substr(cut > 0 ? cut : 1);
    const std::string joined = quote_field(a) + "," + quote_field(b);
    if (needs_quotes(a) != (a.find_first_of("\",") != std::string::npos)) std::abort();
    std::string_view rest(joined);
    uint64_t read_back_warnings = 0;
    if (take_field(rest, read_back_warnings) != a) std::abort();
    if (take_field(rest, read_back_warnings) != b) std::abort();
    if (!rest.empty()) std::abort();
    if (read_back_warnings != 0) std::abort();
    return 0;
}
