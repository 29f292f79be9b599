// Truevision TGA, as its public description lays it out. All fields little-endian:
//
//   offset size  field
//        0    1  ID length: bytes of the image ID field after the header (skipped)
//        1    1  colour-map type: 0 none, 1 a map follows the ID
//        2    1  image type: 1 colour-mapped, 2 true colour, 3 grey; 9, 10, 11 the same RLE
//        3    2  first entry index of the map (the index the map's first entry stands for)
//        5    2  colour-map length (entries)
//        7    1  colour-map entry size (bits: 15, 16, 24, 32)
//        8    4  x and y origin (not used for showing)
//       12    2  width
//       14    2  height
//       16    1  pixel depth (bits)
//       17    1  descriptor: bits 0-3 attribute (alpha) bits per pixel, bit 4 right-to-left,
//                bit 5 top-to-bottom
//       18       image ID, colour map, then the pixels, row by row, in the order of the origin
//
// RLE packets: a byte whose top bit says run (one pixel repeated) or raw (pixels follow), and
// whose low seven bits are the count less one. Packets may cross rows, never the image's end.
// Pixels are stored blue, green, red(, alpha); 15/16-bit ones as 0ARRRRRGGGGGBBBBB. The
// footer and extension area of TGA 2.0 hold nothing a preview shows and are ignored.

#include "preview/TgaImage.h"

#include "preview/ChannelMask.h"
#include "preview/ImageCanvas.h"
#include "preview/LittleEndian.h"

#include <string>
#include <vector>

