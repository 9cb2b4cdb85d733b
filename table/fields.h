// The field splitter shared by both loading passes and take_field.
#pragma once

#include <cstddef>

// Splits the first field off the line [begin, end). Returns where the rest of
// the line starts (end when nothing is left) and sets length to the field's
// text length. An unquoted field's text is [begin, begin + length). A quoted
// field's text is decoded over the line from begin on when decode is true
// (the text is always shorter than its bytes, so this overwrites only bytes
// already consumed); with decode false only its length is found. Prints the
// unexpected-double-quote warning for each bad quote met.
char* split_field(char* begin, char* end, bool decode, size_t& length);
