#pragma once

#include "archive/RefPackFormat.h"
#include "engine/ArchiveStack.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How copies are looked at: what a program receives of them (a compressed entry unpacked), or
// the bytes as stored.
enum class CopyView
{
    Contents,
    Stored,
};

// What a program receives of one copy of a stack: an archive entry stored as a RefPack stream
// unpacked (CopyView::Contents), any other entry and every loose file as they are; or the bytes
// as stored (CopyView::Stored). The stack must outlive it.
class CCopyContent
{
public:
    // False with the reason ("PATH: ...") when the bytes lie outside the archive file, the loose
    // file cannot be read, or the stream is broken.
    bool Open(const CArchiveStack& stack, StackCopy copy, CopyView view, std::string& problem);

    const uint8_t* Data() const { return m_pData; }
    size_t Size() const { return m_nSize; }

private:
    CCopyBytes m_bytes;
    std::vector<uint8_t> m_unpacked;
    const uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;
};

// True with the header when the copy is an archive entry that starts as a RefPack stream.
bool PackedHeaderOfCopy(const CArchiveStack& stack, StackCopy copy, RefPackHeader& header);

// True when the two hold the same bytes.
bool SameContent(const CCopyContent& a, const CCopyContent& b);

// The size of what CCopyContent gives for `view`, without decoding: a compressed entry's
// unpacked size as its header gives it.
uint64_t ViewedSize(const CArchiveStack& stack, StackCopy copy, CopyView view);

// Compares two copies as `view` shows them: sizes first, then bytes.
CopyComparison CompareViewed(const CArchiveStack& stack, StackCopy a, StackCopy b, CopyView view,
                             std::string& problem);
