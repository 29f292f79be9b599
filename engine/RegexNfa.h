#pragma once

#include "engine/RegexProgram.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Simulation of a compiled pattern as a set of steps (the Pike VM without captures): the
// automaton's reference behaviour, and what the line scanner falls back to when its cache of
// states keeps filling. Time O(line length x program size), memory O(program size).

// A set of step numbers with constant-time insert, test and clear.
class CStepSet
{
public:
    explicit CStepSet(size_t capacity) : m_sparse(capacity), m_dense(capacity) {}

    bool Contains(int32_t step) const
    {
        const uint32_t at = m_sparse[size_t(step)];
        return at < m_size && m_dense[at] == step;
    }
    void Insert(int32_t step)
    {
        m_sparse[size_t(step)] = m_size;
        m_dense[m_size++] = step;
    }
    void Clear() { m_size = 0; }

private:
    std::vector<uint32_t> m_sparse;
    std::vector<int32_t> m_dense;
    uint32_t m_size = 0;
};

// Where a position stands in its line, for the steps that wait for a line's start or end.
struct LinePlace
{
    bool lineStart;
    bool lineEnd;
};

// Appends to `reached` the steps that read a byte, match, or wait for a line end that `place`
// does not give, among `step` and every step reachable from it without reading a byte; each
// step at most once per `visited`. `stack` is scratch space (no recursion).
void FollowEmptySteps(const CRegexProgram& program, int32_t step, LinePlace place,
                      CStepSet& visited, std::vector<int32_t>& stack, std::vector<int32_t>& reached);

// The simulation over one program, with its sets kept from line to line.
class CNfaSimulation
{
public:
    explicit CNfaSimulation(const CRegexProgram& program);

    // True when some part of `line` (no line break in it) matches the program.
    bool LineMatches(const uint8_t* line, size_t length);

private:
    const CRegexProgram& m_program;
    CStepSet m_visited;
    std::vector<int32_t> m_stack;
    std::vector<int32_t> m_current;
    std::vector<int32_t> m_next;
};
