#pragma once

#include "engine/ByteFinder.h"
#include "engine/RegexNfa.h"
#include "engine/RegexProgram.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Finds the lines of a text that a compiled pattern matches, in time linear in the text: a
// lazy DFA (each state a set of the program's steps, made the first time a byte leads to it
// and kept in a cache of bounded size), with the program's required text found first by a
// substring search. When the cache fills, it is emptied and filled again; when that happens
// so often that states are being made for only a few bytes each, the rest of the search runs
// the NFA simulation line by line instead. Either way each byte costs at most one pass over
// the program. One scanner per thread: the program is shared, the cache is the scanner's.
// The length of the line from `begin` to `lineEnd` (a '\n' of the `size` bytes of `text`, or
// `size`): without the '\r' of a "\r\n".
size_t LineLength(const uint8_t* text, size_t begin, size_t lineEnd, size_t size);

class CLineScanner
{
public:
    static constexpr size_t kDefaultCacheBytes = size_t(4) << 20;

    explicit CLineScanner(const CRegexProgram& program, size_t cacheBytes = kDefaultCacheBytes);

    // The first matching line of `text` at or after `from` (the start of a line): true with its
    // first byte and the byte after its last (its line break, or `size`). A text holds lines
    // separated by '\n'; the last one needs no '\n' after it, and none follows a final '\n'.
    // A '\r' before a '\n' is part of the line break, not of the line (LineLength), so "$"
    // matches before it as before a '\n' alone.
    bool NextMatchingLine(const uint8_t* text, size_t size, size_t from, size_t& lineBegin,
                          size_t& lineEnd);

    // How many times the cache was emptied, and how many searches fell back on the NFA.
    uint64_t CacheFlushes() const { return m_nFlushes; }
    uint64_t Fallbacks() const { return m_nFallbacks; }

private:
    struct CState
    {
        std::vector<int32_t> steps;  // sorted
        bool lineStart = false;      // the state at a line's start
        bool match = false;          // a match ends here
        int8_t endMatch = -1;        // a match ends here if the line ends here (-1: not known)
    };

    // Over the lines from `begin` up to `end` of the `size` bytes of `text`.
    bool ScanAutomaton(const uint8_t* text, size_t begin, size_t end, size_t size, size_t& lineBegin,
                       size_t& lineEnd);
    bool ScanSimulation(const uint8_t* text, size_t begin, size_t end, size_t size, size_t& lineBegin,
                        size_t& lineEnd);
    int32_t Step(int32_t state, uint8_t byte, size_t position);
    bool EndMatches(int32_t state);
    int32_t Intern(std::vector<int32_t>& steps, bool lineStart);
    void Flush();

    const CRegexProgram& m_program;
    const size_t m_nCacheBytes;
    CByteFinder m_finder;
    CNfaSimulation m_simulation;
    CStepSet m_visited;
    std::vector<int32_t> m_stack;
    std::vector<int32_t> m_reached;
    std::vector<CState> m_states;
    std::vector<int32_t> m_next;  // 256 per state: the state after a byte, -1 until made
    std::unordered_map<std::string, int32_t> m_index;
    std::string m_key;
    size_t m_nUsedBytes = 0;
    int32_t m_nLineStart = -1;
    size_t m_nFlushedAt = 0;  // where in the current search the cache was last emptied
    bool m_bFallBack = false;
    uint64_t m_nFlushes = 0;
    uint64_t m_nFallbacks = 0;
};
