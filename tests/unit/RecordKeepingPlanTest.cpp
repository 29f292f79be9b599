// An edit that keeps every record where it is (replacing entries' data, adding entries after
// the last record) is laid out in place from the index as read. Made as the writer makes it, it
// must hold what the test says the edit leaves; and it must come out exactly as the general
// planner lays out the same edit: the same bytes written where, the same data places, length
// and unused space. And an edit that does anything else is left to the general planner.

#include "archive/EditPlan.h"
#include "archive/InPlacePlan.h"
#include "archive/IndexReader.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ArchiveReadBack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

struct Archive
{
    explicit Archive(const ArchiveBuilder& builder) : bytes(builder.Bytes())
    {
        EXPECT_EQ(ReadArchiveIndex(bytes.data(), bytes.size(), index, nullptr,
                                   AcceptedSignatures::BigfAndBig4, &format),
                  IndexOutcome::Read);
    }
    std::vector<unsigned char> bytes;
    ArchiveIndex index;
    ArchiveFormat format = ArchiveFormat::Bigf;
};

ArchiveEdit Replacing(std::vector<ArchiveEdit::Addition> additions, bool gameNames = false)
{
    ArchiveEdit edit;
    edit.additions = std::move(additions);
    edit.gameNames = gameNames;
    return edit;
}

// Four entries back to back, sorted, with the header words other tools write left at 0.
ArchiveBuilder FourEntries()
{
    ArchiveBuilder builder;
    builder.Add("art\\a.tga", std::string(100, 'a'))
        .Add("art\\b.tga", std::string(40, 'b'))
        .Add("data\\c.ini", std::string(300, 'c'))
        .Add("data\\d.ini", std::string(7, 'd'));
    return builder;
}

struct Case
{
    const char* what;
    ArchiveBuilder archive;
    ArchiveEdit edit;
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    cases.push_back({"bigger data goes to the end", FourEntries(), Replacing({{"art\\b.tga", 500}})});
    cases.push_back({"smaller data goes where the old was", FourEntries(), Replacing({{"data\\c.ini", 20}})});
    cases.push_back({"equal data", FourEntries(), Replacing({{"art\\a.tga", 100}})});
    cases.push_back({"no data", FourEntries(), Replacing({{"art\\a.tga", 0}})});
    cases.push_back({"the last entry grows at the end", FourEntries(), Replacing({{"data\\d.ini", 64}})});
    cases.push_back({"several, one into another's old place", FourEntries(),
                     Replacing({{"data\\c.ini", 900}, {"art\\a.tga", 250}, {"data\\d.ini", 3}})});
    cases.push_back({"names as the game looks them up", FourEntries(),
                     Replacing({{"ART/B.TGA", 41}, {"Data/D.ini", 9}}, true)});
    cases.push_back({"either slash", FourEntries(), Replacing({{"data/c.ini", 301}})});

    ArchiveBuilder gaps = FourEntries();
    gaps.Gap(std::string(9, '\0') + "L253" + std::string(40, '\x11')).Trailing(std::string(70, 'z'));
    gaps.Offset(2, static_cast<uint32_t>(gaps.DataOffset(2) + 30));
    cases.push_back({"unused space before, between and after the data", gaps,
                     Replacing({{"art\\a.tga", 60}, {"art\\b.tga", 30}})});
    cases.push_back({"a new empty entry where the index had room", gaps, Replacing({{"zz", 0}})});

    ArchiveBuilder reversed = FourEntries();
    for (size_t i = 0; i < 4; ++i)
        reversed.Offset(i, static_cast<uint32_t>(reversed.DataOffset(3 - i)));
    reversed.Size(0, 7).Size(1, 300).Size(2, 40).Size(3, 100);
    cases.push_back({"data not in index order", reversed, Replacing({{"art\\b.tga", 200}})});

    ArchiveBuilder moved;  // as earlier edits in place leave it: data moved to the end, into gaps
    for (char c = 'a'; c < 'i'; ++c)
        moved.Add(std::string("set\\") + c, std::string(10, c));
    moved.Gap(std::string(64, '\0')).Trailing(std::string(40, 'z'));  // room for new records
    moved.Offset(1, static_cast<uint32_t>(moved.DataOffset(8) + 10))
        .Offset(5, static_cast<uint32_t>(moved.DataOffset(1)))
        .Offset(6, static_cast<uint32_t>(moved.DataOffset(8) + 30));
    cases.push_back({"data out of index order here and there", moved,
                     Replacing({{"set\\d", 10}, {"set\\z", 9}, {"set\\h", 4}, {"set\\zz", 25}})});

