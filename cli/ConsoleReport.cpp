#include "cli/ConsoleReport.h"

#include "cli/Messages.h"
#include "cli/Terminal.h"

#include <utility>

CConsoleReport::CConsoleReport(std::string prefix, std::string archive)
    : m_strPrefix(std::move(prefix)), m_strArchive(std::move(archive))
{
}

void CConsoleReport::OnStageBegin(OperationStage, uint64_t totalBytes, uint64_t totalEntries)
{
    m_pBar.reset(new CProgressBar(totalBytes, totalEntries, StderrIsTerminal()));
}

void CConsoleReport::OnProgress(uint64_t doneBytes, uint64_t doneEntries)
{
    if (m_pBar)
        m_pBar->Update(doneBytes, doneEntries);
}

void CConsoleReport::OnStageEnd(OperationStage)
{
    m_pBar.reset();
}

void CConsoleReport::OnEntry(const EntryOutcome& outcome)
{
    if (outcome.result == EntryResult::Done)
        return;
    ClearBar();
    const std::string archive = outcome.archive ? std::string(outcome.archive) : m_strArchive;
    cli::PrintEntryError(archive, outcome.index, outcome.name,
                         outcome.outputExists ? outcome.reason + " (--overwrite replaces it)"
                                              : outcome.reason);
}

void CConsoleReport::OnMessage(MessageKind, const std::string& text)
{
    ClearBar();
    cli::PrintError(m_strPrefix + text);
}

void CConsoleReport::ClearBar()
{
    if (m_pBar)
        m_pBar->Clear();
}
