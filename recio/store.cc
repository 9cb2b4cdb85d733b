// Memory for the programs' stores (see Store in recio.h).
#include "memory.h"
#include "recio.h"

void* store_allocate(std::size_t bytes) { return sys::allocate_zeroed(bytes); }
void store_release(void* p, std::size_t bytes) { sys::release(p, bytes); }
