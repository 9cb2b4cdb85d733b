// The case table of the field rule: lines, the fields each holds and the
// warnings one pass over it meets, in order. Every form of the rule is run
// through it: take_field, both walks of field_walk.h with both forms of the
// masks, the loader (fields_test.cc) and sorvflip (flip_test.cc).
#pragma once

#include <string>
#include <vector>

#include "warnings.h"

namespace table_test {

struct FieldCase {
    std::string line;
    std::vector<std::string> fields;
    std::vector<FieldWarning> warnings;
};

inline std::vector<FieldCase> field_cases() {
    constexpr FieldWarning bad = FieldWarning::unexpected_quote;
    constexpr FieldWarning unclosed = FieldWarning::unclosed_quote;
    const std::string a63(63, 'a'), x62(62, 'x'), a520(520, 'a');
    std::string quoted_pairs;  // runs beyond the eight blocks a walk keeps
    std::vector<std::string> pairs_fields(100, "p,q");
    for (int i = 0; i < 100; ++i) quoted_pairs += i ? ",\"p,q\"" : "\"p,q\"";
    return {
        {"a,b,c", {"a", "b", "c"}, {}},
        {"a,,b", {"a", "", "b"}, {}},
        {",a", {"", "a"}, {}},
        {"a,b,", {"a", "b"}, {}},  // a trailing comma adds no field
        {"a,,", {"a", ""}, {}},
        {",", {""}, {}},
        {"a,", {"a"}, {}},
        {"\"a,b\",c", {"a,b", "c"}, {}},
        {"\"say \"\"x\"\"\",y", {"say \"x\"", "y"}, {}},
        {"\"\"", {""}, {}},
        {"\"a\"\"", {"a\""}, {}},
        {"\"ab\"", {"ab"}, {}},               // closed at the end of the line
        {"\"abc", {"abc"}, {unclosed}},        // never closed: the last character is kept
        {"\"a", {"a"}, {unclosed}},
        {"\"a,b", {"a,b"}, {unclosed}},        // the comma is inside the open field
        {"x,\"12,5", {"x", "12,5"}, {unclosed}},
        {"\"ab\"c,d", {"ab\"c,d"}, {bad, unclosed}},
        {"\"a\"bc", {"a\"bc"}, {bad, unclosed}},
        {"\"ab\"c", {"ab\"c"}, {bad}},         // the bad pair takes the last character: nothing left to close
        {"\"a\"\"b\"", {"a\"b"}, {}},
        {" \"a\"", {" \"a\""}, {}},         // unquoted, taken literally
        {"\"", {""}, {}},                   // a lone quote: nothing follows it
        {"a\"b,c\"", {"a\"b", "c\""}, {}},  // quotes inside an unquoted field are ordinary
        {"\"a\"x\"y\",z", {"a\"x\"y", "z"}, {bad, bad}},
        {"\"a\"x,\"y", {"a\"x,\"y"}, {bad, bad}},  // still quoted after a bad quote: the comma stays in
        {" a , b ", {" a ", " b "}, {}},    // nothing is trimmed
        // Across the 64-byte blocks the walks read: a comma last in a
        // block, a doubled quote and a bad quote split between two blocks,
        // fields beyond the first eight blocks.
        {a63 + ",\"b,c\"", {a63, "b,c"}, {}},
        {"\"" + x62 + "\"\",y\"", {x62 + "\",y"}, {}},
        {"\"" + x62 + "\"z,w", {x62 + "\"z,w"}, {bad, unclosed}},
        {quoted_pairs, pairs_fields, {}},
        {a520 + ",\"q\"\"\",\"r", {a520, "q\"", "r"}, {unclosed}},
    };
}

}  // namespace table_test
