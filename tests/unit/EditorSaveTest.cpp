// After a save the editor goes on with the archive the save wrote, made from what the save laid
// out rather than read back from the disk: it must be exactly the table a fresh read of the
// saved archive gives (its index, its order, which entries are RefPack streams and their
// unpacked sizes), and the list's order carried over from before the save must be the order a
// fresh sort gives, for edits saved in place, written anew over the archive and saved as
// another file.
#include "archive/RefPackEncoder.h"
#include "editor/EntryView.h"
#include "editor/ReadEntries.h"
#include "editor/SaveEntries.h"
#include "platform/FileSystem.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/unit/EditorFolderTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

class MessageLog : public IOperationCallback
{
public:
    void OnMessage(MessageKind, const std::string& text) override { messages += text + "\n"; }
    std::string messages;
};

std::string Packed(const std::string& plain)
{
    const std::vector<uint8_t> stream = EncodeRefPack(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
    return std::string(stream.begin(), stream.end());
}

std::string Repeated(const std::string& line, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += line;
    return text;
}

const std::string kPackedIni = Repeated("[section]\nkey=value\n", 40);

// Sorted by name, as create writes it, and the data in the same order: a longer index moves
// the first entries out of its way. The large last entry is most of the archive, so deleting
// it leaves more unused space than an edit in place keeps and the archive is written anew.
ArchiveBuilder Sample()
{
    ArchiveBuilder archive;
    archive.Add("data\\a.ini", "alpha=1\n")
        .Add("data\\b.ini", Packed(kPackedIni))
        .Add("data\\c.txt", Repeated("compressible line\n", 30))
        .Add("readme.txt", "read me\n")
        .Add("zz\\big.tga", std::string(40000, 't'));
    return archive;
}

size_t SlotNamed(const CEntryTable& table, const std::string& name)
{
    const int64_t slot = table.Find(name);
    EXPECT_GE(slot, 0) << name;
    return static_cast<size_t>(slot);
}

void Change(CEntryTable& table, const std::string& name, const std::function<void(EditorEntry&)>& change)
{
    const size_t slot = SlotNamed(table, name);
    EditorEntry entry = table.Slot(slot);
    change(entry);
    CEntryTable::Step step(table);
    step.Set(slot, entry);
    step.Commit("Change");
}

void Add(CEntryTable& table, const std::string& name, const std::string& path, bool compressed)
{
    EditorEntry entry;
    entry.name = name;
    entry.sourcePath = path;
    entry.size = entry.storedSize = fs::file_size(path);
    entry.compressed = compressed;
    CEntryTable::Step step(table);
    step.Append(entry);
    step.Commit("Add");
}

std::string Describe(const EditorEntry& e)
{
    return e.name + " origin " + std::to_string(e.origin) + " at " + std::to_string(e.offset) + " stored " +
           std::to_string(e.storedSize) + " size " + std::to_string(e.size) + (e.compressed ? " packed" : "") +
           (e.sourcePath.empty() ? "" : " from " + e.sourcePath) + (e.live ? "" : " gone");
}

// The archive on disk as the table holds it, its first OriginalCount() slots; a slot after
// them (kept after a save for the steps that bring it back) must be gone.
std::vector<std::string> Described(const CEntryTable& table)
{
    std::vector<std::string> lines;
    for (size_t slot = 0; slot < table.SlotCount(); ++slot)
        if (slot < table.OriginalCount() || table.Slot(slot).live)
            lines.push_back((slot < table.OriginalCount() ? "" : "beyond the archive: ") + Describe(table.Slot(slot)));
    return lines;
}

struct View
{
    EntryColumn column;
    bool ascending;
};

// Writes a file of the test's folder by name and bytes; returns its path.
using WriteFn = std::function<std::string(const std::string&, const std::string&)>;

struct SaveCase
{
    const char* label;
    std::function<void(CEntryTable&, const WriteFn&)> edit;
    enum Kind { InPlace, Rewritten, SavedAs } kind;
};

void PrintTo(const SaveCase& param, std::ostream* out)
{
    *out << param.label;
}

class EditorSaveCaseTest : public EditorFolderTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(EditorSaveCaseTest, TheTableAfterSaveIsTheSavedArchiveAsAFreshReadGivesIt)
{
    const SaveCase& param = GetParam();
    const std::string archive = Path("test.big");
    const View views[] = {{EntryColumn::Name, true},   {EntryColumn::Size, false},
                          {EntryColumn::StoredSize, true}, {EntryColumn::Compressed, true},
                          {EntryColumn::Offset, true}};
    for (const View& shown : views) {
        SCOPED_TRACE(std::string("sorted by column ") + std::to_string(static_cast<int>(shown.column)));
        Sample().WriteTo(archive);
        platform::PathInfo before, after;
        std::string error;
        ASSERT_TRUE(platform::QueryPath(archive, before, error)) << error;
        CEntryTable table;
        ReadAsTheWindowDoes(archive, table);
        param.edit(table, [&](const std::string& name, const std::string& bytes) { return WriteFile(name, bytes); });
        CEntryView view;
        view.Sort(table, shown.column, shown.ascending);
        view.Rebuild(table, "", CEntryFilter());

        const std::string target = param.kind == SaveCase::SavedAs ? Path("other.big") : archive;
        SaveRequest request{archive, target, param.kind == SaveCase::SavedAs ? ArchiveFormat::Big4 : table.Format()};
        MessageLog callback;
        SavedArchive saved;
        ASSERT_EQ(SaveEntries(table, request, callback, &saved), OperationStatus::Done) << callback.messages;
        ASSERT_TRUE(platform::QueryPath(archive, after, error)) << error;
        EXPECT_EQ(platform::IsSameFile(before, after), param.kind != SaveCase::Rewritten)
            << "an edit in place keeps the file; one written anew is renamed over it";

        const uint64_t orderedFor = table.Version();
        CEntryTable next = table;
        next.TakeSaved(saved.entries, saved.format, saved.sorted, saved.packingKnown);
        view.Carry(orderedFor, next, saved.carried);
        view.Rebuild(next, "", CEntryFilter());

        CEntryTable fresh;
        ReadAsTheWindowDoes(target, fresh);
        EXPECT_EQ(Described(next), Described(fresh));
        EXPECT_EQ(next.Format(), fresh.Format());
        EXPECT_EQ(next.Sorted(), fresh.Sorted());
        EXPECT_TRUE(next.PackingKnown());
        CEntryView freshView;
        freshView.Sort(fresh, shown.column, shown.ascending);
        freshView.Rebuild(fresh, "", CEntryFilter());
        std::vector<size_t> rows, freshRows;
        for (size_t row = 0; row < view.Count(); ++row)
            rows.push_back(view.SlotAt(row));
        for (size_t row = 0; row < freshView.Count(); ++row)
            freshRows.push_back(freshView.SlotAt(row));
        EXPECT_EQ(rows, freshRows) << "the list's order after the save";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditorSaveCaseTest,
    ::testing::Values(
        SaveCase{"ReplacePlainAndPacked",
                 [](CEntryTable& table, const WriteFn& write) {
                     Change(table, "data\\a.ini", [&](EditorEntry& e) {
                         e.sourcePath = write("a.ini", std::string(4096, 'a'));
                         e.size = e.storedSize = 4096;
                     });
                     // Packed on disk, so the replacement is packed as well.
                     Change(table, "data\\b.ini", [&](EditorEntry& e) {
                         e.sourcePath = write("b.ini", Repeated("[other]\nk=v\n", 50));
                         e.size = e.storedSize = 600;
                     });
                 },
                 SaveCase::InPlace},
        SaveCase{"AddPlainPackedAndAFileThatLooksPacked",
                 [](CEntryTable& table, const WriteFn& write) {
                     Add(table, "data\\new.txt", write("new.txt", "new bytes\n"), false);
                     Add(table, "data\\zz.ini", write("zz.ini", Repeated("z=1\n", 100)), true);
                     // Stored as it is, and a read finds a RefPack header at its start.
                     Add(table, "aa.bin", write("aa.bin", Packed(Repeated("abc", 100))), false);
                 },
                 SaveCase::InPlace},
        SaveCase{"DeleteTheLargeEntry",
                 [](CEntryTable& table, const WriteFn&) {
                     Change(table, "zz\\big.tga", [](EditorEntry& e) { e.live = false; });
                 },
                 SaveCase::Rewritten},
        SaveCase{"RenameMovesItInTheSortedIndex",
                 [](CEntryTable& table, const WriteFn&) {
                     Change(table, "data\\c.txt", [](EditorEntry& e) { e.name = "zeta\\c.txt"; });
                     Change(table, "readme.txt", [](EditorEntry& e) { e.name = "a.txt"; });
                 },
                 SaveCase::InPlace},
        SaveCase{"StoreCompressedAndStorePlain",
                 [](CEntryTable& table, const WriteFn&) {
                     Change(table, "data\\c.txt", [](EditorEntry& e) { e.compressed = true; });
                     Change(table, "data\\b.ini", [](EditorEntry& e) { e.compressed = false; });
                     // Asked for, but eight bytes do not pack smaller: stored plain.
                     Change(table, "readme.txt", [](EditorEntry& e) { e.compressed = true; });
                 },
                 SaveCase::InPlace},
        SaveCase{"EveryKindOfChangeWrittenAnew",
                 [](CEntryTable& table, const WriteFn& write) {
                     Change(table, "zz\\big.tga", [](EditorEntry& e) { e.live = false; });
                     Change(table, "data\\a.ini", [](EditorEntry& e) { e.name = "data\\renamed.ini"; });
                     Change(table, "data\\c.txt", [](EditorEntry& e) { e.compressed = true; });
                     Add(table, "data\\added.txt", write("added.txt", Repeated("added\n", 20)), true);
                 },
                 SaveCase::Rewritten},
        SaveCase{"SavedAsTheOtherSignature",
                 [](CEntryTable& table, const WriteFn& write) {
                     Change(table, "data\\a.ini", [](EditorEntry& e) { e.name = "data\\renamed.ini"; });
                     Change(table, "data\\b.ini", [](EditorEntry& e) { e.compressed = false; });
                     Add(table, "new.bin", write("new.bin", Packed("looks packed, is stored plain")), false);
                 },
                 SaveCase::SavedAs}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.label); });

using EditorSaveTest = EditorFolderTest;

TEST_F(EditorSaveTest, ATableWhosePackedEntriesWereNeverFoundLeavesThemToBeFound)
{
    const std::string archive = Path("test.big");
    Sample().WriteTo(archive);
    std::vector<EditorEntry> entries;
    ArchiveFormat format;
    bool sorted;
    std::string reason;
    ASSERT_TRUE(ReadEditorEntries(archive, entries, format, sorted, reason)) << reason;
    CEntryTable table;
    table.Load(std::move(entries), format, sorted);
    Change(table, "readme.txt", [](EditorEntry& e) { e.name = "docs\\readme.txt"; });

    MessageLog callback;
    SavedArchive saved;
    ASSERT_EQ(SaveEntries(table, {archive, archive, format}, callback, &saved), OperationStatus::Done)
        << callback.messages;
    EXPECT_FALSE(saved.packingKnown) << "data\\b.ini is packed, and the table never learnt it";
}

// The window shows the stage a save reports as what it is doing: a save that packs nothing
// must not say it packs. The same replacement of a plain entry, stored as it is and then
// stored compressed.
TEST_F(EditorSaveTest, ASaveReportsAPackingStageOnlyWhenItPacks)
{
    class StageLog : public MessageLog
    {
    public:
        void OnStageBegin(OperationStage stage, uint64_t, uint64_t) override { stages.push_back(stage); }
        std::vector<OperationStage> stages;
    };
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "stored compressed" : "stored as it is");
        const std::string archive = Path(compressed ? "packed.big" : "plain.big");
        Sample().WriteTo(archive);
        CEntryTable table;
        ReadAsTheWindowDoes(archive, table);
        const std::string replacement = WriteFile("a.ini", Repeated("key=value\n", 400));
        Change(table, "data\\a.ini", [&](EditorEntry& e) {
            e.sourcePath = replacement;
            e.size = e.storedSize = 4000;
            e.compressed = compressed;
        });
        StageLog callback;
        ASSERT_EQ(SaveEntries(table, {archive, archive, table.Format()}, callback), OperationStatus::Done)
            << callback.messages;
        EXPECT_EQ(std::count(callback.stages.begin(), callback.stages.end(), OperationStage::Packing),
                  compressed ? 1 : 0);
        EXPECT_EQ(std::count(callback.stages.begin(), callback.stages.end(), OperationStage::Writing), 1);
    }
}

}  // namespace
