// sorvsplit: turns a template CSV file into a new output directory holding
// one series file per data column, a registry and a log.
//
// The template: row 1 holds start date, end date, step, first series number
// and up to three missing-value markers in columns 2 to 8; rows 3 to 7 hold
// notes (column 1: general ones), rows 8 and 9 two header texts, row 10 the
// title, and rows 11 on the values, one series per column from column 2 on.

#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "calendar.h"
#include "column_stage.h"
#include "console.h"
#include "date_time.h"
#include "formatting.h"
#include "interrupts.h"
#include "io.h"
#include "load.h"
#include "load_messages.h"
#include "open_or_prompt.h"
#include "output_file.h"
#include "series_files.h"
#include "sorvsplit_help.h"
#include "text.h"

namespace {

constexpr int32_t first_value_row = 11;
// The most memory the value lines made side by side may take.
constexpr uint64_t stage_budget = uint64_t{4} << 20;

// Everything one run keeps from reading the header to the last column.
struct SplitRun {
    std::string directory;
    TextTable table;
    DateTime start, end, step;
    DateUnit date_unit = DateUnit::none;
    int32_t series_number = 0;
    MissingMarkers markers;
    SplitLog log;
    ColumnStage stage;
    bool write_failed = false;  // some series file did not take all its bytes
};

// Every end of a run comes here: the closing line, one key press, the status
// (-1 ends the process with status 255). The files are done with: an
// interrupt now changes none of them.
[[noreturn]] void finish_run(int status) {
    forget_all_on_interrupt();
    print_line("Finished, hit any key to exit");
    wait_for_key();
    std::exit(status);
}

// The ends that skip the closing line and the key press, with status 1: the
// console input ended while a name was asked for (no key can come either),
// or the input could not be loaded whole. The output directory created at
// the prompt goes again.
[[noreturn]] void end_at_once() {
    undo_unfinished();
    std::exit(1);
}

// The number of the next series. It counts on from the 32-bit maximum to the
// minimum, so even then every column keeps a file name of its own.
int32_t next_series_number(int32_t number) {
    return static_cast<int32_t>(static_cast<uint32_t>(number) + 1u);
}

// Finds the column's first and last numeric rows, moving the start and end
// dates one step per row skipped, and writes its series file.
void split_column(SplitRun& run, int32_t c) {
    const TextTable& table = run.table;
    const std::string_view title = table.cell(c, 10);
    const std::string name = series_file_name(run.series_number, title);

    DateTime first_date;
    copy_date(run.start, first_date);
    int64_t f = first_value_row;
    while (!is_numeric_text(table.cell(c, static_cast<int32_t>(f)))) {
        const std::string_view cell = table.cell(c, static_cast<int32_t>(f));
        if (!cell.empty()) log_problem(run.log, non_numeric_message(c, f, cell));
        ++f;
        advance_date(first_date, run.step, run.date_unit);
        if (f > table.rows) {
            log_info(run.log, "No data found in column " + int_to_text(c) + ", " +
                                  std::string(title));
            return;
        }
    }

    DateTime last_date;
    copy_date(run.end, last_date);
    int64_t l = table.rows;
    while (!is_numeric_text(table.cell(c, static_cast<int32_t>(l)))) {
        const std::string_view cell = table.cell(c, static_cast<int32_t>(l));
        if (!cell.empty()) log_problem(run.log, non_numeric_message(c, l, cell));
        --l;
        retreat_date(last_date, run.step, run.date_unit);
    }

    log_info(run.log, "Writing column " + int_to_text(c) + " to file " + name);
    run.series_number = next_series_number(run.series_number);

    // Written under a temporary name and renamed into place when complete,
    // so that no file of the directory ever holds part of a series.
    const std::string path = run.directory + "/" + name;
    OutputFile out;
    if (!start_new_output(out, path)) {
        log_problem(run.log, "Failed to open file: " + path);
        return;
    }
    bool written = write_series_file(out.fd, table, c, static_cast<int32_t>(f),
                                     static_cast<int32_t>(l), first_date, last_date, run.step,
                                     run.markers, run.date_unit, run.log, &run.stage);
    if (written) written = finish_output(out);
    else abandon_output(out);
    if (!written) {
        log_problem(run.log, "Failed to write file: " + path);
        run.write_failed = true;
    }
}

// Reads the header row; on a bad step or date the parser's line is shown on
// the console only.
bool read_header(SplitRun& run) {
    const TextTable& table = run.table;
    std::string message;
    if (!parse_step(table.cell(4, 1), run.step, message)) {
        print_line(message);
        return false;
    }
    set_date_unit(run.step, run.date_unit);
    if (!parse_date(table.cell(2, 1), run.start, run.date_unit, message) ||
        !parse_date(table.cell(3, 1), run.end, run.date_unit, message)) {
        print_line(message);
        return false;
    }
    run.series_number = text_to_int(table.cell(5, 1));
    auto marker = [&](int32_t c) {
        return c <= table.columns ? table.cell(c, 1) : std::string_view();
    };
    run.markers = {marker(6), marker(7), marker(8)};
    return true;
}

int split(const char* file) {
    SplitRun run;
    std::string input_name = file != nullptr ? file : "";
    if (!input_name.empty()) {
        if (sys::has_csv_ending(input_name)) {
            run.directory = input_name.substr(0, input_name.size() - 4);
        } else {
            print_line("File does not have a .csv extension, please define output directory");
        }
    }

    FileHandle input;
    if (!open_or_prompt(input_name, input, OpenMode::read, "Input CSV file: ")) end_at_once();
    FileHandle no_handle;
    if (!open_or_prompt(run.directory, no_handle, OpenMode::make_directory, "Output Directory: ")) end_at_once();
    LoadResult loaded = load_table(input.fd);
    if (!report_load(loaded, input_name)) end_at_once();
    run.table = std::move(loaded.table);
    const TextTable& table = run.table;

    // The log is written line by line under its own name: each line whole,
    // and on an interrupt a last line saying so. From here on the directory
    // holds the log, and an interrupt no longer removes it.
    const std::string log_path = run.directory + "/sorvsplit.log";
    {
        InterruptsHeld held;
        run.log.fd = sys::open_file(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (run.log.fd >= 0) {
            forget_on_interrupt(Unfinished::created_directory);
            note_on_interrupt(run.log.fd, "*** Run interrupted");
        }
    }
    if (run.log.fd < 0) {
        print_line("Failed to open file: " + log_path);
        undo_unfinished();  // the directory, empty
        return 1;
    }
    log_info(run.log, "Input file size: " + int_to_text(table.columns) + "x" +
                          int_to_text(table.rows));
    if (table.columns < 5) {
        log_problem(run.log, "Insuffiencent columns in data");
        return -1;
    }
    if (table.rows < 12) {
        log_problem(run.log, "Insuffiencent rows in data");
        return -1;
    }
    if (!read_header(run)) return -1;

    log_info(run.log, "Start:   " + format_date(run.start, run.date_unit));
    log_info(run.log, "End:     " + format_date(run.end, run.date_unit));
    log_info(run.log, "Step:    " + format_step(run.step));
    log_info(run.log, "Missing: " + std::string(run.markers.m1) + " " +
                          std::string(run.markers.m2) + " " + std::string(run.markers.m3));

    const std::string registry_path = run.directory + "/sorv.ini";
    OutputFile registry;
    if (!start_new_output(registry, registry_path)) {
        log_problem(run.log, "Failed to open file: " + registry_path);
        return 1;
    }
    bool written = write_registry(registry.fd, run.start, run.end, run.step, run.date_unit);
    if (written) written = finish_output(registry);
    else abandon_output(registry);
    if (!written) {
        log_problem(run.log, "Failed to write file: " + registry_path);
        return 1;
    }

    // The value lines are made a few columns at a time in part of the room
    // the loader gave back (at least one byte per field, its separator or
    // line end, less the partly used pages), so memory stays below what
    // loading took.
    const uint64_t fields = table.first_field(table.rows + 1);
    plan_stage(run.stage, table, first_value_row, std::min<uint64_t>(stage_budget, fields / 8 * 7));
    const int32_t last_column = table.columns;
    for (int64_t c = 2; c <= last_column; ++c) {
        if (c >= run.stage.next_column) stage_columns(run.stage, table, static_cast<int32_t>(c), run.markers);
        split_column(run, static_cast<int32_t>(c));
    }

    // A file that could not be written in full is not a success.
    {
        InterruptsHeld held;
        note_on_interrupt(-1, {});
    }
    if (sys::close_file(run.log.fd) != 0) run.log.write_failed = true;
    run.log.fd = -1;
    if (run.log.write_failed) {
        print_line("Failed to write file: " + log_path);
        return 1;
    }
    return run.write_failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* file = nullptr;
    if (const int status = answer_usage(argc, argv, "sorvsplit", sorvsplit_help, &file); status >= 0) return status;
    finish_run(split(file));
}
