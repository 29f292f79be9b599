// The editor's entry table and its view, without a window: undo and redo over the slots a step
// touched, the saved state, look-ups by name, and the rows a folder and a filter leave.
#include "editor/EntryTable.h"
#include "editor/EntryView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

EditorEntry Entry(const std::string& name, uint64_t size, int32_t origin)
{
    EditorEntry entry;
    entry.name = name;
    entry.size = entry.storedSize = size;
    entry.origin = origin;
    return entry;
}

CEntryTable Sample()
{
    CEntryTable table;
    table.Load({Entry("data\\b.ini", 30, 0), Entry("data\\A.tga", 10, 1), Entry("readme.txt", 20, 2)},
               ArchiveFormat::Bigf, false);
    return table;
}

// Slot `slot` of the table with `change` made to it.
template <class Change>
EditorEntry Changed(const CEntryTable& table, size_t slot, Change change)
{
    EditorEntry entry = table.Slot(slot);
    change(entry);
    return entry;
}

std::vector<std::string> Names(const CEntryTable& table, const CEntryView& view)
{
    std::vector<std::string> names;
    for (size_t row = 0; row < view.Count(); ++row)
        names.push_back(table.Slot(view.SlotAt(row)).name);
    return names;
}

TEST(EditorEntryTableTest, UndoAndRedoWalkTheStepsAndANewStepDropsWhatWasUndone)
{
    CEntryTable table = Sample();
    {
        CEntryTable::Step step(table);
        step.Set(2, Changed(table, 2, [](EditorEntry& e) { e.name = "docs/readme.txt"; }));
        step.Append(Entry("new.txt", 5, -1));
        step.Commit("two changes");
    }
    EXPECT_TRUE(table.Modified());
    EXPECT_EQ(table.LiveCount(), 4u);
    EXPECT_EQ(table.ChangeOf(2), EntryChange::Renamed);
    EXPECT_EQ(table.ChangeOf(3), EntryChange::Added);
    EXPECT_EQ(table.Find("docs\\readme.txt"), 2);  // '/' and '\' are one

    table.Undo();
    EXPECT_FALSE(table.Modified()) << "back at the archive on disk";
    EXPECT_EQ(table.LiveCount(), 3u);
    EXPECT_EQ(table.Find("new.txt"), -1);
    EXPECT_EQ(table.Find("readme.txt"), 2);
    table.Redo();
    EXPECT_EQ(table.Find("new.txt"), 3);

    table.Undo();
    {
        CEntryTable::Step step(table);
        step.Set(0, Changed(table, 0, [](EditorEntry& e) { e.live = false; }));
        step.Commit("delete");
    }
    EXPECT_FALSE(table.CanRedo()) << "a new step drops the undone one";
    EXPECT_EQ(table.PendingChanges(), 1u);
    table.Undo();
    EXPECT_FALSE(table.Modified());
}

// Deleted, renamed, added; the last two undone; saved. The saved archive holds A.tga and
// readme.txt at new offsets and b.ini no more: the delete cannot be undone (its bytes are
// gone), the rename and the add can be redone, each against the saved archive's bytes.
TEST(EditorEntryTableTest, StepsStayAcrossASaveWhereTheSavedArchiveStillHoldsTheirBytes)
{
    CEntryTable table = Sample();
    const auto commit = [&](size_t slot, const char* label, auto change) {
        CEntryTable::Step step(table);
        step.Set(slot, Changed(table, slot, change));
        step.Commit(label);
    };
    commit(0, "delete", [](EditorEntry& e) { e.live = false; });
    commit(2, "rename", [](EditorEntry& e) { e.name = "notes.txt"; });
    {
        CEntryTable::Step step(table);
        EditorEntry added = Entry("new.txt", 5, -1);
        added.sourcePath = "C:\\in\\new.txt";
        step.Append(added);
        step.Commit("add");
    }
    table.Undo();
    table.Undo();
    ASSERT_TRUE(table.Modified());

    // As the save lays it out: slot 1 first at 100, slot 2 at 110.
    SavedPlace a{1, 100, 10, 10, false}, readme{2, 110, 20, 20, false};
    table.TakeSaved({a, readme}, ArchiveFormat::Bigf, true, true);
    EXPECT_FALSE(table.Modified());
    EXPECT_EQ(table.OriginalCount(), 2u);
    EXPECT_EQ(table.LiveCount(), 2u);
    EXPECT_FALSE(table.CanUndo()) << "the deleted entry's bytes are not in the saved archive";
    ASSERT_TRUE(table.CanRedo());
    EXPECT_EQ(table.RedoLabel(), "rename");

    table.Redo();
    EXPECT_TRUE(table.Modified()) << "renamed against the saved archive";
    const int64_t notes = table.Find("notes.txt");
    ASSERT_EQ(notes, 1);
    EXPECT_EQ(table.ChangeOf(1), EntryChange::Renamed);
    EXPECT_EQ(table.Slot(1).offset, 110u) << "its bytes where the save put them";
    EXPECT_EQ(table.Slot(1).origin, 1);
    table.Redo();
    const int64_t added = table.Find("new.txt");
    ASSERT_GE(added, 2);
    EXPECT_EQ(table.ChangeOf(static_cast<size_t>(added)), EntryChange::Added);
    EXPECT_EQ(table.LiveCount(), 3u);
    EXPECT_EQ(table.PendingChanges(), 2u);

    table.Undo();
    table.Undo();
    EXPECT_FALSE(table.Modified()) << "undone to the saved archive";
    EXPECT_EQ(table.Find("readme.txt"), 1);
    EXPECT_EQ(table.Find("new.txt"), -1);
    EXPECT_FALSE(table.CanUndo());
}

