// What the engine tests share: a fresh scratch folder per test (removed when it ends), and a
// callback that records every report in order and can be told to ask for a stop.
#pragma once

#include "ArchiveBuilder.h"

#include "engine/OpenedArchive.h"
#include "engine/OperationCallback.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A path below the test's folder; `relative` is written with '/'.
    std::string Path(const std::string& relative = std::string()) const;
    void WriteFile(const std::string& relative, const std::string& bytes) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    void MakeFolder(const std::string& relative) const;
    void RemoveFolder(const std::string& relative) const;
    // Writes the archive's image and gives its path.
    std::string WriteArchive(const ArchiveBuilder& archive,
                             const std::string& relative = "test.big") const;

    // Every file below a folder: path relative to it, '/'-separated, and its bytes.
    std::map<std::string, std::string> FilesBelow(const std::string& relative) const;
    // Names directly in a folder, sorted.
    std::vector<std::string> NamesIn(const std::string& relative = std::string()) const;

private:
    std::string m_root;
};

// Opens the archive at `path`; a failure fails the test and leaves `archive` closed.
void OpenArchive(const std::string& path, COpenedArchive& archive);

// The names and bytes of every entry, in index order, from an open archive.
struct StoredEntry
{
    std::string name;
    std::string data;
    bool operator==(const StoredEntry& other) const
    {
        return name == other.name && data == other.data;
    }
};
std::vector<StoredEntry> StoredEntries(const COpenedArchive& archive);
void PrintTo(const StoredEntry& entry, std::ostream* out);

// One call to the callback, as it came.
struct Report
{
    enum Kind { StageBegin, Progress, StageEnd, Entry, Message, Question };
    explicit Report(Kind what) : kind(what) {}

    Kind kind;
    OperationStage stage = OperationStage::Extracting;  // StageBegin, StageEnd
    uint64_t bytes = 0, entries = 0;                    // StageBegin: totals; Progress: done
    int32_t index = -1;                                 // Entry
    std::string name;                                   // Entry
    EntryResult result = EntryResult::Done;             // Entry
    std::string text;                                   // Entry: the reason; Message
    bool outputExists = false;                          // Entry
    MessageKind message = MessageKind::Note;            // Message
    bool stop = false;                                  // Question: the answer given
};

class RecordingCallback : public IOperationCallback
{
public:
    // From the `question`th call to ShouldStop on (counted from 1), every answer is yes; 0
    // never stops.
    explicit RecordingCallback(int stopAtQuestion = 0) : m_stopAt(stopAtQuestion) {}

    void OnStageBegin(OperationStage stage, uint64_t totalBytes, uint64_t totalEntries) override;
    void OnProgress(uint64_t doneBytes, uint64_t doneEntries) override;
    void OnStageEnd(OperationStage stage) override;
    void OnEntry(const EntryOutcome& outcome) override;
    void OnMessage(MessageKind kind, const std::string& text) override;
    bool ShouldStop() override;

    std::vector<Report> reports;
    int questions = 0;
    // Whether a stop was said, and what stage was running then (false when none was).
    bool stopped = false;
    bool stoppedInStage = false;
    OperationStage stopStage = OperationStage::Extracting;

    std::vector<Report> Of(Report::Kind kind) const;
    std::vector<std::string> Messages(MessageKind kind) const;
    // The stages begun, in order.
    std::vector<OperationStage> Stages() const;

private:
    int m_stopAt;
    bool m_bInStage = false;
    OperationStage m_current = OperationStage::Extracting;
};

// The reports of one stage, from its OnStageBegin to its OnStageEnd.
struct StageReports
{
    OperationStage stage;
    uint64_t totalBytes, totalEntries;
    std::vector<Report> progress;  // its OnProgress calls, in order
    std::vector<Report> inside;    // everything else between begin and end
};

// Checks the rules every operation keeps for each stage: begun before any progress, ended
// after it, never nested or left open; progress figures that never go down or past the totals;
// and, unless `stopped`, last figures equal to the totals. Gives the stages in order.
std::vector<StageReports> CheckStages(const std::vector<Report>& reports, bool stopped);

const char* StageName(OperationStage stage);
void PrintTo(OperationStage stage, std::ostream* out);
void PrintTo(OperationStatus status, std::ostream* out);
void PrintTo(EntryResult result, std::ostream* out);

// `size` bytes of a fixed pseudo-random sequence: contents that show a misplaced byte.
std::string GeneratedBytes(size_t size, unsigned seed);
// Text that RefPack makes much smaller.
std::string RepetitiveText(int lines);
// The RefPack stream of `text`, as an entry's data.
std::string Packed(const std::string& text);
