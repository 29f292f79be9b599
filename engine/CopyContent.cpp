#include "engine/CopyContent.h"

#include "archive/RefPackFormat.h"
#include "engine/PackedEntry.h"

#include <cstdint>
#include <cstring>

bool PackedHeaderOfCopy(const CArchiveStack& stack, StackCopy copy, RefPackHeader& header)
{
    const StackLayer& layer = stack.Layer(copy.layer);
    return layer.kind == LayerKind::Archive &&
           ReadPackedHeader(layer.archive, static_cast<int32_t>(copy.entry), header);
}

bool CCopyContent::Open(const CArchiveStack& stack, StackCopy copy, CopyView view, std::string& problem)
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
    if (view == CopyView::Stored || layer.kind != LayerKind::Archive ||
        !ReadRefPackHeader(m_pData, m_nSize, header))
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

bool SameContent(const CCopyContent& a, const CCopyContent& b)
{
    return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

uint64_t ViewedSize(const CArchiveStack& stack, StackCopy copy, CopyView view)
{
    RefPackHeader header;
    if (view == CopyView::Contents && PackedHeaderOfCopy(stack, copy, header))
        return header.unpackedSize;
    return stack.SizeOf(copy);
}

CopyComparison CompareViewed(const CArchiveStack& stack, StackCopy a, StackCopy b, CopyView view,
                             std::string& problem)
{
    if (ViewedSize(stack, a, view) != ViewedSize(stack, b, view))
        return CopyComparison::Differs;
    CCopyContent first, second;
    if (!first.Open(stack, a, view, problem) || !second.Open(stack, b, view, problem))
        return CopyComparison::Unreadable;
    return SameContent(first, second) ? CopyComparison::Same : CopyComparison::Differs;
}
