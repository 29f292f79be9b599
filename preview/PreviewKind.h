#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class PreviewKind
{
    Text,
    Tga,
    Dds,
    Bmp,
    Wav,
    Hex,
};

// How an entry is shown, from its name's extension and its first bytes: the signatures of DDS
// ("DDS "), BMP ("BM" and a known info header size, so that a text starting "BM" stays text),
// WAVE ("RIFF....WAVE") win over the extension; ".tga" names a TGA (it has no signature); the
// text extensions (.ini .str .wnd .csv .xml .txt .cfg .lua .h .inc .log .bat .json, in any
// case, of the name's last part) are text; so are bytes that look like 8-bit text (no control
// character but tab, CR, LF, form feed and 0x1A in the first 4 KiB); the rest, and an empty
// entry of no known kind, is shown in hex.
PreviewKind ChoosePreviewKind(std::string_view name, const uint8_t* data, size_t size);
