#include "engine/LintRules.h"

#include "archive/ArchiveShape.h"
#include "engine/ArchiveChecks.h"
#include "engine/EntryText.h"
#include "engine/NameSeparator.h"
#include "operations/OutputPath.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>

namespace {

// The games keep file names in buffers of the Windows path limit, MAX_PATH: 260 bytes with the
// terminating 0 (kMaxGameNameLength).
const std::vector<LintRule> kRules = {
    {LintRuleId::GameSignature, "game-signature", LintLevel::Error, LintNeeds::GameKind,
     "the signature is one the games of --game-kind do not read"},
    {LintRuleId::ArchiveInSubfolder, "archive-in-subfolder", LintLevel::Warning, LintNeeds::GameFolder,
     "the archive lies in a subfolder of the game folder, where the game reads it too"},
    {LintRuleId::FileSizeWord, "file-size-word", LintLevel::Warning, LintNeeds::Nothing,
     "the word at 4 is the file size, little-endian"},
    {LintRuleId::FirstDataWord, "first-data-word", LintLevel::Warning, LintNeeds::Nothing,
     "the word at 12 is the first data offset minus one, big-endian"},
    {LintRuleId::UnsafeName, "unsafe-name", LintLevel::Error, LintNeeds::Nothing,
     "no name that extract refuses (absolute, '..', drive, ':', device names)"},
    {LintRuleId::SameName, "same-name", LintLevel::Error, LintNeeds::Nothing,
     "no two names the game sees as one (letter case, '\\' against '/')"},
    {LintRuleId::LongName, "long-name", LintLevel::Warning, LintNeeds::Nothing,
     "names of at most 259 bytes, what the games' MAX_PATH buffers hold"},
    {LintRuleId::MixedSeparators, "mixed-separators", LintLevel::Warning, LintNeeds::Nothing,
     "every name separates its folders as the archive's other names do ('\\' or '/')"},
    {LintRuleId::DataOutsideFile, "data-outside-file", LintLevel::Error, LintNeeds::Nothing,
     "each entry's data lies inside the file"},
    {LintRuleId::OverlappingData, "overlapping-data", LintLevel::Error, LintNeeds::Nothing,
     "no data overlaps the header and index or another entry's data"},
    {LintRuleId::BrokenStream, "broken-stream", LintLevel::Error, LintNeeds::Nothing,
     "each compressed (RefPack) entry decodes whole"},
    {LintRuleId::NestedArchive, "nested-archive", LintLevel::Warning, LintNeeds::Nothing,
     "no entry is an archive itself (the game does not open archives inside archives)"},
};

// From the public descriptions of the games' files: Generals and Zero Hour read "BIGF"; the
// Battle for Middle-earth games and the later SAGE games ship "BIG4" archives and are
// described with archives of both signatures.
const std::vector<GameKind> kGameKinds = {
    {"generals", "Command & Conquer: Generals, Zero Hour", true, false},
    {"bfme", "The Battle for Middle-earth, II, The Rise of the Witch-king", true, true},
    {"cnc3", "Command & Conquer 3, Kane's Wrath, Red Alert 3", true, true},
};

class CFindings
{
public:
    CFindings(const ArchiveIndex& index, const LintOptions& options, LintResult& result)
        : m_index(index), m_options(options), m_result(result)
    {
    }

    bool Runs(LintRuleId rule) const
    {
        const std::vector<LintRuleId>& off = m_options.disabled;
        return std::find(off.begin(), off.end(), rule) == off.end();
    }

    void Add(LintRuleId rule, int32_t entry, const std::string& reason)
    {
        m_result.findings.push_back(
            {rule, entry, entry >= 0 ? std::string(m_index.entries[entry].name) : std::string(), reason});
    }

