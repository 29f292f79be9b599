#pragma once

#include "engine/ArchiveStack.h"
#include "engine/SearchEntries.h"

// What the game sees of a stack, for SearchEntries: each name's winning copy, in the stack's
// name order. An archive's copy is read as CArchiveSearchList reads it (decoded when stored
// compressed); a loose file as it is on disk now.
class CStackSearchList : public ISearchList
{
public:
    explicit CStackSearchList(const CArchiveStack& stack) : m_stack(stack) {}

    size_t Count() const override { return m_stack.NameCount(); }
    const char* Name(size_t i) const override { return m_stack.NameOf(Copy(i)); }
    int32_t Index(size_t i) const override { return static_cast<int32_t>(Copy(i).entry); }
    const char* Source(size_t i) const override { return m_stack.Layer(Copy(i).layer).path.c_str(); }
    uint64_t StoredSize(size_t i) const override;
    bool Read(size_t i, std::vector<uint8_t>& scratch, const uint8_t*& data, size_t& size,
              std::string& error) const override;

    StackCopy Copy(size_t i) const { return m_stack.Winner(i); }

private:
    const CArchiveStack& m_stack;
};
