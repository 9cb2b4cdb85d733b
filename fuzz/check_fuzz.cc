// sorvcheck's diagnosis of an arbitrary input file: the first byte picks the
// program, the rest is the file. The walk of the text that places the
// findings must end every statement where the reader ends it, and the
// diagnosis must end with one of its three verdicts; the sanitizers watch the
// rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "diagnose.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto& programs = check::programs();
    const check::ProgramInfo& p = programs[data[0] % programs.size()];
    const std::string path = scratch_dir() + "/" + p.input;
    put_file(path, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    const check::Diagnosis d = check::diagnose(p, path);
    if (d.walk_disagreements != 0) std::abort();
    if (d.status < 0 || d.status > 2) std::abort();
    return 0;
}
