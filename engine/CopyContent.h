#pragma once

#include "engine/ArchiveStack.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What a program receives of one copy of a stack: an archive entry stored as a RefPack stream
// unpacked (unless the stored bytes are asked for), any other entry and every loose file as
// they are. The stack must outlive it.
class CCopyContent
{
public:
    // False with the reason ("PATH: ...") when the bytes lie outside the archive file, the loose
    // file cannot be read, or the stream is broken.
    bool Open(const CArchiveStack& stack, StackCopy copy, bool unpack, std::string& problem);

    const uint8_t* Data() const { return m_pData; }
    size_t Size() const { return m_nSize; }

private:
    CCopyBytes m_bytes;
    std::vector<uint8_t> m_unpacked;
    const uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;
};
