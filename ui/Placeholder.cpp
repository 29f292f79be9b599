/*
 * Shows a single message box and exits with code 0.
 */
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    MessageBoxA(nullptr, "Tarnquil", "Tarnquil", MB_OK);
    return 0;
}
