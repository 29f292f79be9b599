#include "cli/RangeCopy.h"

#include "cli/ProgressBar.h"

#include <algorithm>

// Large ranges go in parts so the bar moves while one is written; each part is still a single
// in-kernel copy where the system has one.
bool CopyArchiveRange(cli::COutputFile& out, const CReadOnlyFileMapping& archive, uint64_t offset,
                      uint64_t size, CProgressBar& bar, std::string& error)
{
    constexpr uint64_t kPart = 64u << 20;
    for (uint64_t done = 0; done < size;) {
        const uint64_t part = std::min(kPart, size - done);
        if (!out.WriteFromMapping(archive, offset + done, part, error))
            return false;
        done += part;
        bar.Advance(part, 0);
    }
    return true;
}
