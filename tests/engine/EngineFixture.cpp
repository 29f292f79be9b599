#include "EngineFixture.h"
#include "TestScratchName.h"

#include "archive/RefPackEncoder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string Native(std::string path)
{
    std::replace(path.begin(), path.end(), '/', kSeparator);
    return path;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "<cannot open " + path + ">";
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void CollectFiles(const fs::path& folder, const std::string& prefix,
                  std::map<std::string, std::string>& files)
{
    for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (item.is_directory())
            CollectFiles(item.path(), prefix + name + "/", files);
        else
            files[prefix + name] = ReadAll(item.path().string());
    }
}

}  // namespace

void EngineTest::SetUp()
{
    m_root = Native(std::string(TARNQUIL_ENGINE_SCRATCH) + "/" + SanitizedTestName());
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
    fs::create_directories(m_root);
}

void EngineTest::TearDown()
{
    std::error_code error;
    fs::remove_all(m_root, error);
    EXPECT_FALSE(error) << "cannot remove " << m_root << ": " << error.message();
}

std::string EngineTest::Path(const std::string& relative) const
{
    return relative.empty() ? m_root : m_root + kSeparator + Native(relative);
}

void EngineTest::WriteFile(const std::string& relative, const std::string& bytes) const
{
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

std::string EngineTest::ReadFile(const std::string& relative) const
{
    return ReadAll(Path(relative));
}

bool EngineTest::Exists(const std::string& relative) const
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(Path(relative), ignored));
}

void EngineTest::MakeFolder(const std::string& relative) const
{
    fs::create_directories(Path(relative));
}

void EngineTest::RemoveFolder(const std::string& relative) const
{
    fs::remove_all(Path(relative));
}

std::string EngineTest::WriteArchive(const ArchiveBuilder& archive, const std::string& relative) const
{
    WriteFile(relative, archive.String());
    return Path(relative);
}

std::map<std::string, std::string> EngineTest::FilesBelow(const std::string& relative) const
{
    std::map<std::string, std::string> files;
    if (fs::is_directory(Path(relative)))
        CollectFiles(Path(relative), "", files);
    return files;
}

