// Edits as a front end other than the command line makes them: an archive opened, an edit
// built by hand or a request to add, and the archive read back.
#include "EngineFixture.h"

#include "engine/EditArchive.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

namespace {

class EngineEdit : public EngineTest
{
protected:
    std::vector<StoredEntry> Reopened(const std::string& path)
    {
        COpenedArchive archive;
        OpenArchive(path, archive);
        return StoredEntries(archive);
    }
};

TEST_F(EngineEdit, RenameAndDeletionAreWrittenOverTheArchive)
{
    ArchiveBuilder builder;
    builder.Add("art\\a.tga", GeneratedBytes(900, 1))
        .Add("b.txt", GeneratedBytes(30, 2))
        .Add("c.txt", GeneratedBytes(400, 3))
        .Add("d.txt", GeneratedBytes(77, 4));
    const std::string path = WriteArchive(builder);
    COpenedArchive archive;
    OpenArchive(path, archive);
    ASSERT_TRUE(archive.mapping.IsOpen());

    ArchiveEdit edit;
    edit.renames = {{0, "e.txt"}};
    edit.deletions = {2};
    RecordingCallback callback;
    const EditResult result = ApplyArchiveEdit(path, archive, edit, nullptr, callback);
    ASSERT_EQ(result.status, OperationStatus::Done);
    EXPECT_THAT(callback.Messages(MessageKind::Error), IsEmpty());
    EXPECT_EQ(result.renamed, 1);
    EXPECT_EQ(result.deleted, 1);
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(result.replaced, 0);
    EXPECT_EQ(result.entries, 3u);
    // Its file has been replaced, so the old mapping must not be read any more.
    EXPECT_FALSE(archive.mapping.IsOpen());

    // The archive was sorted by name: the renamed entry moves to its new name's place.
    EXPECT_THAT(Reopened(path), ElementsAre(StoredEntry{"b.txt", builder.EntryData(1)},
                                            StoredEntry{"d.txt", builder.EntryData(3)},
                                            StoredEntry{"e.txt", builder.EntryData(0)}));
    EXPECT_THAT(NamesIn(), ElementsAre("test.big"));
}

class EngineAddFolderWithPrefix : public EngineEdit,
                            public ::testing::WithParamInterface<bool>
{
};

TEST_P(EngineAddFolderWithPrefix, NamesEveryFileBelowThePrefixAndReplacesTheOneThere)
{
    const bool compress = GetParam();
    ArchiveBuilder builder;
    builder.Add("a.txt", "first")
        .Add("mods\\one.txt", "the old one")
        .Add("z.txt", "last");
    const std::string path = WriteArchive(builder);
    const std::string one = RepetitiveText(60);
    const std::string three = RepetitiveText(250);
    const std::string noise = GeneratedBytes(300, 5);  // no smaller packed: stored as it is
    WriteFile("src/one.txt", one);
    WriteFile("src/sub/three.txt", three);
    WriteFile("src/sub/noise.bin", noise);
    COpenedArchive archive;
    OpenArchive(path, archive);
    ASSERT_TRUE(archive.mapping.IsOpen());

    AddRequest request;
    request.sources = {Path("src")};
    request.prefix = "mods";
    request.compress = compress;
    RecordingCallback callback;
    const EditResult result = AddToArchive(path, archive, request, callback);
    ASSERT_EQ(result.status, OperationStatus::Done);
    EXPECT_THAT(callback.Messages(MessageKind::Error), IsEmpty());
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(result.replaced, 1);
    EXPECT_EQ(result.deleted, 0);
    EXPECT_EQ(result.renamed, 0);
    EXPECT_EQ(result.entries, 5u);
    EXPECT_FALSE(archive.mapping.IsOpen());

    // Replaced in place, new names in order.
    const auto stored = [&](const std::string& text) { return compress ? Packed(text) : text; };
    EXPECT_THAT(Reopened(path), ElementsAre(StoredEntry{"a.txt", "first"},
                                            StoredEntry{"mods\\one.txt", stored(one)},
                                            StoredEntry{"mods\\sub\\noise.bin", noise},
                                            StoredEntry{"mods\\sub\\three.txt", stored(three)},
                                            StoredEntry{"z.txt", "last"}));
    EXPECT_THAT(NamesIn(), ElementsAre("src", "test.big"));
}

INSTANTIATE_TEST_SUITE_P(Storage, EngineAddFolderWithPrefix, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Packed" : "AsTheyAre");
                         });

