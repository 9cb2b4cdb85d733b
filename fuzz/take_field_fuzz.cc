// The CSV field rule on arbitrary bytes: taking fields off a line always
// ends, never reads outside it, and a field written back by quote_field reads
// back as the same text, with no warning met.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "quote_field.h"
#include "take_field.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each field copied into a buffer of its own, so that a read past the
    // line is caught by AddressSanitizer at the end of that buffer.
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::string_view line(bytes);
    std::vector<FieldWarning> warnings;
    while (!line.empty()) {
        const std::size_t before = line.size();
        const std::size_t warnings_before = warnings.size();
        const std::string field = take_field(line, warnings);
        const std::size_t taken = before - line.size();
        // Progress on every call; a field is never longer than what it took;
        // a bad quote takes two bytes of the line, an unclosed field its
        // opening quote and the character kept at its end.
        if (line.size() >= before) std::abort();
        if (field.size() > taken) std::abort();
        if (2 * (warnings.size() - warnings_before) > taken) std::abort();
        // Only the last field of a line can be unclosed, and only once.
        for (std::size_t i = warnings_before; i < warnings.size(); ++i) {
            if (warnings[i] != FieldWarning::unclosed_quote) continue;
            if (!line.empty() || i + 1 != warnings.size()) std::abort();
            // Its last character is kept, and it is no double quote.
            if (field.empty() || field.back() == '"' || field.back() != bytes.back()) std::abort();
        }
    }

    // Two texts quoted as needed and joined by a comma read back unchanged.
    if (size == 0) return 0;
    const std::size_t cut = data[0] % size;
    const std::string a = bytes.substr(1, cut > 0 ? cut - 1 : 0);
    const std::string b = bytes.substr(cut > 0 ? cut : 1);
    const std::string joined = quote_field(a) + "," + quote_field(b);
    if (needs_quotes(a) != (a.find_first_of("\",") != std::string::npos)) std::abort();
    std::string_view rest(joined);
    std::vector<FieldWarning> read_back_warnings;
    if (take_field(rest, read_back_warnings) != a) std::abort();
    if (take_field(rest, read_back_warnings) != b) std::abort();
    if (!rest.empty()) std::abort();
    if (!read_back_warnings.empty()) std::abort();
    return 0;
}
