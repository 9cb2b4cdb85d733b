// For the tests and the fuzz target of the field walk (field_walk.h): one
// line walked in a chosen way and turned back into field texts and warnings,
// beside the same line taken apart by take_field, the rule taken literally.
// Header only, so that the fuzz target builds it with its own flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "field_walk.h"
#include "take_field.h"

namespace field_walk_check {

// A line's fields and its warnings, each warning with the number (from 0)
// of the field it belongs to.
struct Fields {
    std::vector<std::string> texts;
    std::vector<std::pair<FieldWarning, std::size_t>> warnings;
    bool operator==(const Fields&) const = default;
};

// The line as take_field takes it.
inline Fields reference_fields(std::string_view line) {
    Fields f;
    std::vector<FieldWarning> met;
    while (!line.empty()) {
        f.texts.push_back(take_field(line, met));
        for (FieldWarning w : met) f.warnings.emplace_back(w, f.texts.size() - 1);
        met.clear();
    }
    return f;
}

// What the plain walk may be used for, by the rule itself: a line that is
// its fields written back, each quoted one in quotes with its double quotes
// doubled and each unquoted one as it stands, holding no double quote (a
// comma may end the line). So no bad quote, no field left open, no double
// quote in an unquoted field.
inline bool reference_plainly_quoted(std::string_view line) {
    const std::string_view whole = line;
    std::string written;
    std::vector<FieldWarning> met;
    for (bool first = true; !line.empty(); first = false) {
        const bool quoted = line[0] == '"';
        const std::string text = take_field(line, met);
        if (!first) written += ',';
        if (!quoted) {
            if (text.find('"') != std::string::npos) return false;
            written += text;
            continue;
        }
        written += '"';
        for (char c : text) {
            if (c == '"') written += '"';
            written += c;
        }
        written += '"';
    }
    return met.empty() && (written == whole || written + "," == whole);
}

// A quoted field's text from its content as it stands: each double quote
// starts a pair, one double quote when doubled, both bytes when bad.
// Counts the pairs of each kind.
inline std::string undouble(std::string_view content, uint64_t& doubled, uint64_t& bad) {
    std::string text;
    doubled = bad = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
        text += content[i];
        if (content[i] != '"') continue;
        if (i + 1 >= content.size()) {
            ++bad;  // a lone quote at the end: no pair, which the walk never gives
            continue;
        }
        if (content[i + 1] == '"') ++doubled;
        else {
            ++bad;
            text += content[i + 1];
        }
        ++i;
    }
    return text;
}

// The visitor: records every field's text and warning, and notes in
// `faults` every place where what the walk says of a field does not fit
// the field's own bytes (the counts flip relies on). Stops the walk after
// every `stop_every` fields when that is not 0.
struct Recorder {
    Fields fields;
    std::vector<std::string> faults;
    std::size_t stop_every = 0;
    std::size_t since_stop = 0;

    bool next(std::string text) {
        fields.texts.push_back(std::move(text));
        if (stop_every == 0 || ++since_stop < stop_every) return true;
        since_stop = 0;
        return false;
    }
    bool simple(const char* begin, const char* end, bool quoted, bool special) {
        const std::string_view raw(begin, static_cast<std::size_t>(end - begin));
        if (quoted != (!raw.empty() && raw[0] == '"')) faults.push_back("simple: quoted flag");
        std::string text(raw);
        if (quoted) {
            if (raw.size() < 2 || raw.back() != '"') faults.push_back("simple: no closing quote");
            uint64_t doubled = 0, bad = 0;
            text = undouble(raw.substr(1, raw.size() >= 2 ? raw.size() - 2 : 0), doubled, bad);
            if (bad != 0) faults.push_back("simple: a bad quote in a plain line");
        }
        if (special != (text.find_first_of(",\"") != std::string::npos)) faults.push_back("simple: special flag");
        return next(std::move(text));
    }
    bool unquoted(const char* begin, const char* end, uint64_t quotes) {
        const std::string text(begin, static_cast<std::size_t>(end - begin));
        if (!text.empty() && text[0] == '"') faults.push_back("unquoted: starts with a quote");
        uint64_t counted = 0;
        for (char c : text) counted += c == '"';
        if (quotes != counted) faults.push_back("unquoted: quote count");
        return next(text);
    }
    bool quoted(const QuotedField& q) {
        if (q.content[-1] != '"') faults.push_back("quoted: no opening quote");
        uint64_t doubled = 0, bad = 0;
        std::string text =
            undouble(std::string_view(q.content, static_cast<std::size_t>(q.content_end - q.content)), doubled, bad);
        if (q.doubled != doubled || q.bad != bad) faults.push_back("quoted: pair counts");
        if (q.text_length() != text.size()) faults.push_back("quoted: text length");
        if (q.comma != (text.find(',') != std::string::npos)) faults.push_back("quoted: comma flag");
        return next(std::move(text));
    }
    void warn(FieldWarning w) { fields.warnings.emplace_back(w, fields.texts.size()); }
};

enum class Walk { chosen, any, plain };

// The line walked the given way, with the masks of Masks; with `room`, the
// line lies in memory that may be read 64 bytes past it (which hold the
// bytes of `after`), otherwise it ends the readable memory. A walk stopped
// by the recorder is taken up again where it said the next field starts.
// The plain walk is only for lines that plainly_quoted passes.
template <class Masks>
Recorder walk_line(std::string_view line, Walk walk, std::size_t stop_every, bool room, char after = ',') {
    std::string memory(line);
    if (room) memory.append(64, after);
    const char* p = memory.data();
    const char* const end = p + line.size();
    const char* const readable_end = memory.data() + memory.size();
    Recorder r;
    r.stop_every = stop_every;
    LineMasks kept;
    if (walk == Walk::plain && !plainly_quoted<Masks>(p, end, readable_end, kept)) {
        r.faults.push_back("not plainly quoted");
        return r;
    }
    while (p < end) {
        const char* next;
        if (walk == Walk::any) {
            next = walk_any_fields<Masks>(p, end, readable_end, r);
        } else if (walk == Walk::plain) {
            plainly_quoted<Masks>(p, end, readable_end, kept);
            next = walk_plain_fields<Masks>(p, end, readable_end, kept, r);
        } else {
            next = walk_fields<Masks>(p, end, readable_end, r);
        }
        if (next <= p && p < end) {
            r.faults.push_back("no progress");
            break;
        }
        p = next;
    }
    return r;
}

}  // namespace field_walk_check
