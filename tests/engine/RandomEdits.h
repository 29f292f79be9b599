// Random sequences of edits made through the engine on a real archive file, each held to a
// model the test keeps itself: a map of name to bytes that only the edits chosen here change,
// never read from the programs' output. After every edit the archive is read back by the tests'
// own reader (ArchiveReadBack.h) and must hold exactly the model's entries.
//
// The edits: additions of new names of every length (so the index grows into the data),
// stored plain or packed; replacements with bigger, smaller, equal and empty data; deletions;
// renames longer and shorter; compaction; and any of them written anew. Which, and with what,
// comes from a source of choices: a seeded generator in the test command, the fuzzer's input in
// its target.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

class IEditChoices
{
public:
    virtual ~IEditChoices() = default;
    // A number below `bound` (at least 1).
    virtual uint32_t Below(uint32_t bound) = 0;
    // True once the choices have run out (a fuzzer's input is used up).
    virtual bool Exhausted() const { return false; }
};

class CSeededChoices : public IEditChoices
{
public:
    explicit CSeededChoices(uint32_t seed) : m_random(seed) {}
    uint32_t Below(uint32_t bound) override { return static_cast<uint32_t>(m_random() % bound); }

private:
    std::mt19937 m_random;
};

// What a user gets out of an entry, and whether it must be stored as it is (a file added
// without packing, or a packed entry that was kept; else the entry may be a RefPack stream).
struct ModelEntry
{
    std::string bytes;
    bool storedPlain = true;
    bool operator==(const ModelEntry& other) const
    {
        return bytes == other.bytes && storedPlain == other.storedPlain;
    }
};
using ArchiveModel = std::map<std::string, ModelEntry>;

// One chosen edit: what it is, in words, and the model after it.
struct ChosenEdit
{
    std::string what;
    ArchiveModel after;
    // Makes the edit through the engine; empty when the choices came to no edit.
    std::function<bool(std::string& failure)> run;
};

class CRandomEdits
{
public:
    // Edits the archive at `archive`; the files it adds are written below `sources` first.
    CRandomEdits(std::string archive, std::string sources, IEditChoices& choices);

    // Creates the archive from a few files. False, with `failure` saying why, when it cannot
    // or when the archive read back is not the model.
    bool Start(std::string& failure);

    // Chooses the next edit and writes the files it adds; the model is unchanged until Accept.
    ChosenEdit Choose();
    // Takes the edit's model as the archive's.
    void Accept(const ChosenEdit& edit) { m_model = edit.after; }

    // Chooses an edit, makes it, and checks the archive against the model it should now hold.
    bool Step(std::string& failure);

    const ArchiveModel& Model() const { return m_model; }
    const std::string& ArchivePath() const { return m_archive; }
    size_t Steps() const { return m_step; }

private:
    std::string NewName();
    std::string NewBytes();
    std::string WriteSource(const std::string& name, const std::string& bytes);

    std::string m_archive;
    std::string m_sources;
    IEditChoices& m_choices;
    ArchiveModel m_model;
    size_t m_step = 0;
};

// The archive image `bytes` read by the tests' own reader must hold exactly `model`: the same
// names, each unpacking to its bytes and stored as it is where the model says so; no two
// entries' data overlapping; the header's length word the file's length. False with `failure`
// naming the first difference.
bool ImageHoldsModel(const std::string& bytes, const ArchiveModel& model, std::string& failure);
