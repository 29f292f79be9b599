// libFuzzer entry point for the WAVE reader: whatever the bytes, it reads only the input and
// either fails with a reason or finds a data chunk that lies inside the input.

#include "preview/WavInfo.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WavInfo info;
    std::string problem;
    bool kept;
    if (ReadWavInfo(data, size, info, problem))
        kept = problem.empty() && !info.format.empty() && info.channels != 0 &&
               info.samplesPerSecond != 0 && info.dataOffset <= size &&
               info.dataSize <= size - info.dataOffset && info.seconds >= 0;
    else
        kept = !problem.empty() && info.format.empty();
    if (!kept)
        std::abort();
    return 0;
}
