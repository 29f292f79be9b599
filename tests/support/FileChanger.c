/* FileChanger.exe FILE: a stand-in for the program a user opens a file with. It waits while
   the event "TarnquilFileChangerWait" exists and is not set (up to 20 s), so a test can act
   while the file is open; then appends a line to FILE, as saving it there would, and exits. */
#include <windows.h>

#include <string.h>

static const char kLine[] = "changed by its program\n";

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)instance;
    (void)previous;
    (void)show;
    /* The command line is the file's path, quoted or not. */
    char path[MAX_PATH + 2];
    const char* start = commandLine;
    size_t length;
    while (*start == ' ')
        ++start;
    if (*start == '"')
        ++start;
    length = strcspn(start, "\"");
    if (length == 0 || length > MAX_PATH)
        return 2;
    memcpy(path, start, length);
    path[length] = '\0';
    while (length > 0 && path[length - 1] == ' ')
        path[--length] = '\0';

    HANDLE wait = OpenEventA(SYNCHRONIZE, FALSE, "TarnquilFileChangerWait");
    if (wait != NULL) {
        WaitForSingleObject(wait, 20000);
        CloseHandle(wait);
    }
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, kLine, sizeof(kLine) - 1, &written, NULL);
    CloseHandle(file);
    return wrote && written == sizeof(kLine) - 1 ? 0 : 1;
}
