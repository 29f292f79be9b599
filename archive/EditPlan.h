#pragma once

#include "archive/ArchiveShape.h"
#include "archive/ArchiveWriter.h"
#include "archive/IndexReader.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The changes asked of an open archive. Entries are named by their index in the archive;
// additions by their place in `additions`, which the caller uses to find their bytes.
struct ArchiveEdit
{
    struct Addition
    {
        std::string name;  // replaces the entries of the same name (see SameEntryName)
        uint64_t size = 0;
    };
    struct Rename
    {
        int32_t entry = 0;
        std::string name;
    };
    std::vector<Addition> additions;
    std::vector<int32_t> deletions;
    std::vector<Rename> renames;
    // Names compare as a game looks them up (NameFold.h: letter case left out too), so that an
    // addition replaces the entry the game would load under its name.
    bool gameNames = false;
    // Write the archive anew (and leave no unused space) even where an edit in place would do.
    bool rewrite = false;
};

// One entry of the edited archive, in its new index order (which is also its data order).
struct EditedEntry
{
    // The old name in the archive's view, or a new one held by EditLayout::names.
    std::string_view name;
    uint64_t size = 0;
    uint32_t source = 0;        // old entry index, or index into ArchiveEdit::additions
    uint32_t sourceOffset = 0;  // where the data lies in the old archive (fromArchive only)
    bool fromArchive = true;    // data copied from the old archive, else from an addition
};

struct EditLayout
{
    std::vector<EditedEntry> entries;
    std::deque<std::string> names;  // the new names that `entries` point into
    std::string block;       // what goes between index and data when the archive is written anew
    ArchivePlan plan;        // PlanRewrite: header, index and block; offsets of `entries`; length
    ArchiveShape shape;      // of the archive the edit was planned from
    bool keptBlock = true;   // the old block between index and data was kept
    bool sorted = true;      // the archive was sorted by name, and new names went in order
    int64_t added = 0, replaced = 0, deleted = 0, renamed = 0;
};

enum class EditVerdict
{
    Planned,
    TooLarge,         // the edited archive would reach 4 GiB
    DataOutsideFile,  // an entry to keep has data outside the old file: nothing to copy
    NameTwice,        // two additions, or an addition and a new name, share one name
    NameTaken,        // a new name is the name of another entry
    BadRequest,       // an entry index out of range, or one entry deleted and renamed
};

// Two entry names are one entry when their bytes are equal with '\' and '/' taken as one.
bool SameEntryName(const std::string& a, const std::string& b);

// Largest block between index and data that an edit keeps; a longer one is a gap, not a block.
constexpr uint64_t kMaxKeptBlock = 4096;

// The block an edit keeps between the index and the data, in place or written anew: what the
// archive has there, at most 16 bytes and no more than four 0 bytes after its last other byte
// (other tools write 5 to 9 bytes there, "L225" or "L253" and a few more, ending in four 0
// bytes at most). What lies further up to the first data is unused space (an earlier edit's
// leftovers, say), which compaction removes. The format's own block when the gap is longer
// than kMaxKeptBlock.
std::string KeptIndexDataBlock(const unsigned char* view, const ArchiveShape& shape, ArchiveFormat format);

// Plans `edit` of the archive in `view` (`length` bytes, `index` read from it, of `format`):
// the entries that stay keep their order and their bytes, replaced ones keep their place and
// stored name, and new ones go in name order when the archive is sorted by name (as create
// sorts), otherwise at the end in the order given. Pure: reads only the view's header, names
// and block; the layout's names point into the view, which must outlive it. On anything but
// Planned, `problem` says what and `layout` is not to be used. Where the data goes is
// PlanRewrite's (or PlanInPlace's) to say.
EditVerdict PlanEdit(const unsigned char* view, uint64_t length, const ArchiveIndex& index,
                     ArchiveFormat format, const ArchiveEdit& edit, EditLayout& layout,
                     std::string& problem);

// An entry that an edit gives new data, and nothing else.
struct Replacement
{
    uint32_t entry = 0;     // in the archive's index
    uint32_t addition = 0;  // in ArchiveEdit::additions
};

// An edit that leaves every record of the index where it is: it gives entries new data and
// puts new entries after the last record (an archive not sorted by name takes them there in
// the order given, a sorted one when they all sort after its last name).
struct RecordKeepingEdit
{
    ArchiveShape shape;                     // of the archive as read (its name order only with appended)
    std::vector<Replacement> replacements;  // in index order
    std::vector<uint32_t> appended;         // additions, in the order their records follow
};

// Tells whether `edit` of the archive in `view` is one that keeps every record where it is:
// every addition names an entry that no other entry shares the name of, or a name no entry
// has, and nothing is deleted or renamed. Such an edit can be laid out from the index as read
// (PlanRecordKeepingInPlace) without planning every entry. False when the edit does anything
// else, or asks something PlanEdit refuses: PlanEdit plans it, or says why not.
bool FindRecordKeepingEdit(const unsigned char* view, uint64_t length, const ArchiveIndex& index,
                           const ArchiveEdit& edit, RecordKeepingEdit& keeping);

// The replacement that gives entry `entry` of the archive new data, or null.
const Replacement* ReplacementOf(const RecordKeepingEdit& keeping, size_t entry);

// Lays the planned archive out to be written anew: its data back to back in index order after
// the header, the index and the archive's own block (or the format's default block when the
// archive's is longer than kMaxKeptBlock), with the header words recomputed as create writes
// them. False (TooLarge) when it would reach 4 GiB, with `problem` saying so.
bool PlanRewrite(EditLayout& layout, ArchiveFormat format, std::string& problem);
