#pragma once

#include <cstddef>
#include <cstdint>

// The 64-bit content hash that diff shows for an entry's bytes: XXH64 with seed 0, as its
// public description gives it. Not cryptographic: it names bytes in a report and picks the
// candidates of a rename, whose bytes are then compared in full; it runs at memory speed,
// which a cryptographic hash does not.
uint64_t ContentHash64(const unsigned char* data, size_t size);
