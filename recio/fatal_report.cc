// The fatal I/O report: its message line (a context and the system's or the
// layer's wording of a code), the unit, format and statement lines, every
// unit closed, then an abnormal termination. It allocates nothing and uses
// only calls that are safe on the signal paths, which reach it when a unit
// fails to close.
#include <signal.h>

#include <cstdlib>
#include <cstring>

#include "unit_table.h"
#include "units.h"
#include "write_all.h"

namespace recio {

namespace {

// --- Writing on the standard error stream without allocation ---------------

// Gathers the pieces of the fatal report and writes them in few calls.
struct ErrText {
    char buf[512];
    std::size_t len;
};

// Nowhere is left to report a failure of these writes to.
void err_flush(ErrText& e) {
    sys::write_all(2, e.buf, e.len);
    e.len = 0;
}

void err_put(ErrText& e, const char* p, std::size_t n) {
    while (n > 0) {
        if (e.len == sizeof e.buf) err_flush(e);
        std::size_t k = sizeof e.buf - e.len;
        if (k > n) k = n;
        std::memcpy(e.buf + e.len, p, k);
        e.len += k;
        p += k;
        n -= k;
    }
}

void err_put(ErrText& e, std::string_view s) { err_put(e, s.data(), s.size()); }

void err_put_int(ErrText& e, int64_t v) {
    char digits[24];
    int n = 0;
    uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
        digits[n++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (v < 0) err_put(e, "-", 1);
    while (n > 0) err_put(e, &digits[--n], 1);
}


// The wording of a system error number, as strerror gives it in the C locale
// (these programs never change the locale), from a static table that is safe
// to read on the fatal and signal paths. Null for an unknown number.
const char* system_message(int32_t code) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 32))
    return strerrordesc_np(code);
#else
    return std::strerror(code);
#endif
}

const char* fixed_message(int32_t code) {
    switch (code) {
        case 100: return "error in format";
        case 101: return "illegal unit number";
        case 111: return "truncation failed in endfile";
        case 112: return "incomprehensible list input";
        case 113: return "out of free space";
        case 114: return "unit not connected";
        case 115: return "read unexpected character";
        case 127: return "can't write file";
        default: return nullptr;
    }
}

// --- The fatal report --------------------------------------------------------

// "context: message": the end of the file, the system's wording of its error
// numbers, or the layer's own message of a code above 99.
void put_message_line(ErrText& e, int32_t code, std::string_view context) {
    err_put(e, context);
    if (code < 0) {
        err_put(e, ": end of file");
    } else if (code == kSameFile) {
        err_put(e, same_file.other_is_input ? ": same file as the input " : ": same file as the output ");
        err_put(e, same_file.other, std::strlen(same_file.other));
    } else {
        const char* message = code > 99 ? fixed_message(code) : nullptr;
        if (!message) message = system_message(code);
        err_put(e, ": ");
        if (message) {
            err_put(e, message, std::strlen(message));
        } else {
            err_put(e, "Unknown error ");
            err_put_int(e, code);
        }
    }
    err_put(e, "\n");
}

// What the latest statement left: its unit, its format and its four words.
void put_state_lines(ErrText& e) {
    const StatementState& st = statement_state;
    if (st.current_unit >= 0) {
        err_put(e, "apparent state: unit ");
        err_put_int(e, st.current_unit);
        err_put(e, " ");
        const char* name = unit_table[st.current_unit].name;
        if (name) {
            err_put(e, "named ");
            err_put(e, name, std::strlen(name));
        } else {
            err_put(e, "(unnamed)");
        }
        err_put(e, "\n");
    } else {
        err_put(e, "apparent state: internal I/O\n");
    }
    if (st.format_kind == 1) {
        err_put(e, "last format: list io\n");
    } else if (st.format_kind == 2) {
        err_put(e, "last format: ");
        err_put(e, st.format_text, st.format_len);
        err_put(e, "\n");
    }
    err_put(e, "lately ");
    err_put(e, st.reading ? "reading " : "writing ");
    err_put(e, st.sequential ? "sequential " : "direct ");
    err_put(e, st.formatted ? "formatted " : "unformatted ");
    err_put(e, st.external ? "external" : "internal");
    err_put(e, " IO\n");
}

FatalHook fatal_hook = nullptr;

}  // namespace

[[noreturn]] void abort_now() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGABRT, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGABRT);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::abort();
}

[[noreturn]] void fail_on(int unit, int32_t code, std::string_view context) {
    statement_state.current_unit = unit;
    io_fatal(code, context);
}

}  // namespace recio

using namespace recio;

void set_fatal_hook(FatalHook hook) { fatal_hook = hook; }

std::size_t fatal_message_line(int32_t code, std::string_view context, char* out, std::size_t cap) {
    ErrText e;
    e.len = 0;
    put_message_line(e, code, context.substr(0, 256));
    std::size_t n = e.len > 0 ? e.len - 1 : 0;  // without the line end
    if (cap == 0) return 0;
    if (n > cap - 1) n = cap - 1;
    std::memcpy(out, e.buf, n);
    out[n] = '\0';
    return n;
}

void io_fatal(int32_t code, std::string_view context) {
    if (fatal_hook) fatal_hook(code, context);
    ensure_setup();
    Unit& err_unit = unit_table[0];
    if (err_unit.out_len > 0) flush_unit(err_unit);

    ErrText e;
    e.len = 0;
    put_message_line(e, code, context);
    if (run_end.fatal_in_progress) {
        err_flush(e);
        abort_now();
    }
    run_end.fatal_in_progress = true;
    put_state_lines(e);
    err_flush(e);

    // A unit that then fails to close (its cut, say) adds the message line
    // of its own report, after every unit has been closed.
    const Failure f = close_every_unit();
    if (f.unit >= 0) {
        put_message_line(e, f.code, f.context);
        err_flush(e);
    }
    abort_now();
}
