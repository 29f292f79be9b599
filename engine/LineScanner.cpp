#include "engine/LineScanner.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kStateOverhead = 256 * sizeof(int32_t) + 96;
// A cache that empties before it has carried this many bytes per state is not paying off.
constexpr size_t kBytesPerStateWorthCaching = 16;

size_t LineEndFrom(const uint8_t* text, size_t at, size_t end)
{
    const void* found = std::memchr(text + at, '\n', end - at);
    return found == nullptr ? end : size_t(static_cast<const uint8_t*>(found) - text);
}

}  // namespace

size_t LineLength(const uint8_t* text, size_t begin, size_t lineEnd, size_t size)
{
    const bool crlf = lineEnd < size && lineEnd > begin && text[lineEnd - 1] == '\r';
    return lineEnd - begin - (crlf ? 1 : 0);
}

CLineScanner::CLineScanner(const CRegexProgram& program, size_t cacheBytes)
    : m_program(program), m_nCacheBytes(cacheBytes), m_finder(program.requiredText),
      m_simulation(program), m_visited(program.steps.size())
{
    Flush();
}

void CLineScanner::Flush()
{
    m_states.clear();
    m_next.clear();
    m_index.clear();
    m_nUsedBytes = 0;
    m_visited.Clear();
    m_reached.clear();
    FollowEmptySteps(m_program, m_program.start, LinePlace{true, false}, m_visited, m_stack,
                     m_reached);
    m_nLineStart = Intern(m_reached, true);
}

int32_t CLineScanner::Intern(std::vector<int32_t>& steps, bool lineStart)
{
    std::sort(steps.begin(), steps.end());
    m_key.assign(reinterpret_cast<const char*>(steps.data()), steps.size() * sizeof(int32_t));
    m_key.push_back(lineStart ? '\1' : '\0');
    const auto found = m_index.find(m_key);
    if (found != m_index.end())
        return found->second;
    CState state;
    state.steps = steps;
    state.lineStart = lineStart;
    for (const int32_t at : steps)
        if (m_program.steps[size_t(at)].op == RegexOp::Match)
            state.match = true;
    const int32_t id = int32_t(m_states.size());
    m_states.push_back(std::move(state));
    m_next.resize(m_next.size() + 256, -1);
    m_index.emplace(m_key, id);
    m_nUsedBytes += kStateOverhead + 2 * m_key.size();
    return id;
}

int32_t CLineScanner::Step(int32_t state, uint8_t byte, size_t position)
{
    m_visited.Clear();
    m_reached.clear();
    const LinePlace place{false, false};
    for (const int32_t at : m_states[size_t(state)].steps) {
        const RegexStep& s = m_program.steps[size_t(at)];
        if (s.op == RegexOp::Byte && SetHas(m_program.sets[s.set], byte))
            FollowEmptySteps(m_program, s.next, place, m_visited, m_stack, m_reached);
    }
    FollowEmptySteps(m_program, m_program.start, place, m_visited, m_stack, m_reached);

    if (m_nUsedBytes + kStateOverhead + 8 * m_reached.size() > m_nCacheBytes) {
        const size_t carried = position - m_nFlushedAt;
        if (carried < kBytesPerStateWorthCaching * m_states.size())
            m_bFallBack = true;
        std::vector<int32_t> reached;
        reached.swap(m_reached);
        Flush();
        ++m_nFlushes;
        m_nFlushedAt = position;
        return Intern(reached, false);
    }
    const int32_t next = Intern(m_reached, false);
    m_next[size_t(state) * 256 + byte] = next;
    return next;
}

bool CLineScanner::EndMatches(int32_t state)
{
    CState& s = m_states[size_t(state)];
    if (s.endMatch < 0) {
        m_visited.Clear();
        m_reached.clear();
        for (const int32_t at : s.steps)
            if (m_program.steps[size_t(at)].op == RegexOp::LineEnd)
                FollowEmptySteps(m_program, m_program.steps[size_t(at)].next,
                                 LinePlace{s.lineStart, true}, m_visited, m_stack, m_reached);
        s.endMatch = 0;
        for (const int32_t at : m_reached)
            if (m_program.steps[size_t(at)].op == RegexOp::Match)
                s.endMatch = 1;
    }
    return s.endMatch == 1;
}

bool CLineScanner::ScanAutomaton(const uint8_t* text, size_t begin, size_t end, size_t size,
                                 size_t& lineBegin, size_t& lineEnd)
{
    size_t lineStart = begin;
    size_t i = begin;
    int32_t state = m_nLineStart;
    if (lineStart >= end)
        return false;
    for (;;) {
        if (m_bFallBack)
            return ScanSimulation(text, lineStart, end, size, lineBegin, lineEnd);
        if (m_states[size_t(state)].match) {
            lineBegin = lineStart;
            lineEnd = LineEndFrom(text, i, end);
            return true;
        }
        if (i == end) {
            lineBegin = lineStart;
            lineEnd = end;
            return EndMatches(state);
        }
        const uint8_t byte = text[i];
        // The '\r' of a "\r\n" ends the line as the '\n' does: it is no part of the line.
        if (byte == '\r' && i + 1 < size && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        if (byte == '\n') {
            if (EndMatches(state)) {
                lineBegin = lineStart;
                lineEnd = i;
                return true;
            }
            lineStart = ++i;
            if (lineStart >= end)
                return false;
            state = m_nLineStart;
            continue;
        }
        const int32_t next = m_next[size_t(state) * 256 + byte];
        state = next >= 0 ? next : Step(state, byte, i);
        ++i;
    }
}

bool CLineScanner::ScanSimulation(const uint8_t* text, size_t begin, size_t end, size_t size,
                                  size_t& lineBegin, size_t& lineEnd)
{
    ++m_nFallbacks;
    for (size_t lineStart = begin; lineStart < end;) {
        const size_t stop = LineEndFrom(text, lineStart, end);
        if (m_simulation.LineMatches(text + lineStart, LineLength(text, lineStart, stop, size))) {
            lineBegin = lineStart;
            lineEnd = stop;
            return true;
        }
        lineStart = stop + 1;
    }
    return false;
}

bool CLineScanner::NextMatchingLine(const uint8_t* text, size_t size, size_t from,
                                    size_t& lineBegin, size_t& lineEnd)
{
    m_bFallBack = false;
    m_nFlushedAt = from;
    if (!m_program.literalOnly && m_program.requiredText.empty())
        return ScanAutomaton(text, from, size, size, lineBegin, lineEnd);
    // Only lines that hold the required text can match.
    for (size_t at = from; at < size;) {
        const size_t found = at + m_finder.Find(text + at, size - at);
        if (found == size && !m_program.requiredText.empty())
            return false;
        size_t begin = found;
        while (begin > at && text[begin - 1] != '\n')
            --begin;
        const size_t end = LineEndFrom(text, found, size);
        // A literal holding a '\r' could be found across the end of a "\r\n" line.
        if (m_program.literalOnly && m_program.requiredText.find('\r') == std::string::npos) {
            lineBegin = begin;
            lineEnd = end;
            return true;
        }
        if (ScanAutomaton(text, begin, end, size, lineBegin, lineEnd))
            return true;
        at = end + 1;
    }
    return false;
}
