// The editor's entries as byte sources for search, opening and dragging: each read as the table
// holds it when the list is made (kept ones from the archive on disk, decoded when compressed;
// added and replaced ones from their files), whatever the table does afterwards, and an entry
// whose bytes the archive on disk no longer holds where they were refused rather than misread.
#include "archive/RefPackEncoder.h"
#include "editor/ReadEntries.h"
#include "editor/TableSearchList.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/unit/EditorFolderTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

class TableSearchListTest : public EditorFolderTest {
protected:
    static std::string Bytes(const ISearchList& list, size_t i)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ReadWholeEntry(list, i, bytes, error))
            return "(" + error + ")";
        return std::string(bytes.begin(), bytes.end());
    }
    static void Set(CEntryTable& table, size_t slot, const std::function<void(EditorEntry&)>& change)
    {
        EditorEntry entry = table.Slot(slot);
        change(entry);
        CEntryTable::Step step(table);
        step.Set(slot, entry);
        step.Commit("Change");
    }
};

const std::string kPackedText = "packed line\npacked line\npacked line\npacked line\n";

ArchiveBuilder Sample()
{
    const std::vector<uint8_t> stream = EncodeRefPack(reinterpret_cast<const uint8_t*>(kPackedText.data()), kPackedText.size());
    ArchiveBuilder archive;
    archive.Add("plain.txt", "plain bytes")
        .Add("packed.txt", std::string(stream.begin(), stream.end()))
        .Add("renamed.txt", "renamed bytes")
        .Add("replaced.txt", "old bytes");
    return archive;
}

TEST_F(TableSearchListTest, EachEntryIsReadAsTheTableHeldItWhenTheListWasMade)
{
    const std::string archive = Path("test.big");
    Sample().WriteTo(archive);
    CEntryTable table;
    ReadAsTheWindowDoes(archive, table);
    Set(table, 2, [](EditorEntry& entry) { entry.name = "now\\called.txt"; });
    const std::string replacement = WriteFile("new.txt", "replacing bytes");
    Set(table, 3, [&](EditorEntry& entry) { entry.sourcePath = replacement; });
    // Stored compressed when saved, its bytes are still the plain ones on disk.
    Set(table, 0, [](EditorEntry& entry) { entry.compressed = true; });
    CEntryTable::Step add(table);
    EditorEntry added;
    added.name = "added.txt";
    added.sourcePath = WriteFile("added.txt", "added bytes");
    const size_t addedSlot = add.Append(added);
    add.Commit("Add");

    CTableSearchList list(table, {0, 1, 2, 3, addedSlot}, archive);
    std::string reason;
    ASSERT_TRUE(list.Open(reason)) << reason;
    // What the table does next is not what the list reads.
    Set(table, 0, [](EditorEntry& entry) { entry.sourcePath = "nowhere"; entry.name = "gone.txt"; });
    table.Undo();

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"plain.txt", "plain bytes"},
        {"packed.txt", kPackedText},
        {"now\\called.txt", "renamed bytes"},
        {"replaced.txt", "replacing bytes"},
        {"added.txt", "added bytes"},
    };
    ASSERT_EQ(list.Count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list.Name(i), expected[i].first);
        EXPECT_EQ(Bytes(list, i), expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(list.SlotOf(4), addedSlot);
}

TEST_F(TableSearchListTest, AnArchiveChangedOnDiskSinceItWasReadIsNotMisread)
{
    const std::string archive = Path("test.big");
    Sample().WriteTo(archive);
    CEntryTable table;
    ReadAsTheWindowDoes(archive, table);
    CEntryTable::Step add(table);
    EditorEntry added;
    added.name = "added.txt";
    added.sourcePath = Path("missing.txt");
    add.Append(added);
    add.Commit("Add");
    // Another program rewrote it: the first entry's bytes are elsewhere now.
    ArchiveBuilder other;
    other.Add("longer name first.txt", "x").Add("plain.txt", "plain bytes");
    other.WriteTo(archive);

    std::string reason;
    {
        CTableSearchList list(table, {0, 4}, archive);
        ASSERT_TRUE(list.Open(reason)) << reason;
        EXPECT_THAT(Bytes(list, 0), HasSubstr("changed by another program"));
        EXPECT_THAT(Bytes(list, 1), HasSubstr("cannot read " + Path("missing.txt")));
    }  // Windows lets no one write a file while it is mapped

    // An archive that is no longer one cannot be searched at all.
    WriteFile("test.big", "not an archive");
    CTableSearchList broken(table, {0}, archive);
    EXPECT_FALSE(broken.Open(reason));
    EXPECT_THAT(reason, HasSubstr(archive));
    // A list of added entries alone needs no archive.
    CTableSearchList addedOnly(table, {4}, "");
    EXPECT_TRUE(addedOnly.Open(reason));
}

}  // namespace
