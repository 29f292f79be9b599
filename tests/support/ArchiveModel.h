#pragma once

// What an archive should hold, kept by a test itself and never read from the programs'
// output: a map of name to the bytes a user gets out. Random edits choose names and bytes
// from a source of choices (a seeded generator, or a fuzzer's input), change the model, and
// hold the archive the programs wrote to it through the tests' own reader (ArchiveReadBack.h).

#include "ArchiveReadBack.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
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

// A new entry name: lower-case letters, digits and '_', in up to two folders, of every length
// (so that the index grows by a little and by a lot), with the extensions mods are made of.
inline std::string RandomEntryName(IEditChoices& choices)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789_";
    static const char* const kKinds[] = {".ini", ".tga", ".dds", ".wav", ".map", ".str", ".w3d", ""};
    // Lengths of every size, so the index grows by a little and by a lot.
    const uint32_t length = 1 + (choices.Below(4) == 0 ? choices.Below(120) : choices.Below(12));
    std::string name;
    const uint32_t folders = choices.Below(3);
    for (uint32_t f = 0; f < folders; ++f)
        name += std::string(1, kLetters[choices.Below(26)]) + kLetters[choices.Below(26)] + "\\";
    std::string leaf;
    for (uint32_t i = 0; i < length; ++i)
        leaf += kLetters[choices.Below(sizeof kLetters - 1)];
    // Windows keeps device names for itself, whatever follows them.
    static const char* const kDevices[] = {"con", "prn", "aux", "nul", "com", "lpt"};
    for (const char* device : kDevices)
        if (leaf.compare(0, 3, device) == 0 && (leaf.size() == 3 || (leaf.size() == 4 && std::isdigit(static_cast<unsigned char>(leaf[3])))))
            leaf = "_" + leaf;
    return name + leaf + kKinds[choices.Below(8)];
}

// Data of every size from nothing to 200 KB: INI text with Windows line ends (which packs
// well) or noise; never starting as a RefPack stream does, which a read would take for one.
inline std::string RandomEntryBytes(IEditChoices& choices)
{
    uint32_t size = 0;
    switch (choices.Below(8)) {
    case 0: size = 0; break;
    case 1: size = 1 + choices.Below(16); break;
    case 2: case 3: size = 1 + choices.Below(600); break;
    case 4: case 5: size = 600 + choices.Below(6000); break;
    case 6: size = 6000 + choices.Below(40000); break;
    default: size = 100000 + choices.Below(100000); break;
    }
    std::string bytes;
    bytes.reserve(size);
    const uint32_t seed = choices.Below(1u << 30);
    std::minstd_rand random(seed + 1);
    if (choices.Below(2) == 0) {
        // INI text with Windows line ends: packs well.
        while (bytes.size() < size)
            bytes += "[Object" + std::to_string(random() % 50) + "]\r\nValue = " + std::to_string(random() % 1000) + "\r\n";
        bytes.resize(size);
    } else {
        for (uint32_t i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>(random()));
    }
    // A file that starts as a RefPack stream does is read back as one: none of these does.
    if (bytes.size() > 1 && static_cast<unsigned char>(bytes[1]) == 0xFB)
        bytes[1] = 'x';
    return bytes;
}

// True when an entry name of `model` or of `others` is a folder of `name`, or has it as a folder.
inline bool ClashesAsFolder(const std::string& name, const ArchiveModel& model, const std::vector<std::string>& others)
{
    const auto clash = [&](const std::string& other) {
        const auto below = [](const std::string& a, const std::string& b) {
            return a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '\\';
        };
        return below(name, other) || below(other, name);
    };
    for (const auto& entry : model)
        if (clash(entry.first))
            return true;
    return std::any_of(others.begin(), others.end(), clash);
}

// The archive image `bytes` read by the tests' own reader must hold exactly `model`: the same
// names, each unpacking to its bytes and stored as it is where the model says so; no two
// entries' data overlapping; the header's length word the file's length. False with `failure`
// naming the first difference.
inline bool ImageHoldsModel(const std::string& bytes, const ArchiveModel& model, std::string& failure)
{
    ArchiveImage image;
    if (!ReadArchiveImage(bytes, image, failure))
        return false;
    if (image.lengthWord != bytes.size()) {
        failure = "the header gives the length " + std::to_string(image.lengthWord) + ", the file has " +
                  std::to_string(bytes.size());
        return false;
    }
    // Data of two entries in one place: one of them was written over the other.
    std::vector<const ArchiveImageEntry*> byOffset;
    for (const ArchiveImageEntry& entry : image.entries)
        if (entry.size > 0)
            byOffset.push_back(&entry);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const ArchiveImageEntry* a, const ArchiveImageEntry* b) { return a->offset < b->offset; });
    for (size_t i = 1; i < byOffset.size(); ++i)
        if (uint64_t(byOffset[i - 1]->offset) + byOffset[i - 1]->size > byOffset[i]->offset) {
            failure = byOffset[i - 1]->name + " and " + byOffset[i]->name + " share bytes";
            return false;
        }
    for (const ArchiveImageEntry& entry : image.entries)
        if (entry.size > 0 && entry.offset < image.indexEnd) {
            failure = entry.name + ": data inside the index";
            return false;
        }
    std::map<std::string, const ArchiveImageEntry*> byName;
    for (const ArchiveImageEntry& entry : image.entries)
        if (!byName.emplace(entry.name, &entry).second) {
            failure = entry.name + ": two entries of that name";
            return false;
        }
    for (const auto& entry : byName)
        if (!model.count(entry.first)) {
            failure = entry.first + ": not in the model";
            return false;
        }
    for (const auto& want : model) {
        const auto found = byName.find(want.first);
        if (found == byName.end()) {
            failure = want.first + ": missing";
            return false;
        }
        const std::string& stored = found->second->stored;
        std::string got = stored;
        if (want.second.storedPlain) {
            if (stored != want.second.bytes && LooksLikeRefPack(stored)) {
                failure = want.first + ": stored packed, and it was to be stored as it is";
                return false;
            }
        } else if (LooksLikeRefPack(stored) && !UnpackRefPack(stored, got, failure)) {
            failure = want.first + ": " + failure;
            return false;
        }
        if (got != want.second.bytes) {
            size_t at = 0;
            while (at < got.size() && at < want.second.bytes.size() && got[at] == want.second.bytes[at])
                ++at;
            failure = want.first + ": differs from byte " + std::to_string(at) + " (" + std::to_string(got.size()) +
                      " bytes, want " + std::to_string(want.second.bytes.size()) + ")";
            return false;
        }
    }
    return true;
}

