#include "platform/FileSystem.h"

namespace platform {

bool IsSameFile(const PathInfo& one, const PathInfo& other)
{
    return one.kind == PathKind::File && other.kind == PathKind::File &&
           one.volume == other.volume && one.fileId == other.fileId;
}

}  // namespace platform
