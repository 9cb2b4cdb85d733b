// The fault seam of the test builds (io.h), armed from inside a test process
// that is linked with fault_injection.cc: as SORV_FAULT would arm it, with
// the calls counted from now. Only for tests; no program calls it.
#pragma once

namespace sys {

void arm_fault(const char* setting);

}  // namespace sys
