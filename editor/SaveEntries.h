#pragma once

#include "editor/EntryTable.h"
#include "engine/OperationCallback.h"

#include <string>
#include <vector>

struct SaveRequest
{
    std::string source;  // the archive on disk whose bytes the kept entries are; empty: none
    std::string target;  // the archive to write: the source itself, or another file
    ArchiveFormat format = ArchiveFormat::Bigf;
};

// The archive a save wrote from a table, as reading it again would give it (ReadEditorEntries,
// then the packed marks of FindPackedEntries), made from what the save itself laid out; for
// CEntryTable::TakeSaved.
struct SavedArchive
{
    std::vector<SavedPlace> entries;  // in its index order
    // For each slot of the table, the index of its entry in the saved archive where it was
    // saved as it was (no change), else CEntryView::kGone: the list's order follows these
    // (CEntryView::Carry).
    std::vector<uint32_t> carried;
    ArchiveFormat format = ArchiveFormat::Bigf;
    bool sorted = true;                // names ascending by their bytes, as the read tells it
    // Every entry's `compressed` and `size` are as FindPackedEntries finds them: false when the
    // table's own marks were not all found, or a file added plain could not be looked at.
    bool packingKnown = true;
};

// Writes the live entries of `table` as the archive `request.target`. Over the archive they
// were read from, in its own signature, the changes go as an edit of it (ApplyArchiveEdit: in
// place where it can, under its journal); otherwise, and where the table holds what an edit
// cannot say (a name the archive holds twice), the archive is written anew through the engine's
// atomic writer. Either way, on any failure or stop the target is as it was. Names stay in the archive's
// order (new ones at the end), or sorted by their bytes when the archive was sorted, as the
// command line's edits keep them. Entries to be stored compressed are packed as the command
// line packs them (where the stream comes out smaller); an entry whose packing changes is
// unpacked into a scratch file first. Reports through `callback`. With `saved`, fills it on
// success with the archive written.
OperationStatus SaveEntries(const CEntryTable& table, const SaveRequest& request,
                            IOperationCallback& callback, SavedArchive* saved = nullptr);
