/*
 * Runs the header's scanner over text in memory, through a source that gives bytes and -1 past the
 * end.
 */
#include "decimal_scan.h"

namespace recio {

namespace {

// A text in memory as a character source.
struct TextSource {
    const char* p;
    const char* end;
};

int get(TextSource& s) { return s.p < s.end ? static_cast<unsigned char>(*s.p++) : -1; }

void unget(TextSource& s, int c) {
    if (c >= 0) --s.p;
}

}  // namespace

ScanError scan_decimal_text(std::string_view text, bool integer_required, DecimalNumber& d, std::size_t* used) {
    TextSource s{text.data(), text.data() + text.size()};
    int c = scan_integer_part(s, d);
    const ScanError e = scan_fraction_and_exponent(s, d, c, integer_required);
    // The character after the number was read but not used, so it is pushed back before counting,
    // unless it is the end mark.
    unget(s, c);
    *used = static_cast<std::size_t>(s.p - text.data());
    return e;
}

}  // namespace recio
