// libFuzzer target; what it does with an input is run_frame_input in tests/support/fuzz_targets.h,
// which the regression test replays the kept inputs through.

#include "chunk_mutator.h"
#include "support/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return lumivera::fuzz::run_frame_input(data, size);
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size, unsigned int seed)
{
    return lumivera::fuzz::mutate_document(data, size, max_size, seed, 4);
}
