/*
 * Defines once each shared object run_state.h declares; static storage zeroes them before main.
 */
#include "run_state.h"

namespace recio {

Unit unit_table[kUnitCount];
StatementState statement_state;
bool setup_done;
RunEnd run_end;
SameFile same_file;

}  // namespace recio
