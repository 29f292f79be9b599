// Every kind of edit, and create, cut off by a power failure at every point: each state the
// disk could hold then (PowerCutModel) is built in a folder of its own, recovered as the next
// command that opens the archive recovers it, and must hold exactly the old archive, byte for
// byte, or an archive that holds the entries the edit was to leave, as the test's own reader
// reads it and as the test says they should be (never as the writer wrote them), and nothing
// beside it; once the operation has returned, the new entries. Random edits (RandomEdits.h)
// go through the same. Then the same with a flush, the journal or the folder flushes left
// out of the record, which must show torn archives.
//
// Built on POSIX only, where the file services record their events.
//
// TARNQUIL_POWER_CUT_STATES sets the random states per point of the record (default 6);
// scripts/power-cut-long.sh runs it with many more.
#include "EngineFixture.h"
#include "PowerCutModel.h"
#include "RandomEdits.h"

#include "engine/CreateArchive.h"
#include "engine/EditArchive.h"
#include "engine/RecoverArchive.h"
#include "platform/FileEventLog.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;
using platform::FileEvent;
using platform::FileEventKind;

namespace {

int RandomStatesPerPoint()
{
    const char* set = std::getenv("TARNQUIL_POWER_CUT_STATES");
    return set ? std::atoi(set) : 6;
}

class CQuiet : public IOperationCallback
{
};

struct Outcome
{
    size_t states = 0;
    std::vector<std::string> failures;  // the first few
};

class PowerCut : public EngineTest
{
public:
    void SetUp() override
    {
        EngineTest::SetUp();
        MakeFolder("work");
        MakeFolder("sources");
        MakeFolder("state");
    }

    std::string Archive() const { return Path("work") + "/a.big"; }
    std::string Source(const std::string& name, const std::string& bytes) const
    {
        WriteFile("sources/" + name, bytes);
        return Path("sources/" + name);
    }

    // The archive most cases edit: five entries over a dozen sectors, data right after the index.
    static ArchiveBuilder FiveEntries()
    {
        ArchiveBuilder builder;
        builder.Add("a.txt", GeneratedBytes(700, 1))
            .Add("b.txt", GeneratedBytes(1500, 2))
            .Add("c.txt", GeneratedBytes(300, 3))
            .Add("d.dat", GeneratedBytes(2000, 4))
            .Add("e.txt", GeneratedBytes(100, 5));
        return builder;
    }

    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Runs `operation` on the archive in work/ with a file event log, and gives the log.
    std::vector<FileEvent> Record(const std::function<void()>& operation)
    {
        platform::CFileEventLog log;
        operation();
        return log.Events();
    }

    // Builds every state of `events` in state/, recovers it and compares it with the old
    // archive and with `wanted`, the entries the operation was to leave.
    Outcome Check(const FolderImage& before, const std::vector<FileEvent>& events,
                  const ArchiveModel& wanted, int randomStates) const
    {
        const std::string old = before.count("a.big") ? before.at("a.big") : std::string();
        const CPowerCutModel model(Path("work"), before);
        std::mt19937 random(20261217);
        Outcome outcome;
        const std::string state = Path("state");
        for (size_t count = 0; count <= events.size(); ++count) {
            const std::vector<FolderImage> states = model.StatesAfter(events, count, randomStates, random);
            for (size_t variant = 0; variant < states.size(); ++variant) {
                ++outcome.states;
                fs::remove_all(state);
                fs::create_directories(state);
                for (const auto& file : states[variant])
                    std::ofstream(state + "/" + file.first, std::ios::binary) << file.second;
                CQuiet quiet;
                RecoverInterruptedWrites(state + "/a.big", quiet);
                FolderImage after;
                for (const auto& file : fs::directory_iterator(state))
                    after[file.path().filename().string()] = Contents(file.path().string());
                const bool isOld = old.empty() ? after.empty() : after == FolderImage{{"a.big", old}};
                std::string why;
                const bool isNew = after.size() == 1 && after.count("a.big") &&
                                   ImageHoldsModel(after.at("a.big"), wanted, why);
                const bool returned = count == events.size();
                if ((returned && isNew) || (!returned && (isOld || isNew)))
                    continue;
                if (outcome.failures.size() < 3) {
                    std::string files;
                    for (const auto& file : after)
                        files += " " + file.first + " (" + std::to_string(file.second.size()) + " bytes" +
                                 (file.first == "a.big" && file.second == old ? ", the old archive"
                                  : file.first == "a.big"                     ? ", " + why
                                                                              : std::string()) +
                                 ")";
                    outcome.failures.push_back("after event " + std::to_string(count) + " of " +
                                               std::to_string(events.size()) + ", state " +
                                               std::to_string(variant) + ":" + files);
                }
            }
        }
        return outcome;
    }

    FolderImage Before() const
    {
        FolderImage image;
        for (const auto& file : fs::directory_iterator(Path("work")))
            image[file.path().filename().string()] = Contents(file.path().string());
        return image;
    }

