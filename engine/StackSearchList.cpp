#include "engine/StackSearchList.h"

#include "engine/ArchiveSearchList.h"

#include <cstring>
#include <new>

uint64_t CStackSearchList::StoredSize(size_t i) const
{
    const StackCopy copy = Copy(i);
    const StackLayer& layer = m_stack.Layer(copy.layer);
    if (layer.kind == LayerKind::Archive)
        return ArchiveEntryStoredSize(layer.archive, copy.entry);
    return layer.Size(copy.entry);
}

// A loose file is mapped only while it is read, and its bytes kept in `scratch`: a stack may
// hold more loose files than a process may have open.
bool CStackSearchList::Read(size_t i, std::vector<uint8_t>& scratch, const uint8_t*& data,
                            size_t& size, std::string& error) const
{
    const StackCopy copy = Copy(i);
    const StackLayer& layer = m_stack.Layer(copy.layer);
    if (layer.kind == LayerKind::Archive)
        return ReadArchiveEntry(layer.archive, copy.entry, scratch, data, size, error);
    CCopyBytes bytes;
    if (!m_stack.OpenBytes(copy, bytes, error))
        return false;
    if (bytes.Size() > SIZE_MAX) {
        error = "too large to search here";
        return false;
    }
    try {
        scratch.resize(static_cast<size_t>(bytes.Size()));
    } catch (const std::bad_alloc&) {
        error = "not enough memory to search it";
        return false;
    }
    if (!scratch.empty())
        std::memcpy(scratch.data(), bytes.Data(), scratch.size());
    data = scratch.data();
    size = scratch.size();
    return true;
}
