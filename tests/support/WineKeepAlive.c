/* Sleeps until the Wine session is stopped, so the server and its helper processes stay up
   between tests instead of starting again for each one. */
#include <windows.h>

int main(void)
{
    Sleep(INFINITE);
    return 0;
}
