#include "preview/HexView.h"

std::string MakeHexView(const uint8_t* data, size_t size)
{
    (void)data;
    (void)size;
    return std::string();
}
