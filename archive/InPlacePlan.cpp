#include "archive/InPlacePlan.h"

#include "archive/ArchiveShape.h"
#include "archive/ArchiveWriter.h"

#include <algorithm>
#include <cstring>

namespace {

// Changed bytes closer than this are written as one range, so the old bytes are kept and
// written back in a few pieces rather than one per changed record field.
constexpr uint64_t kWriteMergeGap = 512;

struct Gap
{
    uint64_t offset;
    uint64_t size;
};

// The unused stretches after `dataStart` between the data of the entries that stay, given in
// file order, and the first byte after all of them.
class CGapFinder
{
public:
    explicit CGapFinder(uint64_t dataStart) : m_cursor(dataStart) {}

    void Add(uint64_t offset, uint64_t size)
    {
        if (offset > m_cursor)
            m_gaps.push_back({m_cursor, offset - m_cursor});
        m_cursor = std::max(m_cursor, offset + size);
    }

    std::vector<Gap>& Gaps() { return m_gaps; }
    uint64_t Tail() const { return m_cursor; }

private:
    uint64_t m_cursor;
    std::vector<Gap> m_gaps;
};

// Collects the bytes of the new header and index that differ from the old file's, given in
// file order: ranges closer than kWriteMergeGap are joined (with the old bytes between, which
// they equal), so the journal and the writes come in a few pieces.
class CChangedBytes
{
public:
    CChangedBytes(const unsigned char* view, uint64_t length, InPlaceLayout& layout)
        : m_view(view), m_length(length), m_ranges(layout.regionWrites), m_bytes(layout.regionBytes)
    {
    }

    void operator()(uint64_t at, const unsigned char* bytes, size_t size)
    {
        if (at + size <= m_length) {
            const unsigned char* old = m_view + at;
            // A name read from the old index and written where it was is its own old bytes.
            if (bytes == old)
                return;
            // A record's numbers and its name's end come by the hundred thousand: compared
            // without a call.
            if (size == 8) {
                uint64_t a, b;
                std::memcpy(&a, old, 8);
                std::memcpy(&b, bytes, 8);
                if (a == b)
                    return;
            } else if (size == 1) {
                if (*old == *bytes)
                    return;
            } else if (std::memcmp(old, bytes, size) == 0) {
                return;
            }
        }
        size_t first = 0;
        while (first < size && at + first < m_length && bytes[first] == m_view[at + first])
            ++first;
        size_t last = size;
        while (last > first && at + last <= m_length && bytes[last - 1] == m_view[at + last - 1])
            --last;
        Add(at + first, bytes + first, last - first);
    }

private:
    void Add(uint64_t at, const unsigned char* bytes, size_t size)
    {
        if (!m_ranges.empty()) {
            ByteRange& back = m_ranges.back();
            const uint64_t end = back.offset + back.size;
            if (at - end < kWriteMergeGap) {
                m_bytes.insert(m_bytes.end(), m_view + end, m_view + at);
                m_bytes.insert(m_bytes.end(), bytes, bytes + size);
                back.size = at + size - back.offset;
                return;
            }
        }
        m_ranges.push_back({at, size});
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }

