#include "preview/ChannelMask.h"

ChannelMask::ChannelMask(uint32_t mask) : m_mask(mask)
{
    if (mask == 0)
        return;
    while (((mask >> m_shift) & 1) == 0)
        ++m_shift;
    m_max = mask >> m_shift;
}

bool ChannelMask::IsContiguous() const
{
    return (m_max & (m_max + 1)) == 0;
}

uint8_t ChannelMask::Expand(uint32_t pixel, uint8_t empty) const
{
    if (m_mask == 0)
        return empty;
    return ScaleToByte((pixel & m_mask) >> m_shift, m_max);
}