    ArchiveBuilder unsorted;
    unsorted.Add("z.txt", "zz").Add("a.txt", "aaaa").Add("m.txt", "m");
    unsorted.HeaderWord4(static_cast<uint32_t>(unsorted.DataOffset(3)));
    cases.push_back({"names not sorted", unsorted, Replacing({{"a.txt", 4}})});
    cases.push_back({"new names follow an unsorted index in the order given", unsorted,
                     Replacing({{"b.txt", 30}, {"a.txt", 9}, {"0.txt", 2}})});
    cases.push_back({"a new name after the last of a sorted index", FourEntries(),
                     Replacing({{"data\\e.ini", 12}})});
    cases.push_back({"new names after a sorted index, in their order", FourEntries(),
                     Replacing({{"zz\\2", 5}, {"data\\x.ini", 0}, {"zz\\1", 80}, {"art/a.tga", 3}})});

    ArchiveBuilder empties = FourEntries();
    empties.Add("data\\e.ini", "");
    empties.Offset(4, static_cast<uint32_t>(empties.DataOffset(0)));
    cases.push_back({"an empty entry where the index grows to", empties,
                     Replacing({{"data\\f.ini", 1}, {"art\\b.tga", 0}})});

    ArchiveBuilder inIndex = FourEntries();
    inIndex.Offset(3, 20).Size(3, 6);
    cases.push_back({"data inside the index is moved", inIndex, Replacing({{"art\\b.tga", 2}})});
    return cases;
}

TEST(RecordKeepingPlanTest, LaysOutAsTheGeneralPlanDoes)
{
    for (Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        Archive archive(c.archive);
        RecordKeepingEdit keeping;
        ASSERT_TRUE(FindRecordKeepingEdit(archive.bytes.data(), archive.bytes.size(),
                                          archive.index, c.edit, keeping));

        EditLayout general;
        InPlaceLayout expected;
        std::string problem;
        ASSERT_EQ(PlanEdit(archive.bytes.data(), archive.bytes.size(), archive.index,
                           archive.format, c.edit, general, problem),
                  EditVerdict::Planned);
        ASSERT_TRUE(PlanInPlace(archive.bytes.data(), archive.bytes.size(), archive.format,
                                general, expected, problem));

        InPlaceLayout layout;
        ASSERT_TRUE(PlanRecordKeepingInPlace(archive.bytes.data(), archive.bytes.size(),
                                             archive.index, archive.format, c.edit, keeping,
                                             layout, problem))
            << problem;
        EXPECT_EQ(keeping.replacements.size(), static_cast<size_t>(general.replaced));
        EXPECT_EQ(keeping.appended.size(), static_cast<size_t>(general.added));
        EXPECT_EQ(layout.length, expected.length);
        EXPECT_EQ(layout.unusedBytes, expected.unusedBytes);
        EXPECT_EQ(layout.moved, expected.moved);
        ASSERT_EQ(layout.placed.size(), expected.placed.size());
        for (size_t i = 0; i < layout.placed.size(); ++i) {
            EXPECT_EQ(layout.placed[i].entry, expected.placed[i].entry);
            EXPECT_EQ(layout.placed[i].offset, expected.placed[i].offset);
        }
        ASSERT_EQ(layout.regionWrites.size(), expected.regionWrites.size());
        for (size_t i = 0; i < layout.regionWrites.size(); ++i) {
            EXPECT_EQ(layout.regionWrites[i].offset, expected.regionWrites[i].offset);
            EXPECT_EQ(layout.regionWrites[i].size, expected.regionWrites[i].size);
        }
        EXPECT_EQ(layout.regionBytes, expected.regionBytes);
        EXPECT_FALSE(layout.regionWrites.empty());  // the header words at least

        // Made one write after another in the layout's order (a moved entry copied from the
        // image as it stands by then, as the writer copies it from the file) and read back by
        // the tests' own reader: the entries as that reader finds them before the edit, each
        // addition's bytes in place of the entry it replaces or after them all, and the unused
        // space as a reader counts it.
        std::vector<unsigned char> image = archive.bytes;
        image.resize(static_cast<size_t>(layout.length), 0);
        for (const PlacedData& placed : layout.placed) {
            const EditedEntry& entry = general.entries[placed.entry];
            if (entry.fromArchive) {
                const std::vector<unsigned char> copy(image.begin() + entry.sourceOffset,
                                                      image.begin() + entry.sourceOffset + entry.size);
                std::copy(copy.begin(), copy.end(), image.begin() + placed.offset);
            } else {
                std::fill_n(image.begin() + placed.offset, entry.size, static_cast<unsigned char>(0xA0 + entry.source));
            }
        }
        size_t written = 0;
        for (const ByteRange& range : layout.regionWrites) {
            std::copy_n(layout.regionBytes.begin() + written, range.size, image.begin() + range.offset);
            written += range.size;
        }
        ArchiveImage before, after;
        std::string why;
        ASSERT_TRUE(ReadArchiveImage(std::string(archive.bytes.begin(), archive.bytes.end()), before, why)) << why;
        ASSERT_TRUE(ReadArchiveImage(std::string(image.begin(), image.end()), after, why)) << why;
        std::vector<std::pair<std::string, std::string>> wanted, got;
        for (const ArchiveImageEntry& entry : before.entries)
            wanted.emplace_back(entry.name, entry.stored);
        const auto sameName = [&](std::string a, std::string b) {
            for (std::string* name : {&a, &b})
                for (char& ch : *name)
                    ch = ch == '/' ? '\\' : c.edit.gameNames ? static_cast<char>(std::tolower(static_cast<unsigned char>(ch))) : ch;
            return a == b;
        };
        for (size_t k = 0; k < c.edit.additions.size(); ++k) {
            const ArchiveEdit::Addition& addition = c.edit.additions[k];
            const std::string bytes(static_cast<size_t>(addition.size), static_cast<char>(0xA0 + k));
            const auto replaced = std::find_if(wanted.begin(), wanted.end(),
                                               [&](const auto& entry) { return sameName(entry.first, addition.name); });
            if (replaced != wanted.end())
                replaced->second = bytes;
            else
                wanted.emplace_back(addition.name, bytes);
        }
        for (const ArchiveImageEntry& entry : after.entries)
            got.emplace_back(entry.name, entry.stored);
        std::sort(wanted.begin(), wanted.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, wanted);
        ArchiveIndex edited;
        ASSERT_EQ(ReadArchiveIndex(image.data(), image.size(), edited, nullptr,
                                   AcceptedSignatures::BigfAndBig4),
                  IndexOutcome::Read);
        EXPECT_EQ(UnusedArchiveBytes(image.data(), image.size(), edited), layout.unusedBytes);
    }
}

