#pragma once

#include "cli/ProgressBar.h"
#include "engine/OperationCallback.h"

#include <memory>
#include <string>

// How a command shows the engine's reports: a progress bar on stderr for each stage of work
// (when stderr is a terminal and the stage takes a while), each message on a line of its own
// after the bar is cleared from it, "tarnquil-cli: PREFIX TEXT", and each entry that was
// skipped or failed as "tarnquil-cli: ARCHIVE: entry N "NAME": REASON". Never asks to stop:
// Ctrl-C ends the program, and the temporary-file guard cleans up after it.
class CConsoleReport : public IOperationCallback
{
public:
    // `prefix` starts every message (the command's "NAME: ", or nothing); `archive` names the
    // archive in entry lines.
    CConsoleReport(std::string prefix, std::string archive);

    // -v: each entry done is named on stdout, by the file it went to (or its name).
    void NameEachEntryDone() { m_bNameDone = true; }
    // -q: no progress bar and no notes; errors still come.
    void BeQuiet() { m_bQuiet = true; }

    void OnStageBegin(OperationStage stage, uint64_t totalBytes, uint64_t totalEntries) override;
    void OnProgress(uint64_t doneBytes, uint64_t doneEntries) override;
    void OnStageEnd(OperationStage stage) override;
    void OnEntry(const EntryOutcome& outcome) override;
    void OnMessage(MessageKind kind, const std::string& text) override;

private:
    void ClearBar();

    std::string m_strPrefix;
    std::string m_strArchive;
    std::unique_ptr<CProgressBar> m_pBar;
    bool m_bNameDone = false;
    bool m_bQuiet = false;
};
