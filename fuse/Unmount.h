#pragma once

#include <string>

// Unmounts the FUSE mount at `folder`, as fusermount3 -u does (it is run for it, the folder
// given as an absolute path, so it is never taken for an option). False with the reason
// otherwise; elsewhere than Linux, that there are no mounts to unmount.
bool UnmountFolder(const std::string& folder, std::string& error);
