#pragma once

#include "engine/OperationCallback.h"
#include "engine/RegexProgram.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// grep's work: the lines of every entry of a list that a compiled pattern matches, searched on
// several threads and handed over in the list's order, the same whatever the scheduling.

// A list of entries to search, each a byte source with a display name: one archive's index
// (ArchiveSearchList.h), or any other list of named byte sources the same way.
class ISearchList
{
public:
    virtual ~ISearchList() = default;

    virtual size_t Count() const = 0;
    // The entry's name as stored, valid as long as the list.
    virtual const char* Name(size_t i) const = 0;
    // Its place in its own index, for messages.
    virtual int32_t Index(size_t i) const = 0;
    // The archive or folder it is in when the list spans several, for messages; else null.
    virtual const char* Source(size_t) const { return nullptr; }
    // How many bytes reading it takes from its source, for progress.
    virtual uint64_t StoredSize(size_t i) const = 0;
    // Its bytes, decoded when stored compressed: a view valid as long as the list, or the bytes
    // put into `scratch`. False with the reason. Called from several threads at once.
    virtual bool Read(size_t i, std::vector<uint8_t>& scratch, const uint8_t*& data, size_t& size,
                      std::string& error) const = 0;
};

enum class SearchMode
{
    Lines,  // every matching line, with its number and text
    Count,  // how many lines match
    Names,  // whether any line matches (the search of an entry ends at its first)
};

struct SearchOptions
{
    SearchMode mode = SearchMode::Lines;
    bool invert = false;   // the lines that do not match are selected (as grep -v)
    unsigned workers = 0;  // threads; 0: one per core, at most kMaxSearchWorkers
};

constexpr unsigned kMaxSearchWorkers = 16;

struct MatchedLine
{
    uint64_t number = 0;  // from 1
    std::string text;     // without its line break
};

// What one entry held.
struct EntryMatches
{
    size_t item = 0;      // its place in the list
    uint64_t count = 0;   // selected lines (Names: 0 or 1; binary, in Lines mode: 0 or 1)
    // The entry holds a NUL byte: in Lines mode no line is kept, as GNU grep prints only that
    // a binary file matches.
    bool binary = false;
    std::vector<MatchedLine> lines;  // Lines mode
};

// Hears every entry that was read, in the list's order, on the thread that runs the search.
class ISearchSink
{
public:
    virtual ~ISearchSink() = default;
    virtual void OnEntryMatches(const ISearchList& list, const EntryMatches& matches) = 0;
};

struct SearchResult
{
    OperationStatus status = OperationStatus::Done;
    uint64_t matchingEntries = 0;
    uint64_t matchingLines = 0;
    int failures = 0;  // entries that could not be read, each reported through OnEntry
};

// The number of worker threads `options` asks for on this machine.
unsigned SearchWorkers(const SearchOptions& options);

// Searches every entry of `list`: the Searching stage, whose bytes are the stored sizes. An
// entry that cannot be read is reported (OnEntry, Failed) and the next goes on. A stop is heard
// before each entry is handed over.
SearchResult SearchEntries(const ISearchList& list, const CRegexProgram& program,
                           const SearchOptions& options, ISearchSink& sink,
                           IOperationCallback& callback);
