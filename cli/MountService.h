#pragma once

#include <string>

// What `mount` was asked for, checked for form by the command line.
struct MountRequest
{
    std::string archive;
    std::string mountPoint;
    bool foreground = false;
    bool decompress = false;
};

// Serves the archive as a read-only folder at the mount point until it is unmounted; returns
// the exit status. Linux with libfuse3 (MountService_linux.cpp); elsewhere it says that
// mounting is not available here (MountService_unavailable.cpp).
int ServeArchiveMount(const MountRequest& request);
