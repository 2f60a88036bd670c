// libFuzzer target; what it does with an input is run_build_input in tests/support/fuzz_targets.h,
// which the regression test replays the kept inputs through.

#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return lumivera::fuzz::run_build_input(data, size);
}
