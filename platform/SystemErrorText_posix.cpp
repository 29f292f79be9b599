#include "platform/SystemErrorText.h"

#include <cstring>

std::string SystemErrorText(unsigned long code)
{
    return std::strerror(static_cast<int>(code));
}
