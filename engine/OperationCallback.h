#pragma once

#include <cstdint>
#include <string>

// How the engine's operations report to whoever runs them: a front end implements this
// interface its own way (the command line prints and draws a bar on stderr; a window posts to
// its own thread and shows a dialog with Cancel). The engine never prints, exits or asks.
//
// Calls come on the thread that runs the operation, in this order for each stage of work:
// OnStageBegin with the stage's whole amount, OnProgress with figures that only grow (bytes
// and entries done so far, each at most the stage's total, both at the totals once the stage
// has done everything), then OnStageEnd. OnEntry and OnMessage may come between them, in the
// order things happen. An operation asks ShouldStop before each piece of work; once it says
// yes the operation stops there, leaves what its atomic rules promise and returns Cancelled.

// What a stage of work is doing.
enum class OperationStage
{
    Extracting,  // entries written out as files
    Packing,     // files encoded as RefPack streams before an archive is planned
    Writing,     // an archive written beside its target
    Verifying,   // compressed entries decoded whole
    Searching,   // entries read (decoded when compressed) and searched for lines
};

enum class EntryResult
{
    Done,
    Skipped,  // left alone on purpose (a refused name, an existing file, ...)
    Failed,   // tried, and the system refused
};

// How one entry of an archive went.
struct EntryOutcome
{
    int32_t index = -1;          // its place in the archive's index
    const char* name = nullptr;  // its name, as stored
    const char* archive = nullptr;  // the archive or folder it is in, when an operation reads several
    EntryResult result = EntryResult::Done;
    std::string reason;          // why it was skipped or failed ("skipped: ...", "cannot write ...")
    std::string outputPath;      // where it went, when the operation writes files
    bool outputExists = false;   // skipped since a file is at outputPath and none may be replaced
};

enum class MessageKind
{
    Error,  // something failed; the operation's result says so too
    Note,   // something was left out, and nothing failed
};

class IOperationCallback
{
public:
    virtual ~IOperationCallback() = default;

    virtual void OnStageBegin(OperationStage, uint64_t /*totalBytes*/, uint64_t /*totalEntries*/) {}
    virtual void OnProgress(uint64_t /*doneBytes*/, uint64_t /*doneEntries*/) {}
    virtual void OnStageEnd(OperationStage) {}
    virtual void OnEntry(const EntryOutcome&) {}
    virtual void OnMessage(MessageKind, const std::string& /*text*/) {}
    virtual bool ShouldStop() { return false; }
};

// How an operation ended.
enum class OperationStatus
{
    Done,       // everything asked for was done (some entries may still have been skipped)
    Failed,     // stopped by a failure, reported through OnMessage; nothing was changed
    Cancelled,  // stopped because ShouldStop said so; nothing was changed
};
