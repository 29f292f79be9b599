#pragma once

#include "archive/EditJournalFormat.h"
#include "archive/InPlacePlan.h"

#include <cstdint>
#include <string>
#include <vector>

// The journal file of an edit in place (its layout in archive/EditJournalFormat.h), beside the
// archive as "ARCHIVE.journal". It exists from before the archive's first changed byte until
// the edit has put all of its bytes on the disk; whoever finds it later rolls the edit back.

std::string JournalPathOf(const std::string& archive);

// Whether anything lies where the journal of `archive` goes (Unknown: the folder cannot be
// asked).
enum class JournalPlace { Free, Taken, Unknown };
JournalPlace JournalPlaceOf(const std::string& archive);

// Whether an edit's journal lies beside `archive`: a file of that name that starts as a journal
// does, or with zeros, or is shorter than a journal's magic (torn before its first bytes), as
// RollBackEdit would take it. A file there that starts otherwise is no edit's.
bool JournalOfOursBeside(const std::string& archive);

// Writes the journal for an edit of the archive in `view` (`oldLength` bytes long, to be
// `newLength` after the edit) that overwrites `ranges` (inside the old length, sorted, apart),
// puts it on the disk, and its name in the folder. False with the reason otherwise (the
// journal removed again).
bool WriteEditJournal(const std::string& journal, const unsigned char* view, uint64_t oldLength,
                      uint64_t newLength, const std::vector<ByteRange>& ranges, std::string& error);

enum class RollBack
{
    Done,      // the archive holds its old bytes again, on the disk, and the journal is gone
    Untouched, // the archive held its old bytes already (the edit never changed it); the journal is gone
    Discarded, // the journal was torn: its edit never changed the archive; the journal is gone
    // The archive holds its old bytes, but the journal cannot be removed (`error` says why):
    // the archive may be read as it is, and must not be written while the journal lies there.
    UntouchedKept,
    NotOurs,   // a file of that name that is not a journal: left alone
    Failed,    // `error` says why; the journal stays for the next try
};

// Puts the journal's bytes back into `archive`, cuts the archive to its old length, flushes
// it, then removes the journal and flushes the folder; an archive that holds the old bytes
// already (its length the old one, every overwritten range as it was) is not written at all,
// so an archive that cannot be written loses its journal all the same. The caller holds the
// archive's lock.
RollBack RollBackEdit(const std::string& archive, std::string& error);
