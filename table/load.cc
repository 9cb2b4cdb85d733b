/*
 * Reads the file whole, measures it, then fills the table from that same copy, returning at the
 * first status that is not ok.
 */
#include "load.h"

#include <utility>

LoadResult load_table(int fd) {
    LoadResult loaded;
    loaded.status = read_whole_file(fd, loaded.table.text, loaded.table.text_size);
    if (loaded.status != LoadStatus::ok) return loaded;
    TableSize size = measure_csv(std::string_view(loaded.table.text.get(), loaded.table.text_size));
    loaded.measure_warnings = std::move(size.warnings);
    if (size.too_large) {
        loaded.status = LoadStatus::too_large;
        return loaded;
    }
    // measure_csv goes on to the end even when its warning list cannot grow, so that failure
    // becomes a status only here.
    if (loaded.measure_warnings.out_of_memory) {
        loaded.status = LoadStatus::out_of_memory;
        return loaded;
    }
    loaded.status = fill_table(loaded.table, size, loaded.fill_warnings);
    return loaded;
}
