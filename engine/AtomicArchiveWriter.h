#pragma once

#include "archive/ArchiveWriter.h"
#include "engine/DataPiece.h"
#include "engine/OpenedArchive.h"
#include "engine/OperationCallback.h"
#include "platform/ReadOnlyFileMapping.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes the archive of `plan` to a new file beside `target`, with each piece's data in turn
// (the Writing stage: the pieces' bytes and count), flushes it to the disk, and only then
// renames it over `target`. `source`, the archive being edited (or null), is closed before
// the rename, since Windows renames nothing over a mapped file. On any failure, on a stop
// asked for between pieces, or when a signal stops the program, `target` is unchanged and the
// new file is gone; a failure is reported as "WHAT FAILED; TARGET not written".
//
// An archive already at `target` is first put right (RecoverInterruptedWrites) and then held
// under its shared lock until it has been replaced, so no edit in place runs on it meanwhile. With `opened` (the archive being edited), the write fails unless the file is
// still as it was opened: "TARGET: changed by another program since it was opened".
OperationStatus WriteArchiveBeside(const std::string& target, const ArchivePlan& plan,
                                   const std::vector<DataPiece>& pieces,
                                   CReadOnlyFileMapping* source, IOperationCallback& callback,
                                   const COpenedArchive* opened = nullptr);