namespace {

constexpr size_t kHeaderSize = 18;
constexpr size_t kIdLengthOffset = 0;
constexpr size_t kColourMapTypeOffset = 1;
constexpr size_t kImageTypeOffset = 2;
constexpr size_t kMapFirstIndexOffset = 3;
constexpr size_t kMapLengthOffset = 5;
constexpr size_t kMapEntryBitsOffset = 7;
constexpr size_t kWidthOffset = 12;
constexpr size_t kHeightOffset = 14;
constexpr size_t kPixelDepthOffset = 16;
constexpr size_t kDescriptorOffset = 17;

constexpr uint8_t kAttributeBitsMask = 0x0F;
constexpr uint8_t kRightToLeftBit = 0x10;
constexpr uint8_t kTopToBottomBit = 0x20;
constexpr uint8_t kRunPacketBit = 0x80;

enum class TgaKind { ColourMapped, TrueColour, Grey };

struct Bgra
{
    uint8_t blue = 0, green = 0, red = 0, alpha = 255;
};

// One stored pixel (or map entry) of `bits` bits as BGRA; alpha only where `withAlpha`.
Bgra ReadColour(const uint8_t* p, unsigned bits, bool withAlpha)
{
    Bgra colour;
    if (bits == 15 || bits == 16) {
        static const ChannelMask blue(0x001F), green(0x03E0), red(0x7C00);
        const uint32_t value = ReadLe16(p);
        colour.blue = blue.Expand(value);
        colour.green = green.Expand(value);
        colour.red = red.Expand(value);
        if (withAlpha)
            colour.alpha = (value & 0x8000) ? 255 : 0;
    } else {
        colour.blue = p[0];
        colour.green = p[1];
        colour.red = p[2];
        if (bits == 32 && withAlpha)
            colour.alpha = p[3];
    }
    return colour;
}

bool IsColourSize(unsigned bits)
{
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// Whether the attribute bits give `bits`-bit colours an alpha channel: 8 of 32, 1 of 16.
bool HasAlphaChannel(unsigned bits, unsigned attributeBits)
{
    return (bits == 32 && attributeBits == 8) || (bits == 16 && attributeBits == 1);
}

// Turns stored pixels, one at a time in file order, into the image's top-first rows.
class PixelSink
{
public:
    PixelSink(DecodedImage& image, bool topToBottom, bool rightToLeft)
        : m_image(image), m_topToBottom(topToBottom), m_rightToLeft(rightToLeft),
          m_total(static_cast<size_t>(image.width) * image.height)
    {
        StartRow();
    }

    size_t Written() const { return m_written; }
    size_t Left() const { return m_total - m_written; }

    void Put(const Bgra& colour)
    {
        PutPixel(m_image, m_next, colour.blue, colour.green, colour.red, colour.alpha);
        ++m_written;
        if (++m_column == m_image.width) {
            ++m_row;
            if (m_row < m_image.height)
                StartRow();
        } else {
            m_next = m_rightToLeft ? m_next - 1 : m_next + 1;
        }
    }

private:
    // Where the stored row m_row's first pixel goes.
    void StartRow()
    {
        m_column = 0;
        const size_t y = m_topToBottom ? m_row : m_image.height - 1 - m_row;
        m_next = y * m_image.width + (m_rightToLeft ? m_image.width - 1 : 0);
    }

    DecodedImage& m_image;
    bool m_topToBottom;
    bool m_rightToLeft;
    size_t m_total;
    size_t m_written = 0;
    size_t m_row = 0;     // of the stored rows
    size_t m_column = 0;  // in the stored row
    size_t m_next = 0;    // the pixel of the image the next stored one goes to
};

struct TgaLayout
{
    TgaKind kind = TgaKind::TrueColour;
    bool rle = false;
    unsigned pixelBits = 0;
    unsigned pixelBytes = 0;
    bool withAlpha = false;
    // The colour map as colours, where the image is colour-mapped.
    std::vector<Bgra> map;
    unsigned mapFirstIndex = 0;
    unsigned mapEntryBits = 0;
};

// The colour of one stored pixel, or false with the reason where its map index is out.
bool PixelColour(const TgaLayout& layout, const uint8_t* p, Bgra& colour, std::string& problem)
{
    switch (layout.kind) {
    case TgaKind::ColourMapped: {
        const unsigned index = p[0];
        if (index < layout.mapFirstIndex || index - layout.mapFirstIndex >= layout.map.size()) {
            problem = "colour-map index " + std::to_string(index) + " is outside the map (" +
                      std::to_string(layout.map.size()) + " entries from " +
                      std::to_string(layout.mapFirstIndex) + ")";
            return false;
        }
        colour = layout.map[index - layout.mapFirstIndex];
        return true;
    }
    case TgaKind::Grey:
        colour.blue = colour.green = colour.red = p[0];
        colour.alpha = 255;
        return true;
    case TgaKind::TrueColour:
        colour = ReadColour(p, layout.pixelBits, layout.withAlpha);
        return true;
    }
    return false;
}

std::string FormatPhrase(const TgaLayout& layout)
{
    std::string phrase = "TGA, " + std::to_string(layout.pixelBits) + "-bit ";
    switch (layout.kind) {
    case TgaKind::ColourMapped:
        phrase += "colour-mapped (" + std::to_string(layout.mapEntryBits) + "-bit map)";
        break;
    case TgaKind::TrueColour:
        phrase += "true colour";
        break;
    case TgaKind::Grey:
        phrase += "grey";
        break;
    }
    if (layout.withAlpha)
        phrase += " with alpha";
    phrase += layout.rle ? ", RLE" : ", uncompressed";
    return phrase;
}

// Reads the header's type and depths into `layout`, or gives the reason it cannot be shown.
bool ReadLayout(const uint8_t* header, TgaLayout& layout, std::string& problem)
{
    const unsigned imageType = header[kImageTypeOffset];
    const unsigned colourMapType = header[kColourMapTypeOffset];
    switch (imageType) {
    case 1: case 9: layout.kind = TgaKind::ColourMapped; break;
    case 2: case 10: layout.kind = TgaKind::TrueColour; break;
    case 3: case 11: layout.kind = TgaKind::Grey; break;
    default:
        problem = "image type " + std::to_string(imageType) +
                  " is not one of 1, 2, 3, 9, 10, 11 (mapped, true colour, grey; RLE)";
        return false;
    }
    layout.rle = imageType >= 9;
    if (colourMapType > 1) {
        problem = "colour-map type " + std::to_string(colourMapType) + " is neither 0 nor 1";
        return false;
    }
    layout.pixelBits = header[kPixelDepthOffset];
    layout.pixelBytes = (layout.pixelBits + 7) / 8;
    const unsigned attributeBits = header[kDescriptorOffset] & kAttributeBitsMask;
    const std::string depth = std::to_string(layout.pixelBits) + "-bit";
    switch (layout.kind) {
    case TgaKind::ColourMapped:
        if (colourMapType != 1) {
            problem = "colour-mapped image without a colour map";
            return false;
        }
        if (layout.pixelBits != 8) {
            problem = depth + " colour-map indices (only 8-bit ones are shown)";
            return false;
        }
        layout.mapEntryBits = header[kMapEntryBitsOffset];
        if (!IsColourSize(layout.mapEntryBits)) {
            problem = "colour-map entries of " + std::to_string(layout.mapEntryBits) +
                      " bits (not 15, 16, 24 or 32)";
            return false;
        }
        layout.withAlpha = HasAlphaChannel(layout.mapEntryBits, attributeBits);
        break;
    case TgaKind::TrueColour:
        if (!IsColourSize(layout.pixelBits)) {
            problem = depth + " true colour (not 15, 16, 24 or 32)";
            return false;
        }
        layout.withAlpha = HasAlphaChannel(layout.pixelBits, attributeBits);
        break;
    case TgaKind::Grey:
        if (layout.pixelBits != 8) {
            problem = depth + " grey (only 8-bit is shown)";
            return false;
        }
        break;
    }
    return true;
}

// The pixels as stored one after another (the caller has checked they are all there).
bool ReadUncompressed(const TgaLayout& layout, const uint8_t* p, PixelSink& sink,
                      std::string& problem)
{
    Bgra colour;
    while (sink.Left() > 0) {
        if (!PixelColour(layout, p, colour, problem))
            return false;
        sink.Put(colour);
        p += layout.pixelBytes;
    }
    return true;
}

// RLE packets until the image is full; a packet past the image or past the data is refused.
bool ReadRle(const TgaLayout& layout, const uint8_t* p, uint64_t available, PixelSink& sink,
             std::string& problem)
{
    const uint8_t* const end = p + static_cast<size_t>(available);
    const unsigned pixelBytes = layout.pixelBytes;
    Bgra colour;
    while (sink.Left() > 0) {
        if (p == end) {
            problem = "RLE data ends after " + std::to_string(sink.Written()) + " of " +
                      std::to_string(sink.Written() + sink.Left()) + " pixels";
            return false;
        }
        const uint8_t packet = *p++;
        const size_t count = (packet & 0x7F) + 1u;
        if (count > sink.Left()) {
            problem = "RLE packet runs past the image (" + std::to_string(count) +
                      " pixels where " + std::to_string(sink.Left()) + " are left)";
            return false;
        }
        const bool run = (packet & kRunPacketBit) != 0;
        const uint64_t needed = BytesFor(run ? 1 : count, pixelBytes);
        if (needed > static_cast<uint64_t>(end - p)) {
            problem = "RLE packet " + ShortBy(needed, static_cast<uint64_t>(end - p));
            return false;
        }
        if (run) {
            if (!PixelColour(layout, p, colour, problem))
                return false;
            for (size_t i = 0; i < count; ++i)
                sink.Put(colour);
            p += pixelBytes;
        } else {
            for (size_t i = 0; i < count; ++i, p += pixelBytes) {
                if (!PixelColour(layout, p, colour, problem))
                    return false;
                sink.Put(colour);
            }
        }
    }
    return true;
}

}  // namespace

ImageDecodeResult DecodeTga(const uint8_t* data, size_t size, DecodedImage& image)
{
    ClearImage(image);
    if (size < kHeaderSize)
        return RefuseImage(image, "header " + ShortBy(kHeaderSize, size));
    TgaLayout layout;
    std::string problem;
    if (!ReadLayout(data, layout, problem))
        return RefuseImage(image, problem);

    // The image ID, then the colour map (present, and skipped, in a true-colour image too).
    uint64_t offset = kHeaderSize + data[kIdLengthOffset];
    const unsigned mapLength = ReadLe16(data + kMapLengthOffset);
    if (data[kColourMapTypeOffset] == 1) {
        const unsigned entryBits = data[kMapEntryBitsOffset];
        const unsigned entryBytes = (entryBits + 7) / 8;
        const uint64_t mapBytes = BytesFor(mapLength, entryBytes);
        if (offset + mapBytes > size)
            return RefuseImage(image, "colour map " + ShortBy(offset + mapBytes, size));
        if (layout.kind == TgaKind::ColourMapped) {
            layout.mapFirstIndex = ReadLe16(data + kMapFirstIndexOffset);
            layout.map.reserve(mapLength);
            for (unsigned i = 0; i < mapLength; ++i)
                layout.map.push_back(
                    ReadColour(data + offset + BytesFor(i, entryBytes), entryBits, layout.withAlpha));
        }
        offset += mapBytes;
    }
    if (offset > size)
        return RefuseImage(image, "image ID " + ShortBy(offset, size));

    const uint32_t width = ReadLe16(data + kWidthOffset);
    const uint32_t height = ReadLe16(data + kHeightOffset);
    const ImageDecodeResult checked = CheckImageSize(width, height);
    if (!checked.ok)
        return RefuseImage(image, checked.problem);
    const uint64_t pixelCount = uint64_t(width) * height;
    const uint64_t available = size - offset;
    if (!layout.rle && BytesFor(pixelCount, layout.pixelBytes) > available)
        return RefuseImage(image, "pixel data " +
                                      ShortBy(BytesFor(pixelCount, layout.pixelBytes), available));
    // A packet of 1 + pixelBytes bytes gives at most 128 pixels: no more than that is allocated.
    if (layout.rle && pixelCount > (available / (1 + layout.pixelBytes) + 1) * 128)
        return RefuseImage(image, "RLE data of " + std::to_string(available) +
                                      " bytes cannot hold " + std::to_string(pixelCount) +
                                      " pixels");
    const ImageDecodeResult started = StartImage(width, height, image);
    if (!started.ok)
        return started;
    const uint8_t descriptor = data[kDescriptorOffset];
    PixelSink sink(image, (descriptor & kTopToBottomBit) != 0,
                   (descriptor & kRightToLeftBit) != 0);
    const uint8_t* pixels = data + offset;
    const bool read = layout.rle ? ReadRle(layout, pixels, available, sink, problem)
                                 : ReadUncompressed(layout, pixels, sink, problem);
    if (!read)
        return RefuseImage(image, problem);
    image.hasAlpha = layout.withAlpha;
    image.format = FormatPhrase(layout);
    return {true, std::string()};
}
