#include "engine/RangeCopy.h"

#include "engine/ProgressTracker.h"

#include <algorithm>

// Large ranges go in parts so progress moves, and a stop is heard, while one is written; each
// part is still a single in-kernel copy where the system has one.
CopyResult CopyArchiveRange(platform::COutputFile& out, const CReadOnlyFileMapping& archive,
                            uint64_t offset, uint64_t size, CProgressTracker& progress,
                            std::string& error)
{
    constexpr uint64_t kPart = 64u << 20;
    for (uint64_t done = 0; done < size;) {
        if (progress.StopRequested())
            return CopyResult::Stopped;
        const uint64_t part = std::min(kPart, size - done);
        if (!out.WriteFromMapping(archive, offset + done, part, error))
            return CopyResult::Failed;
        done += part;
        progress.Advance(part, 0);
    }
    return CopyResult::Copied;
}
