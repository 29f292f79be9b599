#pragma once

#include <cstddef>
#include <cstdint>

// RefPack (other tools call it QFS): the LZ77 stream that some entries of these archives are
// stored in. An entry so stored starts with a header:
//
//   offset  size    field
//   0       1       flags: 0x10 always set; 0x80 sizes are 4 bytes wide (else 3);
//                   0x01 a packed size comes before the unpacked one; 0x40 is the
//                   writer's (ignored); no other bit is set
//   1       1       0xFB
//   2       3 or 4  packed size, big-endian (only with flag 0x01; not relied on)
//   2 or 5  3 or 4  unpacked size, big-endian
//
// then commands, each some literal bytes copied from the stream followed by a copy of earlier
// output (b0..b3 are the command's bytes; "literal" bytes follow the command):
//
//   b0 0xxxxxxx  2 bytes  literal b0&3; copy ((b0>>2)&7)+3 (3..10) from
//                         ((b0&0x60)<<3)+b1+1 (1..1024) back
//   b0 10xxxxxx  3 bytes  literal b1>>6; copy (b0&0x3F)+4 (4..67) from
//                         ((b1&0x3F)<<8)+b2+1 (1..16384) back
//   b0 110xxxxx  4 bytes  literal b0&3; copy ((b0&0x0C)<<6)+b3+5 (5..1028) from
//                         ((b0&0x10)<<12)+(b1<<8)+b2+1 (1..131072) back
//   b0 111xxxxx  1 byte   0xE0..0xFB: literal ((b0&0x1F)+1)*4 (4..112), no copy
//                         0xFC..0xFF: literal b0&3, then the stream ends
//
// A copy may overlap the bytes it produces (distance below length repeats them).

constexpr uint8_t kRefPackMagic = 0xFB;
constexpr uint8_t kRefPackFlagAlways = 0x10;
constexpr uint8_t kRefPackFlagWideSizes = 0x80;
constexpr uint8_t kRefPackFlagPackedSize = 0x01;
constexpr uint8_t kRefPackFlagWriterBit = 0x40;

constexpr uint32_t kRefPackShortMaxLength = 10;
constexpr uint32_t kRefPackShortMaxDistance = 1024;
constexpr uint32_t kRefPackMediumMaxLength = 67;
constexpr uint32_t kRefPackMediumMaxDistance = 16384;
constexpr uint32_t kRefPackLongMaxLength = 1028;
constexpr uint32_t kRefPackLongMaxDistance = 131072;
constexpr uint32_t kRefPackMaxLiteralRun = 112;   // one 0xE0..0xFB command
constexpr uint32_t kRefPackMaxCopyLiterals = 3;   // literals carried by a copy or the end

// The largest unpacked size the decoder accepts (and the encoder packs): beyond what entries of
// these archives hold, small enough that a 32-bit process can allocate it.
constexpr uint32_t kRefPackMaxUnpackedSize = 512u << 20;

// At most this many bytes come out of one stream byte (a 4-byte command copying 1028), so a
// declared size above it cannot be true and is refused before anything is allocated.
constexpr uint32_t kRefPackMaxExpansion = kRefPackLongMaxLength / 4;

struct RefPackHeader
{
    uint32_t unpackedSize = 0;
    size_t headerSize = 0;  // bytes before the first command
};

// True when `data` starts with a whole RefPack header (the flags, the magic and the size
// fields). Says nothing of the stream after it; a plain entry can start with these bytes by
// chance, which only decoding tells.
bool ReadRefPackHeader(const uint8_t* data, size_t size, RefPackHeader& header);
