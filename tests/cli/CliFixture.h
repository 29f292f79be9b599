// What every tarnquil-cli test shares: a fresh folder of its own (work/ for archives and
// output, io/ for the captured streams), and the program run in work/.
#pragma once

#include "ArchiveBuilder.h"
#include "CliRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class CliTest : public ::testing::Test
{
protected:
    void SetUp() override;

    // Runs tarnquil-cli in work/.
    CliResult Run(const std::vector<std::string>& args) const;

    // Paths below work/, relative ones written with '/'.
    std::string Work(const std::string& relative = std::string()) const;
    void WriteFile(const std::string& relative, const std::string& bytes) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;
    void MakeFolder(const std::string& relative) const;
    void RemoveFolder(const std::string& relative) const;
    void WriteArchive(const ArchiveBuilder& archive, const std::string& relative = "test.hog") const;

    // Every file below a folder of work/: path relative to it, '/'-separated, and its bytes.
    std::map<std::string, std::string> FilesBelow(const std::string& relative) const;
    // Names directly in a folder of work/, sorted.
    std::vector<std::string> NamesIn(const std::string& relative) const;

    // Makes `folder` (a native path, such as a folder on a small volume) the test's work/:
    // the program runs there and the paths above are relative to it.
    void MoveWorkTo(const std::string& folder);

    // Names in the test's own folder, the parent of work/.
    std::vector<std::string> NamesInRoot() const;

private:
    std::string m_root;
    std::string m_work;
    std::string m_io;
};

// `size` bytes of a fixed pseudo-random sequence: file contents that show a misplaced byte.
std::string GeneratedBytes(size_t size, unsigned seed);

// The directory of archives written by other tools; empty when absent.
std::string RealFixturesDir();
std::string RealFixture(const std::string& name);

// The 64 KiB tmpfs that the full-disk tests write into (tests/hostile/small-volume.sh mounts
// it around the suite); empty, with the reason in `why`, when it could not be mounted.
std::string SmallVolumeDir(std::string& why);
