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
// ("DDS "), BMP ("BM"), WAVE ("RIFF....WAVE") win over the extension; ".tga" names a TGA (it
// has no signature); the text extensions (.ini .str .wnd .csv .xml .txt .cfg .lua .h .inc .log
// .bat .json) and bytes that look like 8-bit text are text; the rest is shown in hex.
PreviewKind ChoosePreviewKind(std::string_view name, const uint8_t* data, size_t size);
