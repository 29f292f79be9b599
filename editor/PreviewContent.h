#pragma once

#include "preview/DecodedImage.h"
#include "preview/PreviewKind.h"
#include "preview/TextPreview.h"
#include "preview/WavInfo.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the preview pane shows of one entry, made from its bytes off the window's thread:
// a line that says what it is, and then its text, its picture, its sound or its first bytes in
// hex. Portable: no window is touched here.
struct PreviewContent
{
    enum class Shows
    {
        Note,   // the headline alone: nothing to show below it
        Text,   // `text` with its highlighting
        Image,  // `image`
        Sound,  // `sound`, described by `wav`
        Hex,    // `text` holds the hex view
    };
    Shows shows = Shows::Note;
    std::string headline;

    std::string text;                 // CR LF line ends
    std::vector<TextSpan> spans;      // in `text`, in order
    std::vector<size_t> lineStarts;   // where each line of `text` starts
    size_t widestLine = 0;            // in columns, tabs expanded to kPreviewTabColumns

    // Shows::Hex: the bytes `text` shows, `hexBytesPerLine` of them a line.
    std::shared_ptr<const std::vector<uint8_t>> hexBytes;
    size_t hexBytesPerLine = 16;

    std::shared_ptr<const DecodedImage> image;
    WavInfo wav;
    std::shared_ptr<const std::vector<uint8_t>> sound;  // the whole WAVE file, for playing
};

constexpr size_t kPreviewTabColumns = 8;

// The most bytes read of one entry for a picture or a sound (a picture at the decoders' limit
// of 64 MiB of pixels, with room for its header); a larger one is shown in hex.
constexpr uint64_t kMaxPreviewReadBytes = 72u * 1024u * 1024u;

// How many of an entry's `wholeSize` bytes the pane needs to show it as `kind`.
uint64_t PreviewBytesNeeded(PreviewKind kind, uint64_t wholeSize);

// The content for `bytes`, the first bytes (or all) of the entry `name` of `wholeSize` bytes,
// shown as `kind`. `packed` says the bytes were unpacked from a RefPack stream. A sound takes
// `bytes` (it is played from them); otherwise they are left to the caller, to read into
// again. A picture is decoded into `canvas` when one is given, so that its buffer serves again.
// Never throws for any bytes but std::bad_alloc.
PreviewContent MakePreviewContent(const std::string& name, PreviewKind kind, std::vector<uint8_t>& bytes,
                                  uint64_t wholeSize, bool packed, std::shared_ptr<DecodedImage> canvas = nullptr);

// Whether a text named `name` is one of the games' INI-like files (.ini, .wnd, .str, .inc),
// whose sections, keys, values and comments are coloured; other texts are shown plain.
bool IsIniLikeName(const std::string& name);

// A note alone: "3 entries selected", or why an entry cannot be read.
PreviewContent MakePreviewNote(const std::string& text);

// The same bytes in hex below `headline` (a broken picture or sound, one too large to decode).
PreviewContent MakeHexContent(const std::string& headline, const uint8_t* data, size_t size);

// Lays the hex view of `content` (Shows::Hex) out again, `bytesPerLine` bytes a line.
void LayOutHex(PreviewContent& content, size_t bytesPerLine);

// "1,234,567": a count as the window writes it.
std::string PreviewNumber(uint64_t value);
