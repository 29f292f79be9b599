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

#include "ArchiveModel.h"

#include <cstdint>
#include <functional>
#include <string>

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
    std::string WriteSource(const std::string& name, const std::string& bytes);

    std::string m_archive;
    std::string m_sources;
    IEditChoices& m_choices;
    ArchiveModel m_model;
    size_t m_step = 0;
};

