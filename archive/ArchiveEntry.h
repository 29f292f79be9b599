#pragma once

#include <cstdint>

// One index record of an open archive. `name` points at the record's name inside the mapped
// view (NUL-terminated there) and is valid only while the view stays mapped.
struct ArchiveEntry
{
    uint32_t offset;  // first data byte, counted from byte 0 of the archive file
    uint32_t size;    // number of data bytes
    const char* name;
};
