#pragma once

#include "archive/RefPackDecoder.h"
#include "engine/OpenedArchive.h"

#include <cstdint>
#include <string>
#include <vector>

// Entries stored as RefPack streams, for listing, verifying, extracting unpacked and mounting. An entry is
// taken as compressed when its data lies inside the file and starts with a RefPack header; only
// decoding tells whether the stream behind it is whole.

// True with the header when entry `i` starts with one.
bool ReadPackedHeader(const COpenedArchive& archive, int32_t i, RefPackHeader& header);

// Decodes entry `i` (which must start with a header) into `output`. On failure `output` is
// empty and `error` says where the stream broke: "compressed stream broken at byte N of the
// entry: ...".
bool UnpackEntry(const COpenedArchive& archive, int32_t i, std::vector<uint8_t>& output,
                 std::string& error);

// The same for the entry's bytes held in memory.
bool UnpackEntryBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& output,
                      std::string& error);
