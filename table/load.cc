#include "load.h"

LoadResult load_table(int fd) {
    LoadResult loaded;
    loaded.status = read_whole_file(fd, loaded.table);
    if (loaded.status != LoadStatus::ok) return loaded;
    const TableSize size = measure_csv(std::string_view(loaded.table.text.get(), loaded.table.text_size));
    loaded.measure_warnings = size.warnings;
    if (size.too_large) {
        loaded.status = LoadStatus::too_large;
        return loaded;
    }
    loaded.status = fill_table(loaded.table, size, loaded.fill_warnings);
    return loaded;
}
