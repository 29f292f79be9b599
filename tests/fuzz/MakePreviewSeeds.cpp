// Writes the preview fuzzers' seed corpora: one folder per format (tga, dds, bmp, wav, text)
// of small valid files in each of the forms the decoder tells apart, so that the search starts
// inside the pixel loops rather than at the header checks.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Le16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Le32(Bytes& b, uint32_t v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}

void Text(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}

// Counting bytes, so that no two pixels are alike.
Bytes Ramp(size_t count)
{
    Bytes b;
    for (size_t i = 0; i < count; ++i)
        b.push_back(uint8_t(i * 37 + 11));
    return b;
}

Bytes Tga(uint8_t type, uint8_t depth, uint8_t descriptor, uint16_t mapLength, uint8_t mapBits,
          const Bytes& rest)
{
    Bytes b = {2, uint8_t(mapLength ? 1 : 0), type};
    Le16(b, 0);
    Le16(b, mapLength);
    b.push_back(mapBits);
    Le32(b, 0);
    Le16(b, 4);
    Le16(b, 4);
    b.push_back(depth);
    b.push_back(descriptor);
    Text(b, "id");
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

Bytes Dds(uint32_t flags, const char* fourCc, uint32_t bits, std::vector<uint32_t> masks,
          uint32_t side, const Bytes& data)
{
    Bytes b;
    Text(b, "DDS ");
    Le32(b, 124);
    Le32(b, 0x1007);
    Le32(b, side);
    Le32(b, side);
    Le32(b, 0);
    Le32(b, 0);
    Le32(b, 1);
    b.resize(76, 0);
    Le32(b, 32);
    Le32(b, flags);
    b.insert(b.end(), fourCc, fourCc + 4);
    Le32(b, bits);
    masks.resize(4, 0);
    for (uint32_t mask : masks)
        Le32(b, mask);
    Le32(b, 0x1000);
    b.resize(128, 0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes Bmp(uint32_t infoSize, int32_t height, uint16_t bits, uint32_t compression,
          const std::vector<uint32_t>& masks, const Bytes& palette, const Bytes& pixels)
{
    Bytes info;
    Le32(info, infoSize);
    Le32(info, 3);
    Le32(info, uint32_t(height));
    Le16(info, 1);
    Le16(info, bits);
    Le32(info, compression);
    info.resize(40, 0);
    for (uint32_t mask : masks)
        Le32(info, mask);
    if (info.size() < infoSize)
        info.resize(infoSize, 0);
    Bytes b = {'B', 'M'};
    Le32(b, 0);
    Le32(b, 0);
    Le32(b, uint32_t(14 + info.size() + palette.size()));
    b.insert(b.end(), info.begin(), info.end());
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

Bytes Wav(uint16_t tag, uint16_t bits, bool withFact, size_t dataBytes)
{
    Bytes b;
    Text(b, "RIFFxxxxWAVE");
    Text(b, "LIST");
    Le32(b, 3);
    Text(b, "abc");
    b.push_back(0);
    Text(b, "fmt ");
    Le32(b, 16);
    Le16(b, tag);
    Le16(b, 2);
    Le32(b, 22050);
    Le32(b, 88200);
    Le16(b, 4);
    Le16(b, bits);
    if (withFact) {
        Text(b, "fact");
        Le32(b, 4);
        Le32(b, 1000);
    }
    Text(b, "data");
    Le32(b, uint32_t(dataBytes));
    const Bytes data = Ramp(dataBytes);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

bool Write(const std::string& path, const Bytes& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER (with tga, dds, bmp, wav and text in it)\n",
                     argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const Bytes map24 = Ramp(3 * 16);
    Bytes rle24 = {0x83, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x88, 9, 9, 9};
    Bytes rleMapped = {0x8F, 3};
    Bytes rleGrey = {0x07, 1, 2, 3, 4, 5, 6, 7, 8, 0x87, 200};
    const struct
    {
        std::string name;
        Bytes bytes;
    } seeds[] = {
        {"tga/24-bit", Tga(2, 24, 0, 0, 0, Ramp(48))},
        {"tga/32-bit-alpha-top-right", Tga(2, 32, 0x38, 0, 0, Ramp(64))},
        {"tga/16-bit-alpha", Tga(2, 16, 0x21, 0, 0, Ramp(32))},
        {"tga/mapped", [&] { Bytes r = map24; Bytes p = Ramp(16); for (uint8_t& i : p) i %= 16;
                             r.insert(r.end(), p.begin(), p.end()); return Tga(1, 8, 0, 16, 24, r); }()},
        {"tga/grey", Tga(3, 8, 0x20, 0, 0, Ramp(16))},
        {"tga/rle-24-bit", Tga(10, 24, 0, 0, 0, rle24)},
        {"tga/rle-mapped", [&] { Bytes r = map24; r.insert(r.end(), rleMapped.begin(), rleMapped.end());
                                 return Tga(9, 8, 0, 16, 24, r); }()},
        {"tga/rle-grey", Tga(11, 8, 0x10, 0, 0, rleGrey)},
        {"dds/dxt1", Dds(0x4, "DXT1", 0, {}, 8, Ramp(32))},
        {"dds/dxt3", Dds(0x4, "DXT3", 0, {}, 4, Ramp(16))},
        {"dds/dxt5", Dds(0x4, "DXT5", 0, {}, 6, Ramp(64))},
        {"dds/rgba-32", Dds(0x41, "\0\0\0\0", 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 2, Ramp(16))},
        {"dds/rgb-24", Dds(0x40, "\0\0\0\0", 24, {0xFF0000, 0xFF00, 0xFF}, 2, Ramp(12))},
        {"dds/rgb-565", Dds(0x40, "\0\0\0\0", 16, {0xF800, 0x07E0, 0x1F}, 2, Ramp(8))},
        {"bmp/24-bit", Bmp(40, 2, 24, 0, {}, {}, Ramp(24))},
        {"bmp/8-bit-top-down", Bmp(40, -2, 8, 0, {}, Ramp(1024), {0, 1, 2, 0, 3, 4, 5, 0})},
        {"bmp/1-bit", Bmp(40, 2, 1, 0, {}, Ramp(8), {0xA0, 0, 0, 0, 0x40, 0, 0, 0})},
        {"bmp/4-bit", Bmp(40, 2, 4, 0, {}, Ramp(64), {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0})},
        {"bmp/16-bit-fields", Bmp(40, 2, 16, 3, {0xF800, 0x07E0, 0x1F}, {}, Ramp(16))},
        {"bmp/32-bit-v4-alpha", Bmp(108, 2, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, Ramp(24))},
        {"wav/pcm", Wav(1, 16, false, 64)},
        {"wav/ima-adpcm", Wav(0x11, 4, true, 64)},
        {"text/object.ini",
         [] { Bytes b; Text(b, "; units\r\nObject Tank\r\n  Cost = 900 // money\r\n  Draw = W3D\n"
                               "    Model = \"a;b\"\n  End\rEnd\r\n[Section]\r\n"); return b; }()},
    };
    for (const auto& seed : seeds) {
        if (!Write(folder + "/" + seed.name, seed.bytes)) {
            std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), seed.name.c_str());
            return 1;
        }
    }
    return 0;
}
