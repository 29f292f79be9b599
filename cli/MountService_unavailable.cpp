// Builds without FUSE (Windows, or Linux without libfuse3 at build time): mount is refused.
#include "cli/ExitStatus.h"
#include "cli/Messages.h"
#include "cli/MountService.h"

int ServeArchiveMount(const MountRequest&)
{
#ifdef _WIN32
    cli::PrintError("mount: not available on Windows (it needs Linux with FUSE)");
#else
    cli::PrintError("mount: not available in this build (built without libfuse3)");
#endif
    return kExitBadUsage;
}