TEST(RecordKeepingPlanTest, LeavesEveryOtherEditToTheGeneralPlan)
{
    ArchiveBuilder twice = FourEntries();
    twice.Add("ART\\A.TGA", "x");
    Archive four(FourEntries());
    Archive shared(twice);

    ArchiveEdit deletes = Replacing({{"art\\a.tga", 5}});
    deletes.deletions.push_back(3);
    ArchiveEdit renames = Replacing({{"art\\a.tga", 5}});
    renames.renames.push_back({3, "data\\e.ini"});
    const struct
    {
        const char* what;
        const Archive& archive;
        ArchiveEdit edit;
    } cases[] = {
        {"a new name inside a sorted index", four, Replacing({{"art\\a.tga", 5}, {"art\\new.tga", 5}})},
        {"the same name twice", four, Replacing({{"art\\a.tga", 5}, {"art/a.tga", 6}})},
        {"a name two entries share", shared, Replacing({{"art\\a.tga", 5}}, true)},
        {"a deletion too", four, deletes},
        {"a rename too", four, renames},
        {"nothing added", four, ArchiveEdit()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordKeepingEdit keeping;
        EXPECT_FALSE(FindRecordKeepingEdit(c.archive.bytes.data(), c.archive.bytes.size(),
                                           c.archive.index, c.edit, keeping));
    }
}

TEST(RecordKeepingPlanTest, LeavesDataOutsideTheFileToTheGeneralPlan)
{
    ArchiveBuilder outside = FourEntries();
    outside.Size(3, 5000);  // past the end: the general plan refuses the edit
    Archive archive(outside);
    const ArchiveEdit edit = Replacing({{"art\\a.tga", 5}});
    RecordKeepingEdit keeping;
    ASSERT_TRUE(FindRecordKeepingEdit(archive.bytes.data(), archive.bytes.size(), archive.index,
                                      edit, keeping));
    InPlaceLayout layout;
    std::string problem;
    EXPECT_FALSE(PlanRecordKeepingInPlace(archive.bytes.data(), archive.bytes.size(), archive.index,
                                          archive.format, edit, keeping, layout, problem));
    EXPECT_EQ(problem, "");
}

}  // namespace
