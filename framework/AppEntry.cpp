// The program's entry point: the framework's entry routine runs the one application object.
// Built into the executable itself (not the library), so the linker always finds it.
#include "framework/WinApp.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    return AfxWinMain(instance, previous, commandLine, show);
}
