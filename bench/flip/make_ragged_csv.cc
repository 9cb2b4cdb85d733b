/*
 * Writes a pseudo-random ragged CSV file one line at a time until at least target_bytes have been
 * written. Each line is built in a reused string and written whole, its cells chosen by bands of
 * one random draw.
 */
#include "make_ragged_csv.h"

#include <cstdio>
#include <random>
#include <stdexcept>

void make_ragged_csv(const std::string& path, uint64_t target_bytes, uint32_t seed) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path);
    std::mt19937 random(seed);
    static const char* const words[] = {"alpha", "beta", "gamma", "delta", "North Sea", "x", "GDP", "cpi", "total"};
    std::string line;
    uint64_t written = 0;
    uint64_t row = 0;
    // The size is checked only before each line, so the file overshoots target_bytes by up to one
    // line; a zero target gives an empty file.
    while (written < target_bytes) {
        line.clear();
        ++row;
        // Every 997th row is a bare CR LF with no fields.
        if (row % 997 == 0) {  // an occasional blank line
            line = "\r\n";
        } else {
            int fields = 20 + static_cast<int>(random() % 41);  // 20 to 60 fields
            for (int c = 0; c < fields; ++c) {
                if (c) line += ',';
                // Bands of 0..99: 55% numbers, 15% words, 8% empty, 10% needless quotes, 8% quoted
                // commas, 4% doubled quotes.
                uint32_t kind = random() % 100;
                if (kind < 55) {
                    line += std::to_string(random() % 100000);
                    line += '.';
                    line += std::to_string(random() % 1000);
                } else if (kind < 70) {
                    line += words[random() % 9];
                } else if (kind < 78) {
                    // empty cell
                } else if (kind < 88) {
                    line += '"';  // quoted without need
                    line += words[random() % 9];
                    line += '"';
                } else if (kind < 96) {
                    line += "\"";  // quoted with a comma inside
                    line += words[random() % 9];
                    line += ", ";
                    line += std::to_string(random() % 1000);
                    line += '"';
                } else {
                    // With gamma this writes "say ""gamma""", whose value is say "gamma".
                    line += "\"say \"\"";  // doubled quotes
                    line += words[random() % 9];
                    line += "\"\"\"";
                }
            }
            // Odd rows end in LF, even rows in CR LF.
            line += (row % 2) ? "\n" : "\r\n";
        }
        std::fwrite(line.data(), 1, line.size(), f);
        written += line.size();
    }
    std::fclose(f);
}
