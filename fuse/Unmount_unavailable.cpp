#include "fuse/Unmount.h"

bool UnmountFolder(const std::string&, std::string& error)
{
#ifdef _WIN32
    error = "not available on Windows (mounts need Linux with FUSE)";
#else
    error = "not available in this build (built without libfuse3)";
#endif
    return false;
}