// Edits that cannot be planned; each names what is wrong.
struct RefusedEdit
{
    const char* name;
    ArchiveEdit edit;
    const char* problem;
};

class EngineRefusedEdit : public EngineEdit,
                        public ::testing::WithParamInterface<RefusedEdit>
{
};

TEST_P(EngineRefusedEdit, FailsWithAnErrorAndLeavesTheArchiveOpenAndAsItWas)
{
    ArchiveBuilder builder;
    builder.Add("a.txt", "aaaa").Add("dir\\b.txt", "bbbbbb").Add("c.txt", "cc");
    const std::string path = WriteArchive(builder);
    const std::string before = ReadFile("test.big");
    COpenedArchive archive;
    OpenArchive(path, archive);
    ASSERT_TRUE(archive.mapping.IsOpen());

    RecordingCallback callback;
    const EditResult result = ApplyArchiveEdit(path, archive, GetParam().edit, nullptr, callback);
    EXPECT_EQ(result.status, OperationStatus::Failed);
    EXPECT_EQ(result.entries, 0u);
    const std::vector<std::string> errors = callback.Messages(MessageKind::Error);
    ASSERT_THAT(errors, SizeIs(1));
    EXPECT_THAT(errors[0], StartsWith(path + ": "));
    EXPECT_THAT(errors[0], HasSubstr(GetParam().problem));
    EXPECT_THAT(errors[0], EndsWith("; not changed"));
    EXPECT_THAT(callback.Stages(), IsEmpty()) << "a refused plan writes nothing";
    EXPECT_EQ(ReadFile("test.big"), before);
    EXPECT_THAT(NamesIn(), ElementsAre("test.big"));

    // Still open, and still good for the edit that follows.
    ASSERT_TRUE(archive.mapping.IsOpen());
    ArchiveEdit deletion;
    deletion.deletions = {2};
    RecordingCallback next;
    ASSERT_EQ(ApplyArchiveEdit(path, archive, deletion, nullptr, next).status, OperationStatus::Done);
    EXPECT_THAT(Reopened(path), ElementsAre(StoredEntry{"a.txt", "aaaa"},
                                            StoredEntry{"dir\\b.txt", "bbbbbb"}));
}

ArchiveEdit Renames(std::vector<ArchiveEdit::Rename> renames, std::vector<int32_t> deletions = {})
{
    ArchiveEdit edit;
    edit.renames = std::move(renames);
    edit.deletions = std::move(deletions);
    return edit;
}

INSTANTIATE_TEST_SUITE_P(
    Plans, EngineRefusedEdit,
    ::testing::Values(
        RefusedEdit{"RenameToAnotherEntrysName", Renames({{0, "dir\\b.txt"}}),
                    "\"dir\\b.txt\" is the name of entry 1"},
        RefusedEdit{"RenameToAnotherEntrysNameWithTheOtherSeparator", Renames({{0, "dir/b.txt"}}),
                    "is the name of entry 1"},
        RefusedEdit{"RenameTwoEntriesToOneName", Renames({{0, "new.txt"}, {2, "new.txt"}}),
                    "\"new.txt\" is the name of entry"},
        RefusedEdit{"RenameADeletedEntry", Renames({{1, "gone.txt"}}, {1}),
                    "entry 1 cannot be renamed"},
        RefusedEdit{"DeleteAnEntryNotThere", Renames({}, {3}), "entry 3 is not in the archive"}),
    [](const ::testing::TestParamInfo<RefusedEdit>& info) { return std::string(info.param.name); });

}  // namespace
