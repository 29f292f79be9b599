#include "engine/CopyContent.h"

#include "archive/RefPackFormat.h"
#include "engine/PackedEntry.h"

#include <cstdint>

bool CCopyContent::Open(const CArchiveStack& stack, StackCopy copy, bool unpack, std::string& problem)
{
    m_pData = nullptr;
    m_nSize = 0;
    m_unpacked.clear();
    if (!stack.OpenBytes(copy, m_bytes, problem))
        return false;
    const StackLayer& layer = stack.Layer(copy.layer);
    if (m_bytes.Size() > SIZE_MAX) {
        problem = layer.path + ": entry " + std::to_string(copy.entry) + ": too large for this machine";
        return false;
    }
    m_pData = m_bytes.Data();
    m_nSize = static_cast<size_t>(m_bytes.Size());
    RefPackHeader header;
    if (!unpack || layer.kind != LayerKind::Archive || !ReadRefPackHeader(m_pData, m_nSize, header))
        return true;
    std::string error;
    if (!UnpackEntryBytes(m_pData, m_nSize, m_unpacked, error)) {
        problem = layer.path + ": entry " + std::to_string(copy.entry) + ": " + error;
        m_pData = nullptr;
        m_nSize = 0;
        return false;
    }
    m_pData = m_unpacked.data();
    m_nSize = m_unpacked.size();
    return true;
}
