#pragma once

#include "engine/ArchiveStack.h"
#include "engine/MountSource.h"
#include "engine/MountTree.h"
#include "engine/MountedFile.h"
#include "engine/UnpackedCache.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A stack as a mount serves it, one version of it: what the game sees, each name's winning
// copy, laid out as extract over the stack writes it (the same rules as CMountTree, over the
// winners in the stack's name order). An archive's copy is read from its range of the archive
// by positioned reads, on a descriptor of the archive opened again for the mount (never
// through the stack's mapped view, so a file that shrinks gives a failed read rather than
// SIGBUS), under the archive's shared lock (CMountedFile); a loose file is opened at each
// read, and a read fails once its size is no longer the one shown. A new version opens the
// same layers again. Safe from any number of threads at once. POSIX only.
class CMountedStack : public IMountSource
{
public:
    using Reporter = std::function<void(const std::string&)>;

    // Builds the tree from the opened stack, which need not outlive this. Every winner left out
    // ("LAYER: entry N "NAME": left out: REASON") and every archive layer that cannot be opened
    // again goes to `report`. With `decompress`, copies stored RefPack-compressed show their
    // unpacked size and bytes. False when an archive layer changed between the stack's
    // opening and this (its copies are left out; a new version should be read).
    bool Open(const CArchiveStack& stack, bool decompress, const Reporter& report);
    // Where a stream found broken while serving is reported, once per file.
    void SetReporter(Reporter report) { m_report = std::move(report); }

    const CMountTree& Tree() const override { return m_tree; }
    // The first readable layer's status, with the bytes shown in st_size.
    const struct stat& SourceStatus() const override { return m_status; }
    int PlanRead(uint32_t id, uint64_t offset, size_t size, ReadPlan& plan) const override;

    // The worst of the archive layers'.
    MountFreshness Freshness() const override;
    std::unique_ptr<IMountSource> ReadAgain(std::string& reason) const override;
    std::vector<std::string> ArchivePaths() const override;

private:
    // One winner the tree may show; the tree's entry numbers are places in m_shown.
    struct Shown
    {
        uint32_t layer = 0;
        uint32_t entry = 0;    // its number in its layer
        uint64_t offset = 0;   // an archive's copy: where its data starts
        uint32_t size = 0;     // its bytes as stored
        bool packed = false;
    };

    void AddWinner(const CArchiveStack& stack, StackCopy copy, bool decompress, const Reporter& report);
    int PlanLooseRead(const Shown& shown, uint64_t offset, ReadPlan& plan) const;
    std::string Message(const Shown& shown, const std::string& text) const;

    std::vector<std::string> m_layerPaths;
    std::vector<LayerSource> m_sources;                         // by layer, absolute
    bool m_decompress = false;
    std::vector<std::unique_ptr<CMountedFile>> m_archives;     // by layer: null but for archives
    std::vector<std::string> m_loosePaths;                      // by place in m_shown, "" for archives
    std::deque<std::string> m_names;                            // the tree's names point here
    std::vector<Shown> m_shown;
    CMountTree m_tree;
    struct stat m_status = {};
    Reporter m_report;
    CUnpackedCache m_unpacked;
};