    EditResult Add(const std::vector<std::string>& sources, bool rewrite = false)
    {
        COpenedArchive archive;
        OpenArchive(Archive(), archive);
        AddRequest request;
        request.sources = sources;
        request.rewrite = rewrite;
        RecordingCallback callback;
        const EditResult result = AddToArchive(Archive(), archive, request, callback);
        EXPECT_THAT(callback.Messages(MessageKind::Error), ::testing::IsEmpty());
        return result;
    }

    EditResult Edit(const ArchiveEdit& edit)
    {
        COpenedArchive archive;
        OpenArchive(Archive(), archive);
        RecordingCallback callback;
        const EditResult result = ApplyArchiveEdit(Archive(), archive, edit, nullptr, callback);
        EXPECT_THAT(callback.Messages(MessageKind::Error), ::testing::IsEmpty());
        return result;
    }
};

struct EditCase
{
    const char* name;
    bool inPlace;  // the path the edit is meant to take
    std::function<EditResult(PowerCut&)> run;
    std::function<void(ArchiveModel&)> expect;  // what it does to FiveEntries' entries
};

// The entries of FiveEntries, as the test wrote them.
ArchiveModel FiveEntriesModel()
{
    ArchiveModel model;
    const ArchiveBuilder builder = PowerCut::FiveEntries();
    for (size_t i = 0; i < builder.EntryCount(); ++i)
        model[builder.EntryName(i)] = {builder.EntryData(i), true};
    return model;
}

void PrintTo(const EditCase& edit, std::ostream* out)
{
    *out << edit.name;
}

class PowerCutDuringEdit : public PowerCut, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(PowerCutDuringEdit, LeavesTheOldArchiveOrTheNewOneAndNothingBeside)
{
    WriteArchive(FiveEntries(), "work/a.big");
    const FolderImage before = Before();
    EditResult result;
    const std::vector<FileEvent> events = Record([&] { result = GetParam().run(*this); });
    ASSERT_EQ(result.status, OperationStatus::Done);
    EXPECT_EQ(result.inPlace, GetParam().inPlace);
    ArchiveModel wanted = FiveEntriesModel();
    GetParam().expect(wanted);

