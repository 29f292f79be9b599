#include "preview/WavInfo.h"

bool ReadWavInfo(const uint8_t* data, size_t size, WavInfo& info, std::string& problem)
{
    (void)data;
    (void)size;
    info = WavInfo();
    problem = "not read yet";
    return false;
}
