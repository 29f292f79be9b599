#include "engine/RegexNfa.h"

void FollowEmptySteps(const CRegexProgram& program, int32_t step, LinePlace place,
                      CStepSet& visited, std::vector<int32_t>& stack, std::vector<int32_t>& reached)
{
    stack.clear();
    stack.push_back(step);
    while (!stack.empty()) {
        const int32_t at = stack.back();
        stack.pop_back();
        if (visited.Contains(at))
            continue;
        visited.Insert(at);
        const RegexStep& s = program.steps[size_t(at)];
        switch (s.op) {
        case RegexOp::Byte:
        case RegexOp::Match:
            reached.push_back(at);
            break;
        case RegexOp::Split:
            stack.push_back(s.alt);
            stack.push_back(s.next);
            break;
        case RegexOp::Jump:
            stack.push_back(s.next);
            break;
        case RegexOp::LineStart:
            if (place.lineStart)
                stack.push_back(s.next);
            break;
        case RegexOp::LineEnd:
            if (place.lineEnd)
                stack.push_back(s.next);
            else
                reached.push_back(at);
            break;
        }
    }
}

CNfaSimulation::CNfaSimulation(const CRegexProgram& program)
    : m_program(program), m_visited(program.steps.size())
{
}

bool CNfaSimulation::LineMatches(const uint8_t* line, size_t length)
{
    const CRegexProgram& program = m_program;
    m_visited.Clear();
    m_current.clear();
    FollowEmptySteps(program, program.start, LinePlace{true, length == 0}, m_visited, m_stack,
                     m_current);
    for (size_t i = 0;; ++i) {
        for (const int32_t at : m_current)
            if (program.steps[size_t(at)].op == RegexOp::Match)
                return true;
        if (i == length)
            return false;
        // A match may start at any byte: the start joins every step of the way.
        const LinePlace place{false, i + 1 == length};
        m_visited.Clear();
        m_next.clear();
        for (const int32_t at : m_current) {
            const RegexStep& s = program.steps[size_t(at)];
            if (s.op == RegexOp::Byte && SetHas(program.sets[s.set], line[i]))
                FollowEmptySteps(program, s.next, place, m_visited, m_stack, m_next);
        }
        FollowEmptySteps(program, program.start, place, m_visited, m_stack, m_next);
        m_current.swap(m_next);
    }
}
