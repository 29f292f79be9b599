/*
 * Stretches wait times by a factor from the environment, which is parsed on first use and kept for
 * the whole run.
 */
#include "WaitScale.h"

#include <cstdlib>

namespace test_waits {

unsigned Scale()
{
    static const unsigned scale = [] {
        char text[16] = "";
        const DWORD length = GetEnvironmentVariableA("TARNQUIL_WAIT_SCALE", text, sizeof text);
        // The call returns 0 for an unset variable and the needed size for one too long for the
        // buffer.
        if (length == 0 || length >= sizeof text)
            return 1u;
        char* end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 10);
        return *end == '\0' && value >= 1 && value <= 100 ? static_cast<unsigned>(value) : 1u;
    }();
    return scale;
}

DWORD Scaled(DWORD milliseconds)
{
    if (milliseconds == INFINITE)
        return INFINITE;
    const ULONGLONG scaled = static_cast<ULONGLONG>(milliseconds) * Scale();
    // A large product must not turn into INFINITE.
    return scaled >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(scaled);
}

}  // namespace test_waits
