/*
 * Turns a load's outcome into console lines. The warnings of both passes go out first, whatever
 * the status, and then at most one line saying why the load stopped, so a caller only has to act
 * on the returned flag.
 */
#include "load_messages.h"

#include <string>

#include "console.h"

bool report_load(const LoadResult& loaded, std::string_view input_name) {
    return report_load(loaded.status, loaded.measure_warnings, loaded.fill_warnings, input_name);
}

bool report_load(LoadStatus status, const WarningList& measure_warnings, const WarningList& fill_warnings,
                 std::string_view input_name) {
    // Each pass reports every warning it meets, in the order of the file, so
    // each one shows twice.
    for (const WarningList* pass : {&measure_warnings, &fill_warnings})
        for (uint64_t i = 0; i < pass->size; ++i)
            print_line(pass->at(i) == FieldWarning::unexpected_quote
                           ? "Warning: encountered unexpected double quote."
                           : "Warning: quoted field not closed at end of line.");
    // A status outside the listed cases falls through to the final false, so only LoadStatus::ok
    // ever reports a whole table.
    switch (status) {
        case LoadStatus::ok:
            return true;
        case LoadStatus::cannot_read:
            print_line("Failed to read file: " + std::string(input_name));
            return false;
        case LoadStatus::too_large:
            print_line("File too large to load as a table");
            return false;
        case LoadStatus::out_of_memory:
            print_out_of_memory();
            return false;
    }
    return false;
}
