#pragma once

#include "engine/OperationCallback.h"

#include <string>

// What an interrupted write leaves beside an archive, and how it is put right before the
// archive is read: an edit in place leaves its journal (rolled back: the archive returns to
// what it was before that edit), a rewrite its temporary copy (removed).

enum class Recovery
{
    Clean,       // nothing was interrupted, or it has been put right
    // An interrupted edit's journal is left that cannot be removed, though the archive holds
    // its old bytes: it may be read as it is, not written (a note says so).
    ReadOnly,
    Refused,     // an interrupted edit must be rolled back and cannot be: reported as an error
};

// Rolls back an edit in place that was interrupted (waiting first for one that is still
// running in another process, under the archive's lock), and removes the temporary copies of
// interrupted rewrites. Each thing put right is a Note; a journal that cannot be rolled back
// is an Error that says how to recover, and the archive is then not to be read.
Recovery RecoverInterruptedWrites(const std::string& path, IOperationCallback& callback);

// The temporary copies of a rewrite are "ARCHIVE.tmpN", N below this.
constexpr int kTemporaryArchiveNames = 100;
std::string TemporaryArchiveName(const std::string& target, int attempt);

// Removes the temporary copies that writes killed outright left beside `target` (not those a
// living writer holds), each with a Note.
void RemoveAbandonedTemporaries(const std::string& target, IOperationCallback& callback);
