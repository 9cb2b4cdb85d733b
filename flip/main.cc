// sorvflip [input-file]: writes a CSV file with the rows and columns of the
// input exchanged, next to the input or under a name the user gives.
#include <string>

#include "console.h"
#include "flip.h"
#include "interrupts.h"
#include "load.h"
#include "load_messages.h"
#include "open_or_prompt.h"
#include "output_file.h"
#include "sorvflip_help.h"

int main(int argc, char** argv) {
    if (answer_usage(argc, argv, "sorvflip", sorvflip_help)) return 0;
    start_console();
    catch_interrupts();
    std::string input_name, output_name;
    if (argc > 1 && argv[1][0] != '\0') {
        input_name = argv[1];
        output_name = flipped_name(input_name);
        if (output_name.empty()) print_line("File does not have a .csv extension, please define output file");
    }

    // The run ends at once, with status 1 and without the closing line, when
    // the console input ends while a name is asked for, when the input cannot
    // be loaded whole, and when memory runs out.
    FileHandle input, output;
    if (!open_or_prompt(input_name, input, OpenMode::read, "Input CSV file: ")) return 1;
    // The input itself is refused as the output. The output is created
    // here if it does not exist; an existing one keeps its content until the
    // complete output takes its place.
    if (!open_or_prompt(output_name, output, OpenMode::write, "Output CSV file: ", &input)) return 1;
    print_line("Flipping file " + input_name);
    print_line("  to " + output_name);

    const LoadResult loaded = load_table(input.fd);
    close_file(input);
    if (!report_load(loaded, input_name)) return 1;

    // Written under a temporary name and renamed into place when complete;
    // when writing fails, the output name keeps what it held before.
    OutputFile out;
    bool written = start_output(out, output_name, output);
    if (written) {
        const FlipResult result = write_flipped(loaded.table, out.fd);
        if (result == FlipResult::out_of_memory) fail_out_of_memory();  // removes the partial file
        written = result == FlipResult::written;
    }
    if (written) written = finish_output(out);
    else abandon_output(out);
    if (!written) print_line("Failed to write file: " + output_name);

    forget_all_on_interrupt();
    print_line("Finished, hit any key to exit");
    wait_for_key();
    return written ? 0 : 1;
}
