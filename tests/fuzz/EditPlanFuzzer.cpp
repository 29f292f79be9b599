// libFuzzer entry point for the edit planner over hostile archives: whatever the index says,
// a planned edit must describe an archive that reads back with the same format, exactly the
// planned entries, names and offsets, and the bytes each one was to get.
//
// The input is the archive; its last bytes (if any) also pick the edit: which entries go,
// which one is renamed, and how many additions there are, named after existing entries (to
// replace them) or new.

#include "archive/ArchiveShape.h"
#include "archive/EditPlan.h"
#include "archive/InPlacePlan.h"
#include "archive/IndexReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Larger inputs only slow the search down, and keep the rebuilt archive small.
constexpr size_t kMaxInput = 1 << 16;
constexpr uint64_t kMaxRebuilt = 4u << 20;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

uint8_t Byte(const uint8_t* data, size_t size, size_t fromEnd)
{
    return fromEnd < size ? data[size - 1 - fromEnd] : 0;
}

ArchiveEdit PickEdit(const uint8_t* data, size_t size, const ArchiveIndex& index)
{
    ArchiveEdit edit;
    const uint8_t stride = Byte(data, size, 0);
    const uint8_t rename = Byte(data, size, 1);
    const uint8_t additions = Byte(data, size, 2) & 7;
    const int32_t count = index.count;
    if (count > 0 && (stride & 0x80) == 0) {
        const int32_t step = (stride & 0x7F) + 1;
        for (int32_t i = stride % count; i < count; i += step)
            edit.deletions.push_back(i);
    }
    if (count > 0 && (rename & 1)) {
        const int32_t entry = rename % count;
        edit.renames.push_back({entry, std::string(index.entries[entry].name) + "~"});
    }
    for (uint8_t a = 0; a < additions; ++a) {
        const uint8_t pick = Byte(data, size, 3u + a);
        std::string name;
        if (count > 0 && (pick & 1))
            name = index.entries[pick % count].name;
        else
            name = "new\\" + std::to_string(pick >> 1);
        if (pick & 2)
            for (char& c : name)
                if (c == '\\')
                    c = '/';
        edit.additions.push_back({name, static_cast<uint64_t>(pick % 37)});
    }
    return edit;
}

// The bytes an addition gets in the rebuilt archive.
char AdditionByte(uint64_t addition)
{
    return static_cast<char>(0xA0 + addition);
}

}  // namespace

// Reads the written image's index back: the format kept, and each entry's name as planned.
ArchiveIndex ReadBack(const std::string& image, ArchiveFormat format, const EditLayout& layout)
{
    const auto* view = reinterpret_cast<const unsigned char*>(image.data());
    ArchiveIndex back;
    ArchiveFormat backFormat = ArchiveFormat::Bigf;
    Check(ReadArchiveIndex(view, image.size(), back, nullptr, AcceptedSignatures::BigfAndBig4,
                           &backFormat) == IndexOutcome::Read);
    Check(backFormat == format);
    Check(static_cast<size_t>(back.count) == layout.entries.size());
    for (int32_t i = 0; i < back.count; ++i)
        Check(layout.entries[static_cast<size_t>(i)].name == back.entries[i].name);
    return back;
}

