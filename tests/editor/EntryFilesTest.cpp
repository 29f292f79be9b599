// What the editor writes out of an archive, without its window: the run's private folder with
// one folder per entry written, names the engine refuses kept out, the folder emptied and
// removed, a folder of a run that ended removed by the next and a live run's left alone; and
// the data object a drag of those files carries.

#include "ScratchFiles.h"
#include "editor/EntryDragSource.h"
#include "editor/ScratchFolder.h"
#include "editor/TableSearchList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <shellapi.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Points TMP at a folder below a root of its own for the length of each test, so that the run
// folders land where the test can list them and are removed with the root. The process id in the
// root's name keeps two test programs running at once apart.
class EntryFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH] = "";
        GetTempPathA(sizeof temp, temp);
        // GetTempPathA returns a path ending in a backslash, so the name is appended without one.
        m_root = std::string(temp) + "tarnquil-entry-files-" + std::to_string(GetCurrentProcessId());
        RemoveTree(m_root);
        ASSERT_TRUE(MakeFolders(m_root + "\\temp"));
        GetEnvironmentVariableA("TMP", m_previous, sizeof m_previous);
        // GetTempPathA looks at TMP first, so code in this process that asks for the temporary
        // folder now gets this one.
        SetEnvironmentVariableA("TMP", (m_root + "\\temp").c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableA("TMP", m_previous);
        RemoveTree(m_root);
    }
    std::string Runs() const { return m_root + "\\temp\\Tarnquil Editor"; }

    // A new archive holding files added from disk under `names`.
    CEntryTable AddedEntries(const std::vector<std::pair<std::string, std::string>>& names)
    {
        CEntryTable table;
        table.Reset(ArchiveFormat::Bigf);
        CEntryTable::Step step(table);
        int n = 0;
        for (const auto& [name, bytes] : names) {
            EditorEntry entry;
            entry.name = name;
            // Sources are numbered, source0, source1 and so on, because the entry names may hold
            // separators or be unusable as file names. They lie beside temp, not in it, and so
            // never show up among the run folders.
            entry.sourcePath = m_root + "\\source" + std::to_string(n++);
            WriteWholeFile(entry.sourcePath, bytes);
            entry.size = entry.storedSize = bytes.size();
            step.Append(entry);
        }
        step.Commit("Add Files");
        return table;
    }

    std::string m_root;
    char m_previous[MAX_PATH] = "";
};

TEST_F(EntryFilesTest, EachEntryGetsAFolderOfItsOwnAndRefusedNamesNone)
{
    // The first two names end in the same file name, one with each kind of separator. The third
    // climbs out of its folder, and the fourth is the NUL device, which Windows reserves even with
    // an extension.
    const CEntryTable table = AddedEntries(
        {{"a\\same.txt", "first"}, {"b/same.txt", "second"}, {"..\\escape.txt", "x"}, {"data\\nul.txt", "y"}});
    const CTableSearchList list(table, {0, 1, 2, 3}, "");
    std::string run;
    {
        // The inner block ends the folder's life before the last check, which is why its path is
        // copied to run.
        CScratchFolder folder;
        std::vector<std::string> paths;
        for (size_t i = 0; i < 2; ++i) {
            std::string path, reason;
            ASSERT_TRUE(folder.WriteEntry(list, i, path, reason)) << reason;
            paths.push_back(path);
        }
        run = folder.Path();
        // Folders count from 1 in the order written, so entry 0 goes to 1 and entry 1 to 2, and
        // equal file names do not collide.
        EXPECT_EQ(paths[0], run + "\\1\\same.txt");
        EXPECT_EQ(paths[1], run + "\\2\\same.txt");
        EXPECT_EQ(ReadWholeFile(paths[0]), "first");
        EXPECT_EQ(ReadWholeFile(paths[1]), "second");
        for (size_t i = 2; i < 4; ++i) {
            std::string path, reason;
            EXPECT_FALSE(folder.WriteEntry(list, i, path, reason)) << list.Name(i);
            EXPECT_THAT(reason, HasSubstr("cannot be used as a file name")) << list.Name(i);
        }
        // The refused names left no folder 3 or 4 behind.
        EXPECT_THAT(FilesIn(run), ElementsAre("1", "2", "run.lock"));

        folder.RemoveFiles();
        // The lock file stays because the run still owns its folder; only the destructor takes
        // both away.
        EXPECT_THAT(FilesIn(run), ElementsAre("run.lock"));
    }
    EXPECT_FALSE(FolderExists(run)) << "removed with its owner";
}

TEST_F(EntryFilesTest, AFolderOfARunThatEndedGoesWithTheNextRunAndALiveOneStays)
{
    const CEntryTable table = AddedEntries({{"one.txt", "1"}});
    const CTableSearchList list(table, {0}, "");
    std::string path, reason;
    // Stays in scope to the end of the test, so its run counts as live while the next one clears
    // up.
    CScratchFolder live;
    ASSERT_TRUE(live.WriteEntry(list, 0, path, reason)) << reason;
    MakeFolders(Runs() + "\\run-7-7\\1");
    // A lock file that no one holds open stands for a run that has ended.
    WriteWholeFile(Runs() + "\\run-7-7\\run.lock", "");
    WriteWholeFile(Runs() + "\\run-7-7\\1\\left.txt", "left");
    MakeFolders(Runs() + "\\not-a-run");

    CScratchFolder next;
    ASSERT_TRUE(next.WriteEntry(list, 0, path, reason)) << reason;
    EXPECT_FALSE(FolderExists(Runs() + "\\run-7-7"));
    EXPECT_TRUE(FileExists(live.Path() + "\\1\\one.txt")) << "the live run keeps its files";
    EXPECT_TRUE(FolderExists(Runs() + "\\not-a-run")) << "only run folders are looked at";
}

TEST_F(EntryFilesTest, TheDragsDataObjectOffersTheFilesAsAnHdropOnly)
{
    // The second path has a space, which must come through whole.
    const std::vector<std::string> paths = {"C:\\out\\1\\a.txt", "C:\\out\\2\\b b.tga"};
    IDataObject* data = MakeFileDataObject(paths);
    FORMATETC files{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data->QueryGetData(&files), S_OK);
    EXPECT_EQ(data->QueryGetData(&text), DV_E_FORMATETC);

    STGMEDIUM medium{};
    ASSERT_EQ(data->GetData(&files, &medium), S_OK);
    ASSERT_EQ(medium.tymed, static_cast<DWORD>(TYMED_HGLOBAL));
    HDROP drop = static_cast<HDROP>(medium.hGlobal);
    std::vector<std::string> dropped;
    // The index 0xFFFFFFFF makes DragQueryFileA return the number of files instead of a path.
    for (UINT i = 0; i < DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); ++i) {
        char path[MAX_PATH] = "";
        DragQueryFileA(drop, i, path, sizeof path);
        dropped.push_back(path);
    }
    EXPECT_EQ(dropped, paths);
    // Frees the block that GetData handed over, so the paths are copied out before this.
    ReleaseStgMedium(&medium);

    IEnumFORMATETC* formats = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    FORMATETC offered[2]{};
    ULONG count = 0;
    // Asks for two formats with room for both, so a count of 1 proves that CF_HDROP is the only
    // one offered.
    formats->Next(2, offered, &count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(offered[0].cfFormat, CF_HDROP);
    formats->Release();
    // A count of 0 shows that neither the released medium nor the enumerator still holds a
    // reference to the object.
    EXPECT_EQ(data->Release(), 0u);
}

}  // namespace
