#pragma once

#include "engine/OpenedArchive.h"
#include "engine/OperationCallback.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// lint: named rules over an archive, each with a level and a one-line reason, for what the
// games of the family would stumble over. Every rule looks at one archive; the front end (or a
// stack of many archives) runs them archive by archive.

enum class LintLevel
{
    Error,
    Warning,
    Note,
};

// "error", "warning", "note".
const char* LintLevelName(LintLevel level);

// The rules, in the order a finding about one entry (or the archive) lists them.
enum class LintRuleId
{
    GameSignature,
    ArchiveInSubfolder,
    FileSizeWord,
    FirstDataWord,
    UnsafeName,
    SameName,
    LongName,
    MixedSeparators,
    DataOutsideFile,
    OverlappingData,
    BrokenStream,
    NestedArchive,
};

// What a rule needs beyond the archive; without it the rule does not run.
enum class LintNeeds
{
    Nothing,
    GameKind,    // LintOptions::gameKind
    GameFolder,  // LintOptions::gameFolder
};

struct LintRule
{
    LintRuleId id;
    const char* name;
    LintLevel level;
    LintNeeds needs;
    const char* checks;  // what it checks, one line
};

// Every rule, in LintRuleId order.
const std::vector<LintRule>& LintRuleTable();
const LintRule& LintRuleOf(LintRuleId id);
// The rule of that name, or null.
const LintRule* FindLintRule(const std::string& name);

// The longest entry name, in bytes, that the games of the family keep whole.
constexpr size_t kMaxGameNameLength = 259;

// A kind of game and the signatures it reads.
struct GameKind
{
    const char* name;   // as --game-kind takes it
    const char* games;  // the games it stands for
    bool readsBigf;
    bool readsBig4;
};

const std::vector<GameKind>& GameKindTable();
const GameKind* FindGameKind(const std::string& name);

struct LintOptions
{
    std::vector<LintRuleId> disabled;
    const GameKind* gameKind = nullptr;  // null: the game-signature rule does not run
    std::string gameFolder;              // empty: the archive-in-subfolder rule does not run
};

struct LintFinding
{
    LintRuleId rule;
    int32_t entry = -1;  // -1: about the archive as a whole
    std::string name;    // the entry's name bytes
    std::string reason;
};

struct LintResult
{
    OperationStatus status = OperationStatus::Done;  // or Cancelled
    std::vector<LintFinding> findings;               // by entry (the archive's first), then rule
};

// Runs every enabled rule over the archive opened from `path`. Broken streams are found by
// decoding (the Verifying stage: a stop is heard before each entry).
LintResult LintArchive(const std::string& path, const COpenedArchive& archive,
                       const LintOptions& options, IOperationCallback& callback);

// The folder between `gameFolder` and the archive at `archivePath` when the archive lies in a
// subfolder of the game folder ("Data\\Mods" as the path gives it); empty when it lies directly
// in the game folder or outside it. Folders are compared as the system's files, so "." and
// links name the folder they lead to.
std::string SubfolderOfGameFolder(const std::string& gameFolder, const std::string& archivePath);
