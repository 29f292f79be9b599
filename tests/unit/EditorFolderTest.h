#pragma once

// A folder of its own for each test of the editor's model, and an archive read into a table as
// the window reads it.
#include "editor/ReadEntries.h"
#include "tests/support/TestScratchName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

class EditorFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = (std::filesystem::temp_directory_path() / ("tarnquil-unit-" + SanitizedTestName())).string();
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Path(const std::string& name) const { return (std::filesystem::path(m_dir) / name).string(); }
    std::string WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }
    // Its index, then which entries are packed, found to the end.
    static void ReadAsTheWindowDoes(const std::string& archive, CEntryTable& table)
    {
        std::vector<EditorEntry> entries;
        ArchiveFormat format;
        bool sorted;
        std::string reason;
        ASSERT_TRUE(ReadEditorEntries(archive, entries, format, sorted, reason)) << reason;
        table.Load(std::move(entries), format, sorted);
        std::vector<PackedEntry> packed;
        ASSERT_TRUE(FindPackedEntries(archive, packed, [] { return false; }, reason)) << reason;
        for (const PackedEntry& entry : packed)
            table.MarkPacked(entry.origin, entry.unpackedSize);
        table.PackingFound();
    }

    std::string m_dir;
};
