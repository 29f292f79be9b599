#pragma once

#include "engine/FolderFiles.h"
#include "engine/OpenedArchive.h"
#include "engine/OperationCallback.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Archives and folders seen as one, the way a game of the family sees them: the layers in
// precedence order, highest first, and for each name (GameName.h) the copies that hold it.
// The first copy of a name is the one the game uses; the others are shadowed by it. Within one
// archive that holds a name twice the later entry wins, as the game's index of an archive
// keeps the last record of a name.
//
// Memory grows with the entries and not with their names: names are read where they lie (in
// an archive's mapped view, or in a folder layer's list), and each name costs one hash slot,
// one group record and one copy record.

enum class LayerKind
{
    Archive,  // an archive file of the family
    Folder,   // the loose files below a folder, named relative to it with '\'
};

// What a layer is made from.
struct LayerSource
{
    LayerKind kind = LayerKind::Archive;
    std::string path;
};

// A folder at `path` makes a Folder layer; anything else (a missing path too) an Archive one.
LayerSource LayerSourceFor(const std::string& path);

// One layer as opened.
struct StackLayer
{
    LayerKind kind = LayerKind::Archive;
    std::string path;
    bool readable = false;          // false: reported, and it holds no copies
    COpenedArchive archive;         // Archive
    std::vector<FolderFile> files;  // Folder: its loose files, by name

    uint32_t Count() const;
    const char* Name(uint32_t entry) const;
    uint64_t Size(uint32_t entry) const;
};

// One copy of a name: which layer, and which entry of it (for a folder, which of its files).
struct StackCopy
{
    uint32_t layer = 0;
    uint32_t entry = 0;
};

enum class CopyComparison
{
    Same,        // the same bytes
    Differs,     // other bytes (or another size)
    Unreadable,  // the bytes of one of them cannot be read; `problem` says why
};

// The bytes of one copy: a range of an archive's view, or a loose file mapped on its own.
class CCopyBytes
{
public:
    const unsigned char* Data() const { return m_pData; }
    uint64_t Size() const { return m_nSize; }

private:
    friend class CArchiveStack;
    CReadOnlyFileMapping m_file;
    const unsigned char* m_pData = nullptr;
    uint64_t m_nSize = 0;
};

class CArchiveStack
{
public:
    // Opens every source, in the order given (highest precedence first), and indexes the
    // names. A source that cannot be read is reported (an Error message, "PATH: REASON") and
    // stays a layer that holds nothing, so the rest is still served and the layer numbers
    // stay those of `sources`. The number of layers that could be read comes back.
    size_t Open(const std::vector<LayerSource>& sources, IOperationCallback& callback);

    size_t LayerCount() const { return m_layers.size(); }
    const StackLayer& Layer(size_t layer) const { return *m_layers[layer]; }

    // Names are numbered in the order of their winning copies' layers, and within a layer in
    // the order the name first comes in it.
    size_t NameCount() const { return m_groups.size(); }
    StackCopy Winner(size_t name) const { return m_copies[m_groups[name].head].copy; }
    uint32_t CopyCount(size_t name) const { return m_groups[name].copies; }
    // How many layers hold the name: more than one makes it a conflict.
    uint32_t LayersHolding(size_t name) const { return m_groups[name].layers; }
    // Every copy of the name, the winner first.
    void Copies(size_t name, std::vector<StackCopy>& copies) const;
    // The name that `text` is to the game; false when no layer holds it.
    bool Find(const char* text, size_t& name) const;

    const char* NameOf(StackCopy copy) const { return Layer(copy.layer).Name(copy.entry); }
    uint64_t SizeOf(StackCopy copy) const { return Layer(copy.layer).Size(copy.entry); }

    // The copy's bytes; false with the reason when they lie outside the archive file or the
    // loose file cannot be read.
    bool OpenBytes(StackCopy copy, CCopyBytes& bytes, std::string& problem) const;

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    struct CopyRecord
    {
        StackCopy copy;
        uint32_t next;
    };
    struct Group
    {
        uint32_t hash;
        uint32_t head, tail;
        uint32_t beforeTailRun;  // the copy before the tail layer's copies, or kNone
        uint32_t copies, layers;
    };

    bool IndexNames(IOperationCallback& callback);
    void AddCopy(StackCopy copy, uint32_t hash);

    std::vector<std::unique_ptr<StackLayer>> m_layers;
    std::vector<CopyRecord> m_copies;
    std::vector<Group> m_groups;
    std::vector<uint32_t> m_slots;  // group number + 1 by hash, 0 empty; a power of two long
};
