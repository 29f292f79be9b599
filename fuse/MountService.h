#pragma once

#include "engine/ArchiveStack.h"

#include <functional>
#include <string>

// What `mount` was asked for, checked for form by the command line.
struct MountRequest
{
    std::string archive;
    // Set: what the game sees of this opened stack is served instead of `archive`.
    const CArchiveStack* stack = nullptr;
    std::string mountPoint;
    bool foreground = false;
    bool decompress = false;
    // Where every problem goes, one line of text each ("mount: ...", or about the archive or
    // one of its entries); also called from the serving threads, and in the background process.
    std::function<void(const std::string&)> report;
};

// Serves the archive (or the stack) as a read-only folder at the mount point until it is unmounted; false
// when it cannot be mounted (each reason reported). Linux with libfuse3
// (MountService_linux.cpp); elsewhere it says that mounting is not available here
// (MountService_unavailable.cpp).
bool ServeArchiveMount(const MountRequest& request);
