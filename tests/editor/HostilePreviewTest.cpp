// Every archive of the hostile corpus that the editor opens, previewed entry by entry in the
// real window (every entry of a small one; of thousands alike, a spread of them): the pane
// says something of each, the program stays up, and the archive is left as it was.

#include "EditorFixture.h"
#include "HostileCorpus.h"
#include "editor/Resource.h"
#include "engine/OpenedArchive.h"

#include <algorithm>

namespace {

class HostilePreviewTest : public EditorTest, public ::testing::WithParamInterface<hostile::CorpusEntry> {};

TEST_P(HostilePreviewTest, EveryEntryIsPreviewedWithoutACrash)
{
    const hostile::CorpusCase c = GetParam().make();
    const std::string archive = PathIn("hostile.big");
    WriteWholeFile(archive, c.image);
    COpenedArchive opened;
    std::string reason;
    if (!OpenArchiveForReading(archive, opened, reason))
        GTEST_SKIP() << "the editor refuses this archive: " << reason;
    opened.mapping.Close();
    desktop::EditorProgram& app = LaunchOn(archive);
    const desktop::RemoteListView list = app.List();
    const std::vector<std::string> names = app.Names();
    // Every entry of a small archive; of thousands alike, a spread of them, the first and the last.
    std::vector<size_t> rows;
    for (size_t row = 0; row < names.size(); row += std::max<size_t>(1, names.size() / 8))
        rows.push_back(row);
    if (!names.empty() && rows.back() != names.size() - 1)
        rows.push_back(names.size() - 1);
    for (const size_t row : rows) {
        // By its row: two entries may share a name. The list cuts a long name; the pane does not.
        list.SetState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetState(static_cast<int>(row), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        std::string info;
        desktop::WaitUntil(
            [&] {
                info = app.PreviewInfo();
                const size_t lineEnd = info.find("\r\n");
                return info.compare(0, names[row].size(), names[row]) == 0 && lineEnd != std::string::npos &&
                       info.compare(lineEnd, std::string::npos, "\r\nReading...") != 0;
            },
            desktop::kDefaultTimeoutMs, "the preview of row " + std::to_string(row));
        EXPECT_GT(info.size(), info.find("\r\n") + 2) << names[row];
    }
    EXPECT_EQ(ReadWholeFile(archive), c.image);
    CloseExpectingCleanExit();
}

INSTANTIATE_TEST_SUITE_P(Corpus, HostilePreviewTest, ::testing::ValuesIn(hostile::HostileCorpus()),
                         [](const ::testing::TestParamInfo<hostile::CorpusEntry>& info) {
                             return std::string(info.param.name);
                         });


}  // namespace
