// Random edits made in the editor's table as its commands make them (add, replace keeping the
// entry's packing, rename, delete, store compressed or plain, undo), then saved as Save saves
// them; the saved file, read back by the tests' own reader, must hold exactly the entries of a
// model the test keeps itself. The window then goes on with the table the save gives, as after
// Save, and edits again. TARNQUIL_RANDOM_EDITS sets the saves per seed (default 25).
#include "archive/RefPackEncoder.h"
#include "editor/SaveEntries.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/ArchiveModel.h"
#include "tests/unit/EditorFolderTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

class MessageLog : public IOperationCallback
{
public:
    void OnMessage(MessageKind, const std::string& text) override { messages += text + "\n"; }
    std::string messages;
};

size_t SavesPerSeed()
{
    const char* set = std::getenv("TARNQUIL_RANDOM_EDITS");
    return set ? static_cast<size_t>(std::atoi(set)) / 2 : 25;
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class EditorSaveModelTest : public EditorFolderTest
{
protected:
    // The live slots' names, in slot order.
    static std::vector<size_t> LiveSlots(const CEntryTable& table)
    {
        std::vector<size_t> slots;
        for (size_t slot = 0; slot < table.SlotCount(); ++slot)
            if (table.Slot(slot).live)
                slots.push_back(slot);
        return slots;
    }

    // One change to the table, as a command of the window makes it, and the same to `model`.
    // Files it adds are written under `files`. False when the choices came to no change.
    bool ChangeTable(CEntryTable& table, ArchiveModel& model, IEditChoices& choices, const std::string& files,
                     std::string& what)
    {
        const std::vector<size_t> live = LiveSlots(table);
        const uint32_t kind = live.empty() ? 0 : choices.Below(6);
        const size_t slot = live.empty() ? 0 : live[choices.Below(static_cast<uint32_t>(live.size()))];
        CEntryTable::Step step(table);
        if (kind == 0) {
            EditorEntry entry;
            entry.name = RandomEntryName(choices);
            if (table.Find(entry.name) >= 0 || ClashesAsFolder(entry.name, model, {}))
                return false;
            const std::string bytes = RandomEntryBytes(choices);
            entry.sourcePath = WriteFile(files + std::to_string(m_nFile++), bytes);
            entry.size = entry.storedSize = bytes.size();
            entry.compressed = choices.Below(3) == 0;
            step.Append(entry);
            model[entry.name] = {bytes, !entry.compressed};
            what = "add " + entry.name + (entry.compressed ? ", compressed" : "");
        } else {
            EditorEntry entry = table.Slot(slot);
            ModelEntry& was = model.at(entry.name);
            if (kind == 1) {
                // The replacing file keeps the entry's place, name and packing.
                std::string bytes = RandomEntryBytes(choices);
                if (choices.Below(3) == 0)
                    bytes.resize(was.bytes.size(), 'r');
                entry.sourcePath = WriteFile(files + std::to_string(m_nFile++), bytes);
                entry.size = entry.storedSize = bytes.size();
                was = {bytes, !entry.compressed};
                what = "replace " + entry.name;
            } else if (kind == 2) {
                const std::string name = choices.Below(2) ? entry.name + "_" + RandomEntryName(choices)
                                                          : RandomEntryName(choices);
                const ModelEntry kept = was;
                model.erase(entry.name);
                if (table.Find(name) >= 0 || ClashesAsFolder(name, model, {})) {
                    model[entry.name] = kept;
                    return false;
                }
                what = "rename " + entry.name + " to " + name;
                entry.name = name;
                model[name] = kept;
            } else if (kind == 3) {
                entry.live = false;
                what = "delete " + entry.name;
                model.erase(entry.name);
            } else {
                entry.compressed = !entry.compressed;
                was.storedPlain = !entry.compressed;
                what = (entry.compressed ? "store compressed " : "store plain ") + entry.name;
            }
            step.Set(slot, entry);
        }
        step.Commit(what);
        return true;
    }

    size_t m_nFile = 0;
};

TEST_F(EditorSaveModelTest, EverySaveHoldsTheEntriesOfTheModel)
{
    size_t saves = 0, changes = 0;
    for (const uint32_t seed : {11u, 12u, 13u, 14u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        CSeededChoices choices(seed);
        ArchiveModel model;
        ArchiveBuilder builder;
        for (uint32_t i = 0, count = 1 + choices.Below(6); i < count; ++i) {
            const std::string name = "start\\" + RandomEntryName(choices);
            if (model.count(name) || ClashesAsFolder(name, model, {}))
                continue;
            std::string bytes = RandomEntryBytes(choices);
            if (choices.Below(3) == 0 && !bytes.empty()) {
                // Packed on disk, as other tools pack INI files.
                const std::vector<uint8_t> stream =
                    EncodeRefPack(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
                builder.Add(name, std::string(stream.begin(), stream.end()));
                model[name] = {bytes, false};
            } else {
                builder.Add(name, bytes);
                model[name] = {bytes, true};
            }
        }
        const std::string archive = Path("seed" + std::to_string(seed) + ".big");
        builder.WriteTo(archive);
        CEntryTable table;
        ReadAsTheWindowDoes(archive, table);

        // The model before each change, for Undo: the history goes on across saves, as far
        // back as the table can still undo.
        std::vector<ArchiveModel> before;
        for (size_t save = 0; save < SavesPerSeed(); ++save) {
            std::string done;
            for (uint32_t i = 0, count = 1 + choices.Below(4); i < count; ++i) {
                std::string what;
                if (!before.empty() && !table.CanUndo())
                    before.clear();  // a step whose bytes the last save dropped, and all before it
                if (!before.empty() && choices.Below(8) == 0) {
                    table.Undo();
                    model = before.back();
                    before.pop_back();
                    done += "; undo";
                    continue;
                }
                ArchiveModel was = model;
                if (!ChangeTable(table, model, choices, "seed" + std::to_string(seed) + "-file", what))
                    continue;
                before.push_back(std::move(was));
                done += "; " + what;
                ++changes;
            }
            SCOPED_TRACE("save " + std::to_string(save) + done);
            MessageLog callback;
            SavedArchive saved;
            ASSERT_EQ(SaveEntries(table, {archive, archive, table.Format()}, callback, &saved), OperationStatus::Done)
                << callback.messages;
            std::string failure;
            ASSERT_TRUE(ImageHoldsModel(Contents(archive), model, failure)) << failure;
            ++saves;
            // As the window goes on after Save; now and then as after opening the file again.
            if (choices.Below(5) == 0) {
                ReadAsTheWindowDoes(archive, table);
                before.clear();
            } else
                table.TakeSaved(saved.entries, saved.format, saved.sorted, saved.packingKnown);
        }
    }
    std::printf("%zu saves of %zu changes checked against the model\n", saves, changes);
}

}  // namespace