    void Add(LintRuleId rule, const std::vector<EntryCheck>& found)
    {
        for (const EntryCheck& check : found)
            Add(rule, check.entry, check.text);
    }

private:
    const ArchiveIndex& m_index;
    const LintOptions& m_options;
    LintResult& m_result;
};

const char* SignatureReaders(const GameKind& kind)
{
    if (kind.readsBigf && kind.readsBig4)
        return "\"BIGF\" and \"BIG4\"";
    return kind.readsBigf ? "\"BIGF\" only" : "\"BIG4\" only";
}

void CheckArchive(const std::string& path, const COpenedArchive& archive,
                  const LintOptions& options, const ArchiveShape& shape, CFindings& findings)
{
    if (options.gameKind && findings.Runs(LintRuleId::GameSignature)) {
        const GameKind& kind = *options.gameKind;
        const bool big4 = archive.format == ArchiveFormat::Big4;
        if (big4 ? !kind.readsBig4 : !kind.readsBigf)
            findings.Add(LintRuleId::GameSignature, -1,
                         std::string("signature \"") + FormatSignature(archive.format) + "\", but " +
                             kind.games + " read " + SignatureReaders(kind));
    }
    if (!options.gameFolder.empty() && findings.Runs(LintRuleId::ArchiveInSubfolder)) {
        const std::string subfolder = SubfolderOfGameFolder(options.gameFolder, path);
        if (!subfolder.empty())
            findings.Add(LintRuleId::ArchiveInSubfolder, -1,
                         "lies in the subfolder \"" + PrintableName(subfolder) +
                             "\" of the game folder, and the game reads it as well as the "
                             "archives beside its program");
    }

    const unsigned char* view = archive.mapping.Data();
    const uint64_t length = archive.mapping.Length();
    const HeaderWords words = ReadHeaderWords(view, length, shape);
    if (!words.fileSizeMatches && findings.Runs(LintRuleId::FileSizeWord))
        findings.Add(LintRuleId::FileSizeWord, -1,
                     "the word at 4 reads " + std::to_string(words.fileSize) +
                         " (little-endian), but the file is " + std::to_string(length) + " bytes");
    if (!words.firstDataMatches && findings.Runs(LintRuleId::FirstDataWord))
        findings.Add(LintRuleId::FirstDataWord, -1,
                     "the word at 12 reads " + std::to_string(words.firstDataMinusOne) +
                         " (big-endian), but the first data starts at byte " +
                         std::to_string(shape.firstData) + " (so " +
                         std::to_string(shape.firstData - 1) + " is expected)");
}

void CheckNames(const ArchiveIndex& index, CFindings& findings)
{
    const char separator = SeparatorOfArchive(index);
    const char other = separator == '\\' ? '/' : '\\';
    for (int32_t i = 0; i < index.count; ++i) {
        const char* name = index.entries[i].name;
        if (findings.Runs(LintRuleId::UnsafeName)) {
            const std::string unsafe = UnsafeNameText(name);
            if (!unsafe.empty())
                findings.Add(LintRuleId::UnsafeName, i, unsafe);
        }
        const size_t length = std::strlen(name);
        if (length > kMaxGameNameLength && findings.Runs(LintRuleId::LongName))
            findings.Add(LintRuleId::LongName, i,
                         "name of " + std::to_string(length) + " bytes, more than the " +
                             std::to_string(kMaxGameNameLength) +
                             " a MAX_PATH buffer holds: the game may cut it short or fail on it");
        if (std::strchr(name, other) != nullptr && findings.Runs(LintRuleId::MixedSeparators))
            findings.Add(LintRuleId::MixedSeparators, i,
                         std::string("'") + other + "' between folders where the archive's names use '" +
                             separator + "': the game takes either, but listings and the editor's "
                                         "tree put it apart from its folder");
    }
    if (findings.Runs(LintRuleId::SameName))
        for (const NameCollision& collision : FindNameCollisions(index)) {
            const std::string earlier =
                EntryLabel(collision.earlier, index.entries[collision.earlier].name);
            findings.Add(LintRuleId::SameName, collision.entry,
                         collision.sameBytes
                             ? "duplicate name of " + earlier + ": the game loads only one of them"
                             : "the game sees the same name as " + earlier +
                                   " (they differ only in letter case or separator) and loads "
                                   "only one of them");
        }
}

bool StartsWithSignature(const unsigned char* data, uint32_t size)
{
    return size >= 4 && (std::memcmp(data, "BIGF", 4) == 0 || std::memcmp(data, "BIG4", 4) == 0);
}

}  // namespace

const char* LintLevelName(LintLevel level)
{
    switch (level) {
    case LintLevel::Error:
        return "error";
    case LintLevel::Warning:
        return "warning";
    case LintLevel::Note:
        break;
    }
    return "note";
}

const std::vector<LintRule>& LintRuleTable()
{
    return kRules;
}

const LintRule& LintRuleOf(LintRuleId id)
{
    return kRules[static_cast<size_t>(id)];
}

const LintRule* FindLintRule(const std::string& name)
{
    for (const LintRule& rule : kRules)
        if (name == rule.name)
            return &rule;
    return nullptr;
}

const std::vector<GameKind>& GameKindTable()
{
    return kGameKinds;
}

