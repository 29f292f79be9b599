#include "archive/InPlacePlan.h"

#include "archive/ArchiveShape.h"
#include "archive/ArchiveWriter.h"

#include <algorithm>
#include <cstring>

namespace {

// Changed bytes closer than this are written as one range, so the old bytes are kept and
// written back in a few pieces rather than one per changed record field.
constexpr uint64_t kWriteMergeGap = 512;

// The longest block between index and data that an edit in place takes along after the new
// index. Other tools write 5 to 9 bytes there ("L225" or "L253" and a few more); what lies
// further up to the first data is unused space (an earlier edit's leftovers, say), and the
// index may grow into it.
constexpr uint64_t kMaxBlockInPlace = 16;

// The block the archive keeps between its index and its data, as the new index takes it
// along: at most kMaxBlockInPlace bytes, and no more than four 0 bytes after its last other
// byte (other tools end theirs with four 0 bytes at most; more are unused space).
std::string BlockAfterIndex(const unsigned char* view, const ArchiveShape& shape, ArchiveFormat format)
{
    const uint64_t size = shape.firstData - shape.indexEnd;
    if (size > kMaxKeptBlock)
        return DefaultIndexDataBlock(format);
    std::string block(reinterpret_cast<const char*>(view + shape.indexEnd),
                      static_cast<size_t>(std::min(size, kMaxBlockInPlace)));
    const size_t last = block.find_last_not_of('\0');
    const size_t used = last == std::string::npos ? 0 : last + 1;
    block.resize(std::min(block.size(), used + 4));
    return block;
}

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
// (true, and its non-empty range), in file order: as they come when their data lies in index
// order, as archives are written, else sorted.
template <class Kept>
void FindGapsAmong(CGapFinder& finder, size_t count, bool keptInFileOrder, const Kept& kept)
{
    ByteRange range;
    if (keptInFileOrder) {
        for (size_t i = 0; i < count; ++i)
            if (kept(i, range))
                finder.Add(range.offset, range.size);
        return;
    }
    std::vector<ByteRange> ranges;
    ranges.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (kept(i, range))
            ranges.push_back(range);
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    for (const ByteRange& each : ranges)
        finder.Add(each.offset, each.size);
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
    if (offset + size > kMaxArchiveSize) {
        problem = "would be " + std::to_string(offset + size) +
                  " bytes, and archives stop short of 4 GiB (4294967296 bytes)";
        return false;
    }
    return true;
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

void SortPlacedInFileOrder(InPlaceLayout& layout)
{
    std::sort(layout.placed.begin(), layout.placed.end(),
              [](const PlacedData& a, const PlacedData& b) { return a.offset < b.offset; });
}

}  // namespace

uint64_t UncoveredBytes(std::vector<ByteRange> ranges, uint64_t firstData, uint64_t length)
{
    if (length <= firstData)
        return 0;
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    uint64_t covered = 0;
    uint64_t cursor = firstData;
    for (const ByteRange& range : ranges) {
        const uint64_t start = std::max(range.offset, cursor);
        const uint64_t end = std::min(range.offset + range.size, length);
        if (end > start) {
            covered += end - start;
            cursor = end;
        }
    }
    return length - firstData - covered;
}

uint64_t UnusedArchiveBytes(const unsigned char* view, uint64_t length, const ArchiveIndex& index)
{
    const ArchiveShape shape = DescribeArchiveShape(view, length, index);
    // Between the index and the first data, what is not the block is unused too.
    const uint64_t gap = shape.firstData - shape.indexEnd;
    const uint64_t beforeData = gap > kMaxKeptBlock ? gap : gap - BlockAfterIndex(view, shape, ArchiveFormat::Bigf).size();
    std::vector<ByteRange> ranges;
    ranges.reserve(static_cast<size_t>(index.count));
    for (int32_t i = 0; i < index.count; ++i) {
        const ArchiveEntry& entry = index.entries[i];
        if (entry.size > 0 && uint64_t(entry.offset) + entry.size <= length)
            ranges.push_back({entry.offset, entry.size});
    }
    return beforeData + UncoveredBytes(std::move(ranges), shape.firstData, length);
}

bool PlanInPlace(const unsigned char* view, uint64_t length, ArchiveFormat format,
                 const EditLayout& edit, InPlaceLayout& layout, std::string& problem)
{
    layout = InPlaceLayout();
    problem.clear();
    const ArchiveShape& shape = edit.shape;
    const std::string block = BlockAfterIndex(view, shape, format);
    const size_t count = edit.entries.size();

    const uint64_t dataStart = IndexEnd(edit.entries) + block.size();

    // What stays where it is; the rest is placed in the gaps it leaves, else at the end.
    layout.offsets.assign(count, 0);
    std::vector<size_t> toPlace;
    bool keptInFileOrder = true;
    uint64_t lastKept = 0;
    const auto stays = [&](const EditedEntry& entry) {
        return entry.fromArchive && entry.sourceOffset >= dataStart;
    };
    for (size_t i = 0; i < count; ++i) {
        const EditedEntry& entry = edit.entries[i];
        if (stays(entry)) {
            layout.offsets[i] = entry.sourceOffset;
            if (entry.size > 0) {
                keptInFileOrder = keptInFileOrder && entry.sourceOffset >= lastKept;
                lastKept = entry.sourceOffset;
            }
        } else if (entry.size == 0) {
            layout.offsets[i] = static_cast<uint32_t>(dataStart);
        } else {
            toPlace.push_back(i);
        }
    }
    CGapFinder finder(dataStart);
    FindGapsAmong(finder, count, keptInFileOrder, [&](size_t i, ByteRange& range) {
        const EditedEntry& entry = edit.entries[i];
        range = {entry.sourceOffset, entry.size};
        return stays(entry) && entry.size > 0;
    });
    std::vector<Gap>& gaps = finder.Gaps();
    uint64_t tail = finder.Tail();
    for (const size_t i : toPlace) {
        uint64_t offset = 0;
        if (!PlaceData(gaps, tail, edit.entries[i].size, offset, problem))
            return false;
        layout.offsets[i] = static_cast<uint32_t>(offset);
        layout.placed.push_back({i, offset});
        if (edit.entries[i].fromArchive)
            ++layout.moved;
    }
    SortPlacedInFileOrder(layout);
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

bool PlanReplacementsInPlace(const unsigned char* view, uint64_t length, const ArchiveIndex& index,
                             ArchiveFormat format, const ArchiveEdit& edit,
                             const std::vector<Replacement>& replacements, InPlaceLayout& layout,
                             std::string& problem)
{
    layout = InPlaceLayout();
    problem.clear();
    const size_t count = static_cast<size_t>(index.count);
    const ArchiveShape shape = DescribeArchiveShape(view, length, index);
    const std::string block = BlockAfterIndex(view, shape, format);
    const uint64_t dataStart = shape.indexEnd + block.size();

    // The entries that keep their data must keep it where it is, inside the file.
    std::vector<bool> replaced(count, false);
    for (const Replacement& replacement : replacements)
        replaced[replacement.entry] = true;
    bool keptInFileOrder = true;
    uint64_t lastKept = 0;
    uint64_t firstData = UINT64_MAX;
    uint64_t lowestData = UINT64_MAX;
    for (size_t i = 0; i < count; ++i) {
        if (replaced[i])
            continue;
        const ArchiveEntry& entry = index.entries[i];
        if (entry.offset < dataStart || uint64_t(entry.offset) + entry.size > length)
            return false;
        firstData = std::min<uint64_t>(firstData, entry.offset);
        if (entry.size > 0) {
            keptInFileOrder = keptInFileOrder && entry.offset >= lastKept;
            lastKept = entry.offset;
            lowestData = std::min<uint64_t>(lowestData, entry.offset);
        }
    }
    CGapFinder finder(dataStart);
    FindGapsAmong(finder, count, keptInFileOrder, [&](size_t i, ByteRange& range) {
        const ArchiveEntry& entry = index.entries[i];
        range = {entry.offset, entry.size};
        return !replaced[i] && entry.size > 0;
    });
    std::vector<Gap>& gaps = finder.Gaps();
    uint64_t tail = finder.Tail();
    std::vector<uint32_t> offsets(replacements.size());
    for (size_t r = 0; r < replacements.size(); ++r) {
        const uint64_t size = edit.additions[replacements[r].addition].size;
        uint64_t offset = dataStart;
        if (size > 0) {
            if (!PlaceData(gaps, tail, size, offset, problem))
                return false;
            layout.placed.push_back({replacements[r].entry, offset});
            lowestData = std::min(lowestData, offset);
        }
        offsets[r] = static_cast<uint32_t>(offset);
        firstData = std::min(firstData, offset);
    }
    SortPlacedInFileOrder(layout);
    layout.length = std::max(length, tail);
    if (!FitsTheFormat(layout, count, problem))
        return false;

    // The header, and of the index only the records of the replaced entries: every other
    // record and name is the same as before.
    firstData = std::max(firstData, shape.indexEnd);
    lowestData = std::min(lowestData, layout.length);
    const uint64_t regionEnd = std::max(dataStart, std::min(lowestData, shape.firstData));
    CChangedBytes changed(view, length, layout);
    unsigned char header[kHeaderSize];
    FillHeader(header, format, static_cast<uint32_t>(count),
               {static_cast<uint32_t>(layout.length), static_cast<uint32_t>(firstData)});
    changed(0, header, sizeof header);
    for (size_t r = 0; r < replacements.size(); ++r) {
        const ArchiveEntry& entry = index.entries[replacements[r].entry];
        unsigned char numbers[kRecordNameOffset];
        PutBigEndian32(numbers + kRecordDataOffsetOffset, offsets[r]);
        PutBigEndian32(numbers + kRecordDataSizeOffset,
                       static_cast<uint32_t>(edit.additions[replacements[r].addition].size));
        const auto* name = reinterpret_cast<const unsigned char*>(entry.name);
        changed(static_cast<uint64_t>(name - view) - kRecordNameOffset, numbers, sizeof numbers);
    }
    FinishLayout(changed, dataStart, regionEnd, gaps, tail, layout);
    return true;
}
