#include "cli/ConsoleReport.h"

#include "cli/Messages.h"
#include "cli/Terminal.h"

#include <cstdio>
#include <utility>

CConsoleReport::CConsoleReport(std::string prefix, std::string archive)
    : m_strPrefix(std::move(prefix)), m_strArchive(std::move(archive))
{
}

void CConsoleReport::OnStageBegin(OperationStage, uint64_t totalBytes, uint64_t totalEntries)
{
    m_pBar.reset(new CProgressBar(totalBytes, totalEntries, !m_bQuiet && StderrIsTerminal()));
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
    if (outcome.result == EntryResult::Done) {
        if (m_bNameDone) {
            ClearBar();
            std::printf("%s\n", !outcome.outputPath.empty() ? outcome.outputPath.c_str()
                        : outcome.name != nullptr ? outcome.name
                                                  : "");
            std::fflush(stdout);
        }
        return;
    }
    ClearBar();
    const std::string archive = outcome.archive ? std::string(outcome.archive) : m_strArchive;
    cli::PrintEntryError(archive, outcome.index, outcome.name,
                         outcome.outputExists ? outcome.reason + " (--overwrite replaces it)"
                                              : outcome.reason);
}

void CConsoleReport::OnMessage(MessageKind kind, const std::string& text)
{
    if (kind == MessageKind::Note && m_bQuiet)
        return;
    ClearBar();
    cli::PrintError(m_strPrefix + text);
}

void CConsoleReport::ClearBar()
{
    if (m_pBar)
        m_pBar->Clear();
}