std::vector<std::string> EngineTest::NamesIn(const std::string& relative) const
{
    std::vector<std::string> names;
    for (const fs::directory_entry& item : fs::directory_iterator(Path(relative)))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void OpenArchive(const std::string& path, COpenedArchive& archive)
{
    std::string reason;
    if (!OpenArchiveForReading(path, archive, reason)) {
        ADD_FAILURE() << path << ": " << reason;
        archive.mapping.Close();
    }
}

std::vector<StoredEntry> StoredEntries(const COpenedArchive& archive)
{
    std::vector<StoredEntry> entries;
    for (int32_t i = 0; i < archive.index.count; ++i) {
        const ArchiveEntry& entry = archive.index.entries[i];
        const char* data = reinterpret_cast<const char*>(archive.mapping.Data());
        if (uint64_t(entry.offset) + entry.size > archive.mapping.Length())
            entries.push_back({entry.name, "<data outside the file>"});
        else
            entries.push_back({entry.name, std::string(data + entry.offset, entry.size)});
    }
    return entries;
}

void PrintTo(const StoredEntry& entry, std::ostream* out)
{
    *out << '"' << entry.name << "\" (" << entry.data.size() << " bytes)";
}

void RecordingCallback::OnStageBegin(OperationStage stage, uint64_t totalBytes, uint64_t totalEntries)
{
    Report report(Report::StageBegin);
    report.stage = stage;
    report.bytes = totalBytes;
    report.entries = totalEntries;
    reports.push_back(report);
    m_bInStage = true;
    m_current = stage;
}

void RecordingCallback::OnProgress(uint64_t doneBytes, uint64_t doneEntries)
{
    Report report(Report::Progress);
    report.bytes = doneBytes;
    report.entries = doneEntries;
    reports.push_back(report);
}

void RecordingCallback::OnStageEnd(OperationStage stage)
{
    Report report(Report::StageEnd);
    report.stage = stage;
    reports.push_back(report);
    m_bInStage = false;
}

void RecordingCallback::OnEntry(const EntryOutcome& outcome)
{
    Report report(Report::Entry);
    report.index = outcome.index;
    report.name = outcome.name ? outcome.name : "<null>";
    report.result = outcome.result;
    report.text = outcome.reason;
    report.outputExists = outcome.outputExists;
    reports.push_back(report);
}

void RecordingCallback::OnMessage(MessageKind kind, const std::string& text)
{
    Report report(Report::Message);
    report.message = kind;
    report.text = text;
    reports.push_back(report);
}

bool RecordingCallback::ShouldStop()
{
    ++questions;
    const bool stop = m_stopAt > 0 && questions >= m_stopAt;
    if (stop && !stopped) {
        stopped = true;
        stoppedInStage = m_bInStage;
        stopStage = m_current;
    }
    Report report(Report::Question);
    report.stop = stop;
    reports.push_back(report);
    return stop;
}

std::vector<Report> RecordingCallback::Of(Report::Kind kind) const
{
    std::vector<Report> found;
    for (const Report& report : reports)
        if (report.kind == kind)
            found.push_back(report);
    return found;
}

std::vector<std::string> RecordingCallback::Messages(MessageKind kind) const
{
    std::vector<std::string> texts;
    for (const Report& report : reports)
        if (report.kind == Report::Message && report.message == kind)
            texts.push_back(report.text);
    return texts;
}

std::vector<OperationStage> RecordingCallback::Stages() const
{
    std::vector<OperationStage> stages;
    for (const Report& report : reports)
        if (report.kind == Report::StageBegin)
            stages.push_back(report.stage);
    return stages;
}

std::vector<StageReports> CheckStages(const std::vector<Report>& reports, bool stopped)
{
    std::vector<StageReports> stages;
    bool open = false;
    for (size_t i = 0; i < reports.size(); ++i) {
        const Report& report = reports[i];
        if (report.kind == Report::StageBegin) {
            EXPECT_FALSE(open) << "report " << i << ": " << StageName(report.stage)
                               << " begun inside another stage";
            stages.push_back({report.stage, report.bytes, report.entries, {}, {}});
            open = true;
        } else if (report.kind == Report::StageEnd) {
            EXPECT_TRUE(open) << "report " << i << ": " << StageName(report.stage)
                              << " ended but not begun";
            if (open) {
                EXPECT_EQ(report.stage, stages.back().stage) << "report " << i;
            }
            open = false;
        } else if (report.kind == Report::Progress) {
            EXPECT_TRUE(open) << "report " << i << ": progress outside a stage";
            if (!open)
                continue;
            StageReports& stage = stages.back();
            EXPECT_LE(report.bytes, stage.totalBytes) << "report " << i;
            EXPECT_LE(report.entries, stage.totalEntries) << "report " << i;
            if (!stage.progress.empty()) {
                EXPECT_GE(report.bytes, stage.progress.back().bytes) << "report " << i;
                EXPECT_GE(report.entries, stage.progress.back().entries) << "report " << i;
            }
            stage.progress.push_back(report);
        } else if (open) {
            stages.back().inside.push_back(report);
        }
    }
    EXPECT_FALSE(open) << "the last stage was never ended";
    if (!stopped) {
        for (const StageReports& stage : stages) {
            // A stage with nothing to do may report no progress at all.
            if (stage.totalBytes == 0 && stage.totalEntries == 0 && stage.progress.empty())
                continue;
            if (stage.progress.empty()) {
                ADD_FAILURE() << StageName(stage.stage) << ": no progress reported";
                continue;
            }
            EXPECT_EQ(stage.progress.back().bytes, stage.totalBytes) << StageName(stage.stage);
            EXPECT_EQ(stage.progress.back().entries, stage.totalEntries) << StageName(stage.stage);
        }
    }
    return stages;
}

const char* StageName(OperationStage stage)
{
    switch (stage) {
    case OperationStage::Extracting: return "Extracting";
    case OperationStage::Packing: return "Packing";
    case OperationStage::Writing: return "Writing";
    case OperationStage::Verifying: return "Verifying";
    case OperationStage::Searching: return "Searching";
    }
    return "?";
}

void PrintTo(OperationStage stage, std::ostream* out)
{
    *out << StageName(stage);
}

void PrintTo(OperationStatus status, std::ostream* out)
{
    switch (status) {
    case OperationStatus::Done: *out << "Done"; return;
    case OperationStatus::Failed: *out << "Failed"; return;
    case OperationStatus::Cancelled: *out << "Cancelled"; return;
    }
    *out << "?";
}

void PrintTo(EntryResult result, std::ostream* out)
{
    switch (result) {
    case EntryResult::Done: *out << "Done"; return;
    case EntryResult::Skipped: *out << "Skipped"; return;
    case EntryResult::Failed: *out << "Failed"; return;
    }
    *out << "?";
}

std::string GeneratedBytes(size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return bytes;
}

std::string RepetitiveText(int lines)
{
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += "line " + std::to_string(i % 13) + " of a packed file\n";
    return text;
}

std::string Packed(const std::string& text)
{
    const std::vector<uint8_t> stream =
        EncodeRefPack(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return std::string(stream.begin(), stream.end());
}