    const unsigned char* m_view;
    uint64_t m_length;
    std::vector<ByteRange>& m_ranges;
    std::vector<unsigned char>& m_bytes;
};

// Gives `finder` the data of the entries that stay, which `kept(i, range)` tells of entry `i`
// (true, and its non-empty range), in file order. Archives are written with their data in
// index order, and edits in place move only a few entries' data (to the end, or into a gap),
// so the data offsets in index order rise in a few runs: those are merged where they lie, so
// that a large index is not copied and sorted for them. Only when there are many runs is a
// sorted copy made.
template <class Kept>
void FindGapsAmong(CGapFinder& finder, size_t count, const Kept& kept)
{
    constexpr size_t kMostRuns = 1024;
    std::vector<size_t> runStarts;  // the first entry of each run, and `count` after the last
    ByteRange range;
    uint64_t previous = 0;
    for (size_t i = 0; i < count && runStarts.size() <= kMostRuns; ++i) {
        if (!kept(i, range))
            continue;
        if (runStarts.empty() || range.offset < previous)
            runStarts.push_back(i);
        previous = range.offset;
    }
    if (runStarts.size() > kMostRuns) {
        std::vector<ByteRange> ranges;
        ranges.reserve(count);
        for (size_t i = 0; i < count; ++i)
            if (kept(i, range))
                ranges.push_back(range);
        std::sort(ranges.begin(), ranges.end(),
                  [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
        for (const ByteRange& each : ranges)
            finder.Add(each.offset, each.size);
        return;
    }
    runStarts.push_back(count);

    // A heap of the runs by the offset of their next entry.
    struct Run
    {
        size_t next;  // entry
        size_t end;
        ByteRange range;
    };
    const auto later = [](const Run& a, const Run& b) { return a.range.offset > b.range.offset; };
    const auto advance = [&](Run& run) {
        for (; run.next < run.end; ++run.next)
            if (kept(run.next, run.range))
                return true;
        return false;
    };
    std::vector<Run> runs;
    for (size_t r = 0; r + 1 < runStarts.size(); ++r) {
        Run run{runStarts[r], runStarts[r + 1], {}};
        if (advance(run))
            runs.push_back(run);
    }
    std::make_heap(runs.begin(), runs.end(), later);
    while (runs.size() > 1) {
        std::pop_heap(runs.begin(), runs.end(), later);
        // The run with the lowest offset goes on as far as it stays below every other run: a
        // long run and a few short ones (the usual shape) do without a heap step per entry.
        Run& run = runs.back();
        const uint64_t bound = runs.front().range.offset;
        bool more;
        do {
            finder.Add(run.range.offset, run.range.size);
            ++run.next;
            more = advance(run);
        } while (more && run.range.offset <= bound);
        if (more)
            std::push_heap(runs.begin(), runs.end(), later);
        else
            runs.pop_back();
    }
    if (runs.empty())
        return;
    for (Run& run = runs.front(); advance(run); ++run.next)  // the last run as it lies
        finder.Add(run.range.offset, run.range.size);
}

bool WithinTheFormat(uint64_t offset, uint64_t size, std::string& problem)
{
    if (offset + size > kMaxArchiveSize) {
        problem = "would be " + std::to_string(offset + size) +
                  " bytes, and archives stop short of 4 GiB (4294967296 bytes)";
        return false;
    }
    return true;
}

// Where `size` bytes of new data go: the first gap they fit, else the end (`tail`, moved on).
// False when that reaches 4 GiB.
bool PlaceData(std::vector<Gap>& gaps, uint64_t& tail, uint64_t size, uint64_t& offset,
               std::string& problem)
{
    offset = tail;
    const auto fits = std::find_if(gaps.begin(), gaps.end(), [&](const Gap& gap) { return gap.size >= size; });
    if (fits != gaps.end()) {
        offset = fits->offset;
        fits->offset += size;
        fits->size -= size;
    } else {
        tail += size;
    }
    return WithinTheFormat(offset, size, problem);
}

// The ranges of the old file that the moving entries are copied from, sorted and merged.
// Nothing lands on them until every moving entry is copied.
class CCopiedFrom
{
public:
    void Add(uint64_t offset, uint64_t size)
    {
        if (size > 0)
            m_ranges.push_back({offset, size});
    }

    void Finish() { m_ranges = MergedRanges(std::move(m_ranges)); }

    // The first place at or after `at` where `size` bytes meet none of the ranges.
    uint64_t ClearFrom(uint64_t at, uint64_t size) const
    {
        auto range = std::upper_bound(m_ranges.begin(), m_ranges.end(), at,
                                      [](uint64_t a, const ByteRange& r) { return a < r.offset + r.size; });
        for (; range != m_ranges.end() && range->offset < at + size; ++range)
            at = std::max(at, range->offset + range->size);
        return at;
    }

private:
    std::vector<ByteRange> m_ranges;
};

// Where `size` bytes of a moving entry go: the first gap where they fit clear of every range
// the moving entries are copied from, else the first such place at the end (the space skipped
// there becomes a gap, for new data). False when that reaches 4 GiB.
bool PlaceMovedData(std::vector<Gap>& gaps, uint64_t& tail, const CCopiedFrom& copiedFrom,
                    uint64_t size, uint64_t& offset, std::string& problem)
{
    for (auto gap = gaps.begin(); gap != gaps.end(); ++gap) {
        if (gap->size < size)
            continue;
        const uint64_t end = gap->offset + gap->size;
        const uint64_t at = copiedFrom.ClearFrom(gap->offset, size);
        if (at + size > end)
            continue;
        offset = at;
        const Gap after{at + size, end - at - size};
        gap->size = at - gap->offset;
        if (after.size > 0)
            gaps.insert(gap + 1, after);
        return WithinTheFormat(offset, size, problem);
    }
    offset = copiedFrom.ClearFrom(tail, size);
    if (offset > tail)
        gaps.push_back({tail, offset - tail});
    tail = offset + size;
    return WithinTheFormat(offset, size, problem);
}

bool FitsTheFormat(const InPlaceLayout& layout, size_t count, std::string& problem)
{
    if (layout.length > kMaxArchiveSize || count >= 0x80000000u) {
        problem = "would be " + std::to_string(layout.length) +
                  " bytes, and archives stop short of 4 GiB (4294967296 bytes)";
        return false;
    }
    return true;
}

// After the new header and index: the old index's leftovers from `dataStart` up to `regionEnd`
// are zeroed, and what no data covers is counted, the gaps left between the data and the end
// past the last of it.
void FinishLayout(CChangedBytes& changed, uint64_t dataStart, uint64_t regionEnd,
                  const std::vector<Gap>& gaps, uint64_t tail, InPlaceLayout& layout)
{
    static const unsigned char kZeros[4096] = {};
    for (uint64_t at = dataStart; at < regionEnd; at += sizeof kZeros)
        changed(at, kZeros, static_cast<size_t>(std::min<uint64_t>(sizeof kZeros, regionEnd - at)));
    layout.unusedBytes = layout.length - std::min(tail, layout.length);
    for (const Gap& gap : gaps)
        layout.unusedBytes += gap.size;
}

void SortPlacedInWriteOrder(InPlaceLayout& layout)
{
    std::sort(layout.placed.begin(), layout.placed.end(), [](const PlacedData& a, const PlacedData& b) {
        return a.moved != b.moved ? a.moved : a.offset < b.offset;
    });
}

}  // namespace

std::vector<ByteRange> MergedRanges(std::vector<ByteRange> ranges, uint64_t limit)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    std::vector<ByteRange> merged;
    for (const ByteRange& range : ranges) {
        if (range.offset >= limit || range.size == 0)
            continue;
        const uint64_t end = std::min(range.offset + range.size, limit);
        if (!merged.empty() && range.offset <= merged.back().offset + merged.back().size)
            merged.back().size = std::max(merged.back().offset + merged.back().size, end) - merged.back().offset;
        else
            merged.push_back({range.offset, end - range.offset});
    }
    return merged;
}

uint64_t UnusedArchiveBytes(const unsigned char* view, uint64_t length, const ArchiveIndex& index)
{
    const ArchiveShape shape = DescribeArchiveShape(view, length, index);
    // Between the index and the first data, what is not the block is unused too.
    const uint64_t gap = shape.firstData - shape.indexEnd;
    const uint64_t beforeData = gap > kMaxKeptBlock ? gap : gap - KeptIndexDataBlock(view, shape, ArchiveFormat::Bigf).size();
    if (length <= shape.firstData)
        return beforeData;
    CGapFinder finder(shape.firstData);
    FindGapsAmong(finder, static_cast<size_t>(index.count), [&](size_t i, ByteRange& range) {
        const ArchiveEntry& entry = index.entries[i];
        range = {entry.offset, entry.size};
        return entry.size > 0 && uint64_t(entry.offset) + entry.size <= length;
    });
    uint64_t unused = beforeData + (length - finder.Tail());
    for (const Gap& gap : finder.Gaps())
        unused += gap.size;
    return unused;
}

bool PlanInPlace(const unsigned char* view, uint64_t length, ArchiveFormat format,
                 const EditLayout& edit, InPlaceLayout& layout, std::string& problem)
{
    layout = InPlaceLayout();
    problem.clear();
    const ArchiveShape& shape = edit.shape;
    const std::string block = KeptIndexDataBlock(view, shape, format);
    const size_t count = edit.entries.size();

    const uint64_t dataStart = IndexEnd(edit.entries) + block.size();

    // What stays where it is; the rest is placed in the gaps it leaves, else at the end.
    layout.offsets.assign(count, 0);
    std::vector<size_t> toPlace;
    const auto stays = [&](const EditedEntry& entry) {
        return entry.fromArchive && entry.sourceOffset >= dataStart;
    };
    for (size_t i = 0; i < count; ++i) {
        const EditedEntry& entry = edit.entries[i];
        if (stays(entry)) {
            layout.offsets[i] = entry.sourceOffset;
        } else if (entry.size == 0) {
            layout.offsets[i] = static_cast<uint32_t>(dataStart);
        } else {
            toPlace.push_back(i);
        }
    }
    CGapFinder finder(dataStart);
    FindGapsAmong(finder, count, [&](size_t i, ByteRange& range) {
        const EditedEntry& entry = edit.entries[i];
        range = {entry.sourceOffset, entry.size};
        return stays(entry) && entry.size > 0;
    });
    std::vector<Gap>& gaps = finder.Gaps();
    uint64_t tail = finder.Tail();
    // The moving entries first, clear of what any of them is copied from; then the new data.
    CCopiedFrom copiedFrom;
    for (const size_t i : toPlace)
        if (edit.entries[i].fromArchive)
            copiedFrom.Add(edit.entries[i].sourceOffset, edit.entries[i].size);
    copiedFrom.Finish();
    for (const bool moving : {true, false}) {
        for (const size_t i : toPlace) {
            const EditedEntry& entry = edit.entries[i];
            if (entry.fromArchive != moving)
                continue;
            uint64_t offset = 0;
            if (moving ? !PlaceMovedData(gaps, tail, copiedFrom, entry.size, offset, problem)
                       : !PlaceData(gaps, tail, entry.size, offset, problem))
                return false;
            layout.offsets[i] = static_cast<uint32_t>(offset);
            layout.placed.push_back({i, offset, moving});
            layout.moved += moving ? 1 : 0;
        }
    }
    SortPlacedInWriteOrder(layout);
    layout.length = std::max(length, tail);
    if (!FitsTheFormat(layout, count, problem))
        return false;

    // The first data as readers find it (the word at 12 says it), and where data really
    // starts: the old index's leftovers up to there are zeroed.
    uint64_t firstData = count == 0 ? layout.length : UINT64_MAX;
    uint64_t lowestData = layout.length;
    for (size_t i = 0; i < count; ++i) {
        firstData = std::min<uint64_t>(firstData, layout.offsets[i]);
        if (edit.entries[i].size > 0) {
            lowestData = std::min<uint64_t>(lowestData, layout.offsets[i]);
        }
    }
    firstData = std::max(firstData, dataStart - block.size());
    const uint64_t regionEnd = std::max(dataStart, std::min(lowestData, shape.firstData));
    CChangedBytes changed(view, length, layout);
    EmitHeaderAndIndex(edit.entries, layout.offsets, format, block,
                       {static_cast<uint32_t>(layout.length), static_cast<uint32_t>(firstData)},
                       changed);
    FinishLayout(changed, dataStart, regionEnd, gaps, tail, layout);
    return true;
}

bool PlanRecordKeepingInPlace(const unsigned char* view, uint64_t length, const ArchiveIndex& index,
                              ArchiveFormat format, const ArchiveEdit& edit,
                              const RecordKeepingEdit& keeping, InPlaceLayout& layout,
                              std::string& problem)
{
    layout = InPlaceLayout();
    problem.clear();
    const size_t count = static_cast<size_t>(index.count);
    const size_t total = count + keeping.appended.size();
    const ArchiveShape& shape = keeping.shape;
    const std::string block = KeptIndexDataBlock(view, shape, format);
    uint64_t indexEnd = shape.indexEnd;
    for (const uint32_t a : keeping.appended)
        indexEnd += kMinRecordSize + edit.additions[a].name.size();
    const uint64_t dataStart = indexEnd + block.size();

    // Which old entries get new data, which stay where they are, and which the grown index
    // moves; all must lie inside the file.
    struct Moved
    {
        size_t entry;      // in the edited archive: old ones first, then the appended
        uint64_t size;
        uint64_t offset;   // its new place
    };
    std::vector<Moved> toPlace;  // in index order, as the general plan places them
    std::vector<size_t> toStart;  // old entries without data that the index reaches
    uint64_t firstData = UINT64_MAX;
    uint64_t lowestData = UINT64_MAX;
    std::vector<bool> replaced(count, false);
    for (const Replacement& replacement : keeping.replacements)
        replaced[replacement.entry] = true;
    const auto stays = [&](size_t i) {
        return index.entries[i].offset >= dataStart && !replaced[i];
    };
    size_t nextReplacement = 0;  // in keeping.replacements, which are in index order
    for (size_t i = 0; i < count; ++i) {
        const ArchiveEntry& entry = index.entries[i];
        if (replaced[i]) {
            const Replacement& replacement = keeping.replacements[nextReplacement++];
            const uint64_t size = edit.additions[replacement.addition].size;
            if (size > 0)
                toPlace.push_back({i, size, 0});
            else
                toStart.push_back(i);
            continue;
        }
        if (uint64_t(entry.offset) + entry.size > length)
            return false;
        if (!stays(i)) {
            if (entry.size > 0)
                toPlace.push_back({i, entry.size, 0});
            else
                toStart.push_back(i);
            continue;
        }
        firstData = std::min<uint64_t>(firstData, entry.offset);
        if (entry.size > 0)
            lowestData = std::min<uint64_t>(lowestData, entry.offset);
    }
    for (size_t k = 0; k < keeping.appended.size(); ++k) {
        const uint64_t size = edit.additions[keeping.appended[k]].size;
        if (size > 0)
            toPlace.push_back({count + k, size, 0});
        else
            firstData = std::min(firstData, dataStart);
    }
    if (!toStart.empty())
        firstData = std::min(firstData, dataStart);

    CGapFinder finder(dataStart);
    FindGapsAmong(finder, count, [&](size_t i, ByteRange& range) {
        const ArchiveEntry& entry = index.entries[i];
        range = {entry.offset, entry.size};
        return stays(i) && entry.size > 0;
    });
    std::vector<Gap>& gaps = finder.Gaps();
    uint64_t tail = finder.Tail();
    // The moving entries first, clear of what any of them is copied from; then the new data.
    const auto moving = [&](const Moved& data) { return data.entry < count && !replaced[data.entry]; };
    CCopiedFrom copiedFrom;
    for (const Moved& data : toPlace)
        if (moving(data))
            copiedFrom.Add(index.entries[data.entry].offset, data.size);
    copiedFrom.Finish();
    for (const bool movingNow : {true, false}) {
        for (Moved& data : toPlace) {
            if (moving(data) != movingNow)
                continue;
            if (movingNow ? !PlaceMovedData(gaps, tail, copiedFrom, data.size, data.offset, problem)
                          : !PlaceData(gaps, tail, data.size, data.offset, problem))
                return false;
            layout.placed.push_back({data.entry, data.offset, movingNow});
            layout.moved += movingNow ? 1 : 0;
            firstData = std::min(firstData, data.offset);
            lowestData = std::min(lowestData, data.offset);
        }
    }
    SortPlacedInWriteOrder(layout);
    layout.length = std::max(length, tail);
    if (!FitsTheFormat(layout, total, problem))
        return false;

    // The header; of the old records only those whose data moved, in index order; then the
    // new records, the block after them, and zeros over what is left of the old block.
    firstData = std::max(firstData, dataStart - block.size());
    lowestData = std::min(lowestData, layout.length);
    const uint64_t regionEnd = std::max(dataStart, std::min(lowestData, shape.firstData));
    CChangedBytes changed(view, length, layout);
    unsigned char header[kHeaderSize];
    FillHeader(header, format, static_cast<uint32_t>(total),
               {static_cast<uint32_t>(layout.length), static_cast<uint32_t>(firstData)});
    changed(0, header, sizeof header);
    const auto putRecord = [&](uint64_t at, uint64_t offset, uint64_t size) {
        unsigned char numbers[kRecordNameOffset];
        PutBigEndian32(numbers + kRecordDataOffsetOffset, static_cast<uint32_t>(offset));
        PutBigEndian32(numbers + kRecordDataSizeOffset, static_cast<uint32_t>(size));
        changed(at, numbers, sizeof numbers);
    };
    const auto recordOf = [&](size_t i) {
        return static_cast<uint64_t>(reinterpret_cast<const unsigned char*>(index.entries[i].name) - view) -
               kRecordNameOffset;
    };
    size_t next = 0;  // in toPlace
    for (const size_t i : toStart) {
        for (; next < toPlace.size() && toPlace[next].entry < i; ++next)
            putRecord(recordOf(toPlace[next].entry), toPlace[next].offset, toPlace[next].size);
        putRecord(recordOf(i), dataStart, 0);
    }
    for (; next < toPlace.size() && toPlace[next].entry < count; ++next)
        putRecord(recordOf(toPlace[next].entry), toPlace[next].offset, toPlace[next].size);
    uint64_t cursor = shape.indexEnd;
    for (size_t k = 0; k < keeping.appended.size(); ++k) {
        const ArchiveEdit::Addition& addition = edit.additions[keeping.appended[k]];
        const bool placed = next < toPlace.size() && toPlace[next].entry == count + k;
        putRecord(cursor, placed ? toPlace[next].offset : dataStart, addition.size);
        next += placed ? 1 : 0;
        static const unsigned char kEnd = 0;
        changed(cursor + kRecordNameOffset, reinterpret_cast<const unsigned char*>(addition.name.data()),
                addition.name.size());
        changed(cursor + kRecordNameOffset + addition.name.size(), &kEnd, 1);
        cursor += kMinRecordSize + addition.name.size();
    }
    changed(cursor, reinterpret_cast<const unsigned char*>(block.data()), block.size());
    FinishLayout(changed, dataStart, regionEnd, gaps, tail, layout);
    return true;
}
