// Every wait of the Win32 test harness is an upper bound chosen for an ordinary machine.
// TARNQUIL_WAIT_SCALE (a whole number, 1 when unset or unreadable) stretches all of them
// alike on a slower one, such as an emulated machine; what a test checks stays the same.
#pragma once

#include <windows.h>

namespace test_waits {

// The factor, read from the environment once.
unsigned Scale();
// `milliseconds` times the factor; INFINITE stays INFINITE.
DWORD Scaled(DWORD milliseconds);

}  // namespace test_waits
