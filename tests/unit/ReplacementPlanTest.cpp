// An edit that only replaces entries is laid out in place from the index as read. It must come
// out exactly as the general planner lays out the same edit: the same bytes written where, the
// same data places, length and unused space. And an edit that does anything else is left to
// the general planner.

#include "archive/EditPlan.h"
#include "archive/InPlacePlan.h"
#include "archive/IndexReader.h"
#include "tests/support/ArchiveBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An archive's bytes together with the index and format read back from them, the three things both
// planners take.
struct Archive
{
    explicit Archive(const ArchiveBuilder& builder) : bytes(builder.Bytes())
    {
        // Runs in a constructor, where gtest's ASSERT macros can't be used, so a failed read is
        // recorded and the test goes on with whatever index it left.
        EXPECT_EQ(ReadArchiveIndex(bytes.data(), bytes.size(), index, nullptr,
                                   AcceptedSignatures::BigfAndBig4, &format),
                  IndexOutcome::Read);
    }
    std::vector<unsigned char> bytes;
    ArchiveIndex index;
    ArchiveFormat format = ArchiveFormat::Bigf;
};

// Each addition is a name and the new size of its data; no contents are needed to plan. With
// gameNames, names that differ only in case are the same, while '/' and '\\' match even without
// it.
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
    // The sizes 100, 40, 300 and 7 all differ, so an entry given another's place or size shows up.
    // The cases refer to these entries by number, 0 to 3.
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
    // By growing to 900, data\c.ini gives up 300 bytes. The 250 for art\a.tga no longer fit in its
    // own 100 but do fit there, while data\d.ini shrinks from 7 to 3 and can stay.
    cases.push_back({"several, one into another's old place", FourEntries(),
                     Replacing({{"data\\c.ini", 900}, {"art\\a.tga", 250}, {"data\\d.ini", 3}})});
    cases.push_back({"names as the game looks them up", FourEntries(),
                     Replacing({{"ART/B.TGA", 41}, {"Data/D.ini", 9}}, true)});
    cases.push_back({"either slash", FourEntries(), Replacing({{"data/c.ini", 301}})});

    ArchiveBuilder gaps = FourEntries();
    // The gap before the data is 9 + 4 + 40 = 53 bytes.
    gaps.Gap(std::string(9, '\0') + "L253" + std::string(40, '\x11')).Trailing(std::string(70, 'z'));
    // Starts entry 2 30 bytes later than the builder places it, which leaves those bytes unused
    // after entry 1.
    gaps.Offset(2, static_cast<uint32_t>(gaps.DataOffset(2) + 30));
    cases.push_back({"unused space before, between and after the data", gaps,
                     Replacing({{"art\\a.tga", 60}, {"art\\b.tga", 30}})});

    ArchiveBuilder reversed = FourEntries();
    // Relies on DataOffset giving the builder's own place even after Offset has changed an entry:
    // at i = 2 it asks for entry 1, which was changed one step before.
    for (size_t i = 0; i < 4; ++i)
        reversed.Offset(i, static_cast<uint32_t>(reversed.DataOffset(3 - i)));
    // The sizes must follow the swapped places. Entry 0 now points at the 7 bytes of the old entry
    // 3, and with its own size of 100 it would run on past them.
    reversed.Size(0, 7).Size(1, 300).Size(2, 40).Size(3, 100);
    cases.push_back({"data not in index order", reversed, Replacing({{"art\\b.tga", 200}})});

    ArchiveBuilder unsorted;
    unsorted.Add("z.txt", "zz").Add("a.txt", "aaaa").Add("m.txt", "m");
    // The entries are 0 to 2, so this asks for the place after the last one and puts it in a
    // header word that FourEntries leaves at 0.
    unsorted.HeaderWord4(static_cast<uint32_t>(unsorted.DataOffset(3)));
    cases.push_back({"names not sorted", unsorted, Replacing({{"a.txt", 4}})});
    return cases;
}

