// sorvflip [input-file]: writes a CSV file with the rows and columns of the
// input exchanged, next to the input or under a name the user gives.
#include <unistd.h>

#include <string>

#include "flip.h"
#include "table.h"

int main(int argc, char** argv) {
    start_console();
    std::string input_name, output_name;
    if (argc > 1 && argv[1][0] != '\0') {
        input_name = argv[1];
        output_name = flipped_name(input_name);
        if (output_name.empty()) print_line("File does not have a .csv extension, please define output file");
    }

    FileHandle input, output;
    open_or_prompt(input_name, input, OpenMode::read, "Input CSV file: ");
    // The input itself is refused as the output: creating the output would
    // empty it before it is read.
    open_or_prompt(output_name, output, OpenMode::write, "Output CSV file: ", &input);
    print_line("Flipping file " + input_name);
    print_line("  to " + output_name);

    TextTable table = load_table(input);
    close_file(input);

    bool written = write_flipped(table, output.fd);
    if (close(output.fd) != 0) written = false;
    output.fd = -1;
    if (!written) print_line("Failed to write file: " + output_name);

    print_line("Finished, hit any key to exit");
    wait_for_key();
    return written ? 0 : 1;
}