// The same edit made in place over a copy of the input, one write after another in the order
// the layout gives (a moved entry copied from the copy as it stands by then, as the writer
// copies it from the file): the copy read back holds every entry with the bytes it had in the
// input, and the header words are as other tools write them.
void CheckInPlace(const uint8_t* data, size_t size, ArchiveFormat format, const EditLayout& layout)
{
    InPlaceLayout inPlace;
    std::string problem;
    if (!PlanInPlace(data, size, format, layout, inPlace, problem)) {
        Check(!problem.empty());
        return;
    }
    Check(inPlace.length >= size);
    if (inPlace.length > kMaxRebuilt)
        return;
    std::string image(reinterpret_cast<const char*>(data), size);
    image.resize(static_cast<size_t>(inPlace.length), '\0');
    for (const PlacedData& placed : inPlace.placed) {
        const EditedEntry& entry = layout.entries[placed.entry];
        Check(placed.offset == inPlace.offsets[placed.entry]);
        Check(placed.offset + entry.size <= inPlace.length);
        Check(placed.moved == entry.fromArchive);
        if (entry.fromArchive)
            image.replace(static_cast<size_t>(placed.offset), static_cast<size_t>(entry.size),
                          image.substr(entry.sourceOffset, static_cast<size_t>(entry.size)));
        else
            image.replace(static_cast<size_t>(placed.offset), static_cast<size_t>(entry.size),
                          static_cast<size_t>(entry.size), AdditionByte(entry.source));
    }
    size_t written = 0;
    for (const ByteRange& range : inPlace.regionWrites) {
        Check(range.offset + range.size <= inPlace.length);
        Check(written + range.size <= inPlace.regionBytes.size());
        image.replace(static_cast<size_t>(range.offset), static_cast<size_t>(range.size),
                      reinterpret_cast<const char*>(inPlace.regionBytes.data()) + written,
                      static_cast<size_t>(range.size));
        written += static_cast<size_t>(range.size);
    }
    Check(written == inPlace.regionBytes.size());

    const ArchiveIndex back = ReadBack(image, format, layout);
    const auto* view = reinterpret_cast<const unsigned char*>(image.data());
    const HeaderWords words =
        ReadHeaderWords(view, image.size(), DescribeArchiveShape(view, image.size(), back));
    Check(words.fileSizeMatches && words.firstDataMatches);
    for (int32_t i = 0; i < back.count; ++i) {
        const EditedEntry& planned = layout.entries[static_cast<size_t>(i)];
        const ArchiveEntry& entry = back.entries[i];
        Check(entry.size == planned.size);
        Check(uint64_t(entry.offset) + entry.size <= image.size());
        const char* bytes = image.data() + entry.offset;
        if (planned.fromArchive)
            Check(std::memcmp(bytes, data + planned.sourceOffset, static_cast<size_t>(planned.size)) == 0);
        else
            Check(std::string(bytes, static_cast<size_t>(planned.size)) ==
                  std::string(static_cast<size_t>(planned.size), AdditionByte(planned.source)));
    }
}

// An edit that keeps every record where it is, laid out from the index as read, comes out as
// the general plan lays it out, or is left to it.
void CheckReplacementsInPlace(const uint8_t* data, size_t size, ArchiveFormat format,
                              const ArchiveIndex& index, const ArchiveEdit& edit,
                              const EditLayout& layout)
{
    RecordKeepingEdit keeping;
    if (!FindRecordKeepingEdit(data, size, index, edit, keeping))
        return;
    Check(layout.replaced == static_cast<int64_t>(keeping.replacements.size()) &&
          layout.added == static_cast<int64_t>(keeping.appended.size()));
    for (size_t i = 0; i < layout.entries.size(); ++i)
        Check(i < static_cast<size_t>(index.count)
                  ? layout.entries[i].name.data() == index.entries[i].name
                  : layout.entries[i].name == edit.additions[keeping.appended[i - index.count]].name);
    InPlaceLayout fast;
    std::string problem;
    if (!PlanRecordKeepingInPlace(data, size, index, format, edit, keeping, fast, problem))
        return;
    InPlaceLayout general;
    Check(PlanInPlace(data, size, format, layout, general, problem));
    Check(fast.length == general.length && fast.unusedBytes == general.unusedBytes);
    Check(fast.moved == general.moved);
    Check(fast.placed.size() == general.placed.size());
    for (size_t i = 0; i < fast.placed.size(); ++i)
        Check(fast.placed[i].entry == general.placed[i].entry &&
              fast.placed[i].offset == general.placed[i].offset);
    Check(fast.regionWrites.size() == general.regionWrites.size());
    for (size_t i = 0; i < fast.regionWrites.size(); ++i)
        Check(fast.regionWrites[i].offset == general.regionWrites[i].offset &&
              fast.regionWrites[i].size == general.regionWrites[i].size);
    Check(fast.regionBytes == general.regionBytes);
}

