// Builds without FUSE (Windows, or Linux without libfuse3 at build time): mount is refused.
#include "fuse/MountService.h"

bool ServeArchiveMount(const MountRequest& request)
{
#ifdef _WIN32
    request.report("mount: not available on Windows (it needs Linux with FUSE)");
#else
    request.report("mount: not available in this build (built without libfuse3)");
#endif
    return false;
}