TEST(ReplacementPlanTest, LaysOutAsTheGeneralPlanDoes)
{
    for (Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        Archive archive(c.archive);
        std::vector<Replacement> replacements;
        ASSERT_TRUE(FindReplacementsOnly(archive.index, c.edit, replacements));
        // Every addition must have found its entry; one left out would otherwise be dropped from
        // the plan unnoticed.
        ASSERT_EQ(replacements.size(), c.edit.additions.size());

        // The general way takes two steps: PlanEdit lays out the edited archive, then PlanInPlace
        // turns that layout into writes over the old file. Its result is what the direct way below
        // must equal.
        EditLayout general;
        InPlaceLayout expected;
        std::string problem;
        ASSERT_EQ(PlanEdit(archive.bytes.data(), archive.bytes.size(), archive.index,
                           archive.format, c.edit, general, problem),
                  EditVerdict::Planned);
        ASSERT_TRUE(PlanInPlace(archive.bytes.data(), archive.bytes.size(), archive.format,
                                general, expected, problem));

        InPlaceLayout layout;
        ASSERT_TRUE(PlanReplacementsInPlace(archive.bytes.data(), archive.bytes.size(),
                                            archive.index, archive.format, c.edit, replacements,
                                            layout, problem))
            << problem;
        EXPECT_EQ(layout.length, expected.length);
        EXPECT_EQ(layout.unusedBytes, expected.unusedBytes);
        // Compared with 0 and not with the general plan, because replacing entries must leave the
        // data of all the others where it is.
        EXPECT_EQ(layout.moved, 0u);
        // The sizes are asserted before the loop, since unequal lists would be read past the end
        // of the shorter one.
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
        // The loop above checks where the writes go; this checks what they put there.
        EXPECT_EQ(layout.regionBytes, expected.regionBytes);
        EXPECT_FALSE(layout.regionWrites.empty());  // the header words at least
    }
}

TEST(ReplacementPlanTest, LeavesEveryOtherEditToTheGeneralPlan)
{
    // Differs from the first entry only in case, so under the games' rules one name means two
    // entries and there is no single one to replace.
    ArchiveBuilder twice = FourEntries();
    twice.Add("ART\\A.TGA", "x");
    Archive four(FourEntries());
    Archive shared(twice);

    ArchiveEdit deletes = Replacing({{"art\\a.tga", 5}});
    // An entry other than the replaced one. The replacement would be accepted alone, as the test
    // below shows, so only the deletion can be the reason for the refusal.
    deletes.deletions.push_back(3);
    ArchiveEdit renames = Replacing({{"art\\a.tga", 5}});
    renames.renames.push_back({3, "data\\e.ini"});
    const struct
    {
        const char* what;
        const Archive& archive;
        ArchiveEdit edit;
    } cases[] = {
        {"a new name", four, Replacing({{"art\\a.tga", 5}, {"art\\new.tga", 5}})},
        {"the same name twice", four, Replacing({{"art\\a.tga", 5}, {"art/a.tga", 6}})},
        {"a name two entries share", shared, Replacing({{"art\\a.tga", 5}}, true)},
        {"a deletion too", four, deletes},
        {"a rename too", four, renames},
        {"nothing added", four, ArchiveEdit()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Replacement> replacements;
        EXPECT_FALSE(FindReplacementsOnly(c.archive.index, c.edit, replacements));
    }
}

TEST(ReplacementPlanTest, LeavesDataThatCannotStayToTheGeneralPlan)
{
    ArchiveBuilder inIndex = FourEntries();
    inIndex.Offset(3, 20);  // inside the index: the general plan moves it
    ArchiveBuilder outside = FourEntries();
    outside.Size(3, 5000);  // past the end: the general plan refuses the edit
    for (const ArchiveBuilder* builder : {&inIndex, &outside}) {
        Archive archive(*builder);
        const ArchiveEdit edit = Replacing({{"art\\a.tga", 5}});
        std::vector<Replacement> replacements;
        // The edit itself is only a replacement, so this step accepts it. Where the data lies is
        // looked at in the next step, so a caller must be ready to turn to the general planner
        // after either one.
        ASSERT_TRUE(FindReplacementsOnly(archive.index, edit, replacements));
        InPlaceLayout layout;
        std::string problem;
        EXPECT_FALSE(PlanReplacementsInPlace(archive.bytes.data(), archive.bytes.size(),
                                             archive.index, archive.format, edit, replacements,
                                             layout, problem));
        // An empty problem means "use the general planner", not "the edit failed". Any message for
        // the user is left to that planner.
        EXPECT_EQ(problem, "");
    }
}

}  // namespace
