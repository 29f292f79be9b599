#pragma once

namespace platform {

// Holds back what stops the program from outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT on Linux;
// Ctrl-C, Ctrl-Break and closing the console on Windows) while at least one lives, for work
// that must not be cut off half done but can undo itself: the stop is noted, Requested()
// tells, and when the last one ends the stop is carried out (the signal raised again, the
// process ended), so the program still ends as that stop ends it, only later. Any number may
// live at once, on any threads.
class CDeferredStop
{
public:
    CDeferredStop();
    CDeferredStop(const CDeferredStop&) = delete;
    CDeferredStop& operator=(const CDeferredStop&) = delete;
    ~CDeferredStop();

    // A stop came since the first living one began.
    static bool Requested();
};

}  // namespace platform
