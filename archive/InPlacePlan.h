#pragma once

#include "archive/EditPlan.h"
#include "archive/IndexReader.h"

#include <cstdint>
#include <string>
#include <vector>

// Where an edit's bytes go when the archive is changed in place rather than written anew: the
// entries that stay keep their bytes where they are, new data goes into unused space or at the
// end, and the header and index are written over the old ones. Entries whose data lies where
// the grown index and its block now reach are moved out of the way like new data.

struct ByteRange
{
    uint64_t offset = 0;
    uint64_t size = 0;
};

// `ranges` sorted, without empty ones, joined where they touch or overlap, and cut off at
// `limit`.
std::vector<ByteRange> MergedRanges(std::vector<ByteRange> ranges, uint64_t limit = UINT64_MAX);

// One entry's data to write at its new place: an addition's bytes, or an old entry's bytes
// moved out of the index's way.
struct PlacedData
{
    size_t entry = 0;       // in EditLayout::entries
    uint64_t offset = 0;    // its new place
    bool moved = false;     // an old entry's bytes, copied from where the archive has them now
};

struct InPlaceLayout
{
    std::vector<uint32_t> offsets;    // each entry's data offset, in EditLayout::entries order
    // The data to write, in the order to write it: first the old entries that move, then the
    // new data, each group in file order. No moved entry lands on bytes that any moved entry is
    // copied from, so each is copied whole before anything is written over its old place;
    // new data may then take those places.
    std::vector<PlacedData> placed;
    size_t moved = 0;                 // old entries among `placed`, which come first
    // The ranges of the new header, index, block and zeros over what is left of the old index
    // that differ from the old file, which alone are written, and their new bytes one range
    // after another.
    std::vector<ByteRange> regionWrites;
    std::vector<unsigned char> regionBytes;
    uint64_t length = 0;       // the archive's length after the edit (never shorter than before)
    uint64_t unusedBytes = 0;  // bytes after the header, index and block that no data covers
};

// Lays out `edit` (planned by PlanEdit from the same archive) in place over the archive in
// `view` (`length` bytes, of `format`). False when the archive would
// reach 4 GiB, with `problem` saying so.
bool PlanInPlace(const unsigned char* view, uint64_t length, ArchiveFormat format,
                 const EditLayout& edit, InPlaceLayout& layout, std::string& problem);

// The same layout, for an edit that keeps every record where it is (FindRecordKeepingEdit
// over `index`, read from `view`), made from the index as read: only the header, the records
// of the replaced entries and of those the grown index moves, and the new records can
// change, so no planned entry is made for every record. `offsets` is left empty; `placed`
// names old entries by their index in the archive and appended ones after them, as their
// places in the edited archive are. False, with `problem` empty, when an entry to keep has
// data outside the file (PlanEdit refuses that), and with `problem` saying so when the
// archive would reach 4 GiB.
bool PlanRecordKeepingInPlace(const unsigned char* view, uint64_t length, const ArchiveIndex& index,
                              ArchiveFormat format, const ArchiveEdit& edit,
                              const RecordKeepingEdit& keeping, InPlaceLayout& layout,
                              std::string& problem);

// The unused bytes of a read archive: between the block after its index (as an edit in place
// keeps it) and its first data, and after that covered by no entry's data.
uint64_t UnusedArchiveBytes(const unsigned char* view, uint64_t length, const ArchiveIndex& index);