const GameKind* FindGameKind(const std::string& name)
{
    for (const GameKind& kind : kGameKinds)
        if (name == kind.name)
            return &kind;
    return nullptr;
}

LintResult LintArchive(const std::string& path, const COpenedArchive& archive,
                       const LintOptions& options, IOperationCallback& callback)
{
    const ArchiveIndex& index = archive.index;
    const unsigned char* view = archive.mapping.Data();
    const uint64_t length = archive.mapping.Length();
    const ArchiveShape shape = DescribeArchiveShape(view, length, index);

    LintResult result;
    CFindings findings(index, options, result);
    CheckArchive(path, archive, options, shape, findings);
    CheckNames(index, findings);

    std::vector<EntryCheck> found;
    if (findings.Runs(LintRuleId::DataOutsideFile)) {
        CheckDataOutsideFile(index, length, found);
        findings.Add(LintRuleId::DataOutsideFile, found);
    }
    if (findings.Runs(LintRuleId::OverlappingData)) {
        found.clear();
        CheckDataOverlaps(index, length, shape.indexEnd, found);
        findings.Add(LintRuleId::OverlappingData, found);
    }
    if (findings.Runs(LintRuleId::BrokenStream)) {
        found.clear();
        if (!CheckPackedStreams(archive, callback, found))
            result.status = OperationStatus::Cancelled;
        findings.Add(LintRuleId::BrokenStream, found);
    }
    if (findings.Runs(LintRuleId::NestedArchive))
        for (int32_t i = 0; i < index.count; ++i) {
            const ArchiveEntry& entry = index.entries[i];
            if (EntryDataFits(entry.offset, entry.size, length) &&
                StartsWithSignature(view + entry.offset, entry.size))
                findings.Add(LintRuleId::NestedArchive, i,
                             "the data is an archive itself (it starts with \"" +
                                 std::string(reinterpret_cast<const char*>(view + entry.offset), 4) +
                                 "\"), which the game does not open");
        }

    std::stable_sort(result.findings.begin(), result.findings.end(),
                     [](const LintFinding& a, const LintFinding& b) {
                         if (a.entry != b.entry)
                             return a.entry < b.entry;
                         return a.rule < b.rule;
                     });
    return result;
}

namespace {

// The folder part of `path` ("." when it names no folder), and its components.
std::string FolderOf(const std::string& path, std::vector<std::string>& components)
{
    size_t end = path.size();
    while (end > 0 && !platform::IsPathSeparator(path[end - 1]))
        --end;
    const std::string folder = end == 0 ? std::string(".") : path.substr(0, end);
    std::string current;
    for (size_t i = 0; i < end; ++i) {
        if (!platform::IsPathSeparator(path[i])) {
            current += path[i];
            continue;
        }
        if (!current.empty())
            components.push_back(current);
        current.clear();
    }
    return folder;
}

// Deep enough for any real tree; a loop of links cannot hold the walk up.
constexpr int kMaxFolderDepth = 256;

bool IsSameFolder(const platform::PathInfo& one, const platform::PathInfo& other)
{
    return one.kind == platform::PathKind::Folder && other.kind == platform::PathKind::Folder &&
           one.volume == other.volume && one.fileId == other.fileId;
}

}  // namespace

std::string SubfolderOfGameFolder(const std::string& gameFolder, const std::string& archivePath)
{
    platform::PathInfo game;
    std::string error;
    if (!platform::QueryPath(gameFolder, game, error) || game.kind != platform::PathKind::Folder)
        return std::string();
    std::vector<std::string> components;
    const std::string start = FolderOf(archivePath, components);
    std::string folder = start;
    for (int level = 0; level < kMaxFolderDepth; ++level) {
        platform::PathInfo here;
        if (!platform::QueryPath(folder, here, error) || here.kind != platform::PathKind::Folder)
            return std::string();
        if (IsSameFolder(here, game)) {
            if (level == 0)
                return std::string();
            // The last `level` components name the subfolder, unless "." or ".." hide it.
            const size_t count = components.size();
            bool named = static_cast<size_t>(level) <= count;
            std::string subfolder;
            for (size_t i = named ? count - level : count; named && i < count; ++i) {
                if (components[i] == "." || components[i] == "..")
                    named = false;
                subfolder += (subfolder.empty() ? "" : "/") + components[i];
            }
            return named ? subfolder : start;
        }
        platform::PathInfo parent;
        const std::string up = platform::JoinPath(folder, "..");
        if (!platform::QueryPath(up, parent, error) || IsSameFolder(parent, here))
            return std::string();  // the top of the tree
        folder = up;
    }
    return std::string();
}
