// Record I/O of the analysis programs, in its stages: numbered units
// connected to files and the end of a run (units.h), list-directed reading
// (read_list.h), list-directed and formatted writing (write.h), and the
// programs' stores (store.h).
#pragma once

#include "read_list.h"
#include "store.h"
#include "units.h"
#include "write.h"