TEST(EditorEntryTableTest, AnAbandonedStepLeavesNoTraceAndNothingToUndo)
{
    CEntryTable table = Sample();
    CEntryTable::Step step(table);
    step.Set(1, Changed(table, 1, [](EditorEntry& e) { e.sourcePath = "C:\\in\\a.tga"; }));
    step.Append(Entry("extra.txt", 1, -1));
    step.Abandon();
    step.Commit("nothing");
    EXPECT_FALSE(table.CanUndo());
    EXPECT_FALSE(table.Modified());
    EXPECT_EQ(table.LiveCount(), 3u);
    EXPECT_EQ(table.ChangeOf(1), EntryChange::None);
    EXPECT_EQ(table.Find("extra.txt"), -1);
}

TEST(EditorEntryViewTest, FolderAndFilterChooseTheRows)
{
    const CEntryTable table = Sample();
    struct Case {
        const char* folder;
        const char* filter;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"", "", {"data\\A.tga", "data\\b.ini", "readme.txt"}},
        {"data", "", {"data\\A.tga", "data\\b.ini"}},
        {"dat", "", {}},  // a folder is a whole component
        {"", "*.ini", {"data\\b.ini"}},
        {"", "data/*", {"data\\A.tga", "data\\b.ini"}},
        {"", "a.T", {"data\\A.tga"}},  // plain words leave letter case out
        {"", "[r]* *.tga", {"data\\A.tga", "readme.txt"}},
        {"data", "readme", {}},
    };
    for (const Case& c : cases) {
        CEntryView view;
        view.Rebuild(table, c.folder, CEntryFilter(c.filter));
        EXPECT_EQ(Names(table, view), c.names) << "folder \"" << c.folder << "\", filter \"" << c.filter << "\"";
    }
}

TEST(EditorEntryViewTest, TreeFoldersAreOnePerGameNameSpelledAsMostEntriesSpellThem)
{
    struct Case {
        std::vector<std::string> names;  // in index order
        std::set<std::string> made;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {{"a\\x", "A\\y", "A/z"}, {}, {"A"}},                   // most entries
        {{"b\\x", "B\\y"}, {}, {"b"}},                         // a tie: the first in the index
        {{"S\\m\\x", "s/M/y", "s\\M\\z"}, {}, {"s", "s\\M"}},   // each component counts its own
        {{"Data\\x"}, {"data", "new"}, {"Data", "new"}},         // a made folder joins its spelling
        {{"top.txt"}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<EditorEntry> entries;
        for (const std::string& name : c.names)
            entries.push_back(Entry(name, 1, static_cast<int32_t>(entries.size())));
        CEntryTable table;
        table.Load(entries, ArchiveFormat::Bigf, false);
        EXPECT_EQ(TreeFolders(table, c.made), c.folders) << c.names.front();
    }
    // Either spelling lies below the folder the tree shows.
    CEntryTable table;
    table.Load({Entry("Sounds\\a", 1, 0), Entry("sounds/b", 1, 1), Entry("soundsX\\c", 1, 2)}, ArchiveFormat::Bigf, false);
    CEntryView view;
    view.Rebuild(table, "SOUNDS", CEntryFilter());
    EXPECT_THAT(Names(table, view), ::testing::UnorderedElementsAre("Sounds\\a", "sounds/b"));
}

TEST(EditorEntryViewTest, SortsByTheColumnThenByName)
{
    CEntryTable table = Sample();
    {
        CEntryTable::Step step(table);
        step.Append(Entry("same.txt", 20, -1));
        step.Commit("add");
    }
    CEntryView view;
    view.Rebuild(table, "", CEntryFilter());
    view.Sort(table, EntryColumn::Size, true);
    EXPECT_THAT(Names(table, view), ElementsAre("data\\A.tga", "readme.txt", "same.txt", "data\\b.ini"));
    view.Sort(table, EntryColumn::Size, false);
    EXPECT_THAT(Names(table, view), ElementsAre("data\\b.ini", "same.txt", "readme.txt", "data\\A.tga"));
    view.Sort(table, EntryColumn::Offset, true);  // a new entry has none: after the others
    EXPECT_EQ(Names(table, view).back(), "same.txt");
    EXPECT_EQ(view.ShownBytes(), 80u);
}

}  // namespace