    const Outcome outcome = Check(before, events, wanted, RandomStatesPerPoint());
    EXPECT_THAT(outcome.failures, ::testing::IsEmpty());
    std::printf("%s: %zu events, %zu power-cut states checked\n", GetParam().name, events.size(),
                outcome.states);
}

const EditCase kEditCases[] = {
    {"replace with bigger data", true,
     [](PowerCut& t) { return t.Add({t.Source("b.txt", GeneratedBytes(2600, 9))}); },
     [](ArchiveModel& m) { m["b.txt"] = {GeneratedBytes(2600, 9), true}; }},
    {"replace with smaller data", true,
     [](PowerCut& t) { return t.Add({t.Source("d.dat", GeneratedBytes(900, 9))}); },
     [](ArchiveModel& m) { m["d.dat"] = {GeneratedBytes(900, 9), true}; }},
    {"replace with data of the same size", true,
     [](PowerCut& t) { return t.Add({t.Source("b.txt", GeneratedBytes(1500, 9))}); },
     [](ArchiveModel& m) { m["b.txt"] = {GeneratedBytes(1500, 9), true}; }},
    {"add, the index growing into the data", true,
     [](PowerCut& t) { return t.Add({t.Source("ab.txt", GeneratedBytes(1100, 9))}); },
     [](ArchiveModel& m) { m["ab.txt"] = {GeneratedBytes(1100, 9), true}; }},
    {"add a small file, the index growing over the first entry", true,
     [](PowerCut& t) { return t.Add({t.Source("x.txt", GeneratedBytes(11, 9))}); },
     [](ArchiveModel& m) { m["x.txt"] = {GeneratedBytes(11, 9), true}; }},
    {"delete", true,
     [](PowerCut& t) {
         ArchiveEdit edit;
         edit.deletions = {2};
         return t.Edit(edit);
     },
     [](ArchiveModel& m) { m.erase("c.txt"); }},
    {"rename longer", true,
     [](PowerCut& t) {
         ArchiveEdit edit;
         edit.renames = {{4, "sounds\\a much longer name.txt"}};
         return t.Edit(edit);
     },
     [](ArchiveModel& m) {
         m["sounds\\a much longer name.txt"] = m.at("e.txt");
         m.erase("e.txt");
     }},
    {"rename shorter", true,
     [](PowerCut& t) {
         ArchiveEdit edit;
         edit.renames = {{3, "d"}};
         return t.Edit(edit);
     },
     [](ArchiveModel& m) {
         m["d"] = m.at("d.dat");
         m.erase("d.dat");
     }},
    {"replace written anew", false,
     [](PowerCut& t) { return t.Add({t.Source("b.txt", GeneratedBytes(2600, 9))}, true); },
     [](ArchiveModel& m) { m["b.txt"] = {GeneratedBytes(2600, 9), true}; }},
    {"compaction", false,
     [](PowerCut& t) {
         ArchiveEdit edit;
         edit.deletions = {1};
         edit.rewrite = true;
         return t.Edit(edit);
     },
     [](ArchiveModel& m) { m.erase("b.txt"); }},
    {"an edit that would leave too much unused space", false,
     [](PowerCut& t) {
         ArchiveEdit edit;
         edit.deletions = {1, 3};
         return t.Edit(edit);
     },
     [](ArchiveModel& m) {
         m.erase("b.txt");
         m.erase("d.dat");
     }},
};

INSTANTIATE_TEST_SUITE_P(EveryKind, PowerCutDuringEdit, ::testing::ValuesIn(kEditCases),
                         [](const ::testing::TestParamInfo<EditCase>& info) {
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST_F(PowerCut, DuringCreateLeavesNoArchiveOrTheWholeOne)
{
    for (const bool replacing : {false, true}) {
        SCOPED_TRACE(replacing ? "over an archive" : "a new archive");
        fs::remove(Archive());
        if (replacing)
            WriteArchive(FiveEntries(), "work/a.big");
        const FolderImage before = Before();
        CreateRequest request;
        request.target = Archive();
        request.sources = {Source("x.txt", GeneratedBytes(1800, 7)), Source("y.txt", GeneratedBytes(600, 8))};
        OperationStatus status = OperationStatus::Failed;
        RecordingCallback callback;
        const std::vector<FileEvent> events = Record([&] { status = CreateArchive(request, callback); });
        ASSERT_EQ(status, OperationStatus::Done);
        const ArchiveModel wanted{{"x.txt", {GeneratedBytes(1800, 7), true}},
                                  {"y.txt", {GeneratedBytes(600, 8), true}}};
        const Outcome outcome = Check(before, events, wanted, RandomStatesPerPoint());
        EXPECT_THAT(outcome.failures, ::testing::IsEmpty());
        std::printf("create %s: %zu events, %zu power-cut states checked\n",
                    replacing ? "over an archive" : "anew", events.size(), outcome.states);
    }
}

// Random edits of every kind (RandomEdits.h), one after another on one archive, each cut off
// at every point.
TEST_F(PowerCut, DuringRandomEditsLeavesTheOldArchiveOrTheEditedEntries)
{
    CSeededChoices choices(20261218);
    CRandomEdits run(Archive(), Path("sources"), choices);
    std::string failure;
    ASSERT_TRUE(run.Start(failure)) << failure;
    size_t edits = 0, states = 0;
    for (int i = 0; i < 30; ++i) {
        const ChosenEdit edit = run.Choose();
        if (!edit.run)
            continue;
        SCOPED_TRACE(edit.what);
        const FolderImage before = Before();
        bool done = false;
        const std::vector<FileEvent> events = Record([&] { done = edit.run(failure); });
        ASSERT_TRUE(done) << failure;
        const Outcome outcome = Check(before, events, edit.after, 2);
        ASSERT_THAT(outcome.failures, ::testing::IsEmpty());
        run.Accept(edit);
        ++edits;
        states += outcome.states;
    }
    std::printf("%zu random edits, %zu power-cut states checked\n", edits, states);
}

// Each safeguard taken out of the record of an edit in place must show: the states the
// simulator builds then include torn archives, or the old one after the edit returned.
TEST_F(PowerCut, WithoutAJournalFlushTheJournalOrTheFolderFlushesArchivesTear)
{
    WriteArchive(FiveEntries(), "work/a.big");
    const FolderImage before = Before();
    const std::string replacement = Source("b.txt", GeneratedBytes(2600, 9));
    const std::vector<FileEvent> events = Record([&] { Add({replacement}); });
    const std::string journal = Archive() + ".journal";
    ArchiveModel wanted = FiveEntriesModel();
    wanted["b.txt"] = {GeneratedBytes(2600, 9), true};
    ASSERT_TRUE(Check(before, events, wanted, 20).failures.empty());

    const struct
    {
        const char* left;
        std::function<bool(const FileEvent&)> out;
    } kLeftOut[] = {
        {"the journal's flush",
         [&](const FileEvent& e) { return e.kind == FileEventKind::Flush && e.path == journal; }},
        {"the journal", [&](const FileEvent& e) { return e.path == journal; }},
        {"the folder flushes", [&](const FileEvent& e) { return e.kind == FileEventKind::FlushFolder; }},
    };
    for (const auto& mutation : kLeftOut) {
        SCOPED_TRACE(std::string("without ") + mutation.left);
        std::vector<FileEvent> mutated;
        for (const FileEvent& event : events)
            if (!mutation.out(event))
                mutated.push_back(event);
        ASSERT_LT(mutated.size(), events.size());
        const Outcome outcome = Check(before, mutated, wanted, 20);
        EXPECT_FALSE(outcome.failures.empty());
        for (const std::string& failure : outcome.failures)
            std::printf("without %s: %s\n", mutation.left, failure.c_str());
    }
}

}  // namespace
