#include "preview/PreviewKind.h"

PreviewKind ChoosePreviewKind(std::string_view name, const uint8_t* data, size_t size)
{
    (void)name;
    (void)data;
    (void)size;
    return PreviewKind::Hex;
}
