// sorvflip [input-file]: writes a CSV file with the rows and columns of the
// input exchanged, next to the input or under a name the user gives.
#include <string>
#include <string_view>

#include "console.h"
#include "flip.h"
#include "interrupts.h"
#include "load.h"
#include "load_messages.h"
#include "open_or_prompt.h"
#include "output_file.h"
#include "sorvflip_help.h"

namespace {

// A run that fails removes what it made and has not finished (an output
// created at the prompt, the temporary file); a file that was there before
// keeps its content.
int failed_run() {
    undo_unfinished();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* file = nullptr;
    if (const int status = answer_usage(argc, argv, "sorvflip", sorvflip_help, &file); status >= 0) return status;
    std::string input_name, output_name;
    if (file != nullptr && file[0] != '\0') {
        input_name = file;
        output_name = flipped_name(input_name);
        if (output_name.empty()) print_line("File does not have a .csv extension, please define output file");
    }

    // The run ends at once, with status 1 and without the closing line, when
    // the console input ends while a name is asked for, when the input cannot
    // be loaded whole, and when memory runs out.
    FileHandle input, output;
    if (!open_or_prompt(input_name, input, OpenMode::read, "Input CSV file: ")) return failed_run();
    // The input itself is refused as the output. The output is created
    // here if it does not exist; an existing one keeps its content until the
    // complete output takes its place.
    if (!open_or_prompt(output_name, output, OpenMode::write, "Output CSV file: ", &input)) return failed_run();
    print_line("Flipping file " + input_name);
    print_line("  to " + output_name);

    // The file is read whole, then gone over twice: the first pass measures
    // it (the table's size, the warnings, each output line's length), the
    // second writes it transposed. The second pass meets the same warnings
    // in the same bytes; they are reported before it, as the loader reports
    // those of its second pass.
    sys::BigArray<char> text;
    size_t text_size = 0;
    const LoadStatus read = read_whole_file(input.fd, text, text_size);
    close_file(input);
    if (read != LoadStatus::ok) {
        report_load(read, {}, {}, input_name);
        return failed_run();
    }
    const std::string_view bytes(text.get(), text_size);
    const FlipPlan plan = plan_flip(bytes);
    // The second pass has not started when the first one stops the load.
    const WarningList none;
    if (!report_load(plan.status, plan.warnings, plan.status == LoadStatus::ok ? plan.warnings : none, input_name))
        return failed_run();

    // Made whole under a temporary name, then renamed into place (or copied
    // over a file that cannot be replaced); when writing fails, the output
    // name keeps what it held before.
    OutputFile out;
    bool written = start_output(out, output_name, output);
    if (written) {
        const FlipResult result =
            write_flipped(bytes, plan, out.fd, out.regular ? OutputOrder::by_place : OutputOrder::in_order);
        if (result == FlipResult::out_of_memory) fail_out_of_memory();  // removes what the run made
        written = result == FlipResult::written;
    }
    if (written) written = finish_output(out);
    else abandon_output(out);
    if (!written) {
        print_line("Failed to write file: " + output_name);
        undo_unfinished();
    }

    forget_all_on_interrupt();
    print_line("Finished, hit any key to exit");
    wait_for_key();
    return written ? 0 : 1;
}