// The unused count, which merges the runs of rising data offsets, against a byte-by-byte count
// of what no entry's data covers after the first data; between the index and the first data it
// may add what is not the block the index keeps.
void CheckUnusedBytes(const uint8_t* data, size_t size, const ArchiveIndex& index)
{
    const ArchiveShape shape = DescribeArchiveShape(data, size, index, NameOrder::Unchecked);
    std::vector<bool> covered(size, false);
    for (int32_t i = 0; i < index.count; ++i) {
        const ArchiveEntry& entry = index.entries[i];
        if (uint64_t(entry.offset) + entry.size <= size)
            for (uint64_t at = entry.offset; at < uint64_t(entry.offset) + entry.size; ++at)
                covered[static_cast<size_t>(at)] = true;
    }
    uint64_t uncovered = 0;
    for (uint64_t at = shape.firstData; at < size; ++at)
        uncovered += covered[static_cast<size_t>(at)] ? 0 : 1;
    const uint64_t unused = UnusedArchiveBytes(data, size, index);
    Check(unused >= uncovered && unused - uncovered <= shape.firstData - shape.indexEnd);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    ArchiveIndex index;
    ArchiveFormat format = ArchiveFormat::Bigf;
    if (ReadArchiveIndex(data, size, index, nullptr, AcceptedSignatures::BigfAndBig4, &format) !=
        IndexOutcome::Read)
        return 0;

    CheckUnusedBytes(data, size, index);
    const ArchiveEdit edit = PickEdit(data, size, index);
    EditLayout layout;
    std::string problem;
    const EditVerdict verdict = PlanEdit(data, size, index, format, edit, layout, problem);
    if (verdict != EditVerdict::Planned) {
        Check(!problem.empty());
        return 0;
    }
    Check(problem.empty());
    CheckInPlace(data, size, format, layout);
    CheckReplacementsInPlace(data, size, format, index, edit, layout);
    if (!PlanRewrite(layout, format, problem)) {
        Check(!problem.empty());
        return 0;
    }
    Check(layout.plan.offsets.size() == layout.entries.size());
    if (layout.plan.totalSize > kMaxRebuilt)
        return 0;

    // Rebuild the archive as the command line writes it, and read it back.
    std::string image(layout.plan.headerAndIndex.begin(), layout.plan.headerAndIndex.end());
    for (size_t i = 0; i < layout.entries.size(); ++i) {
        const EditedEntry& entry = layout.entries[i];
        Check(layout.plan.offsets[i] == image.size());
        if (entry.fromArchive) {
            Check(entry.sourceOffset + entry.size <= size);
            image.append(reinterpret_cast<const char*>(data) + entry.sourceOffset,
                         static_cast<size_t>(entry.size));
        } else {
            Check(entry.source < edit.additions.size());
            Check(entry.size == edit.additions[entry.source].size);
            image.append(static_cast<size_t>(entry.size), AdditionByte(entry.source));
        }
    }
    Check(image.size() == layout.plan.totalSize);

    const ArchiveIndex back = ReadBack(image, format, layout);
    for (int32_t i = 0; i < back.count; ++i) {
        const EditedEntry& planned = layout.entries[static_cast<size_t>(i)];
        const ArchiveEntry& entry = back.entries[i];
        Check(entry.offset == layout.plan.offsets[static_cast<size_t>(i)]);
        Check(entry.size == planned.size);
    }
    // Every addition is in, once, and nothing that was deleted came back.
    std::vector<int> seen(edit.additions.size(), 0);
    for (const EditedEntry& entry : layout.entries)
        if (!entry.fromArchive)
            ++seen[static_cast<size_t>(entry.source)];
    for (const int times : seen)
        Check(times == 1);
    for (const EditedEntry& entry : layout.entries)
        for (const int32_t gone : edit.deletions)
            Check(!entry.fromArchive || entry.source != static_cast<uint64_t>(gone));
    return 0;
}
