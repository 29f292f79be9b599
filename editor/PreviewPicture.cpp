/*
 * Draws a decoded picture over a checkerboard that shows through its transparent parts. Show just
 * stores the image and drops the old bitmap; the next paint has Compose build one of the client
 * area's size, and later paints copy it until the size or the image changes. Compose stretches to
 * whatever client area it finds, so the window's owner keeps the proportions by sizing it with
 * FittedSize.
 */
#include "editor/PreviewPicture.h"

#include "editor/RoutedWindow.h"

#include <algorithm>
#include <vector>

CPreviewPicture::~CPreviewPicture()
{
    FreeBitmap();
}

bool CPreviewPicture::Create(HWND parent, int id)
{
    if (!RegisterRoutedWindowClass<CPreviewPicture>(kClassName, 0, 32512, nullptr))  // IDC_ARROW
        return false;
    m_hWnd = ::CreateWindowExA(0, kClassName, "", WS_CHILD, 0, 0, 0, 0, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleA(nullptr), this);
    return m_hWnd != nullptr;
}

void CPreviewPicture::FreeBitmap()
{
    if (m_bitmap != nullptr)
        ::DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    m_size = {0, 0};
}

void CPreviewPicture::Show(std::shared_ptr<const DecodedImage> image)
{
    m_image = std::move(image);
    // OnPaint composes again only for a missing bitmap or a changed size, so a new picture of the
    // same size would not appear if the old bitmap stayed.
    FreeBitmap();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

SIZE CPreviewPicture::FittedSize(uint32_t width, uint32_t height, SIZE available)
{
    if (width == 0 || height == 0 || available.cx <= 0 || available.cy <= 0)
        return {0, 0};
    // A picture that fits keeps its own size; it is not enlarged.
    if (width <= static_cast<uint32_t>(available.cx) && height <= static_cast<uint32_t>(available.cy))
        return {static_cast<LONG>(width), static_cast<LONG>(height)};
    // The smaller of the two scales, in 64-bit so no product overflows.
    const uint64_t byWidth = static_cast<uint64_t>(available.cx) * height;   // compared as fractions
    const uint64_t byHeight = static_cast<uint64_t>(available.cy) * width;
    // For 400 x 200 in 200 x 200 this compares 40,000 with 80,000: the width is the tighter limit,
    // and the result is 200 x 100. The floor of 1 keeps a very flat picture visible: 1000 x 1 in
    // 100 x 100 would otherwise get height 0.
    if (byWidth <= byHeight)
        return {available.cx, static_cast<LONG>(std::max<uint64_t>(1, static_cast<uint64_t>(height) * available.cx / width))};
    return {static_cast<LONG>(std::max<uint64_t>(1, static_cast<uint64_t>(width) * available.cy / height)), available.cy};
}

// The image at `width` x `height`, nearest pixels, blended over the checkerboard, into a DIB.
void CPreviewPicture::Compose(int width, int height)
{
    FreeBitmap();
    if (!m_image || width <= 0 || height <= 0)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (m_bitmap == nullptr || bits == nullptr) {
        FreeBitmap();
        return;
    }
    m_size = {width, height};
    const DecodedImage& image = *m_image;
    // The source column for each output column, worked out once instead of for every row: 8
    // columns shown in 4 take 0, 2, 4 and 6.
    std::vector<uint32_t> sourceX(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        sourceX[static_cast<size_t>(x)] = static_cast<uint32_t>(static_cast<uint64_t>(x) * image.width / width);
    // Rows of 32-bit pixels need no padding in a DIB, so `out` can run on from one row into the
    // next.
    auto* out = static_cast<uint8_t*>(bits);
    for (int y = 0; y < height; ++y) {
        const uint64_t sourceY = static_cast<uint64_t>(y) * image.height / height;
        const uint8_t* row = image.bgra.data() + sourceY * image.width * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            const uint8_t* pixel = row + static_cast<size_t>(sourceX[static_cast<size_t>(x)]) * 4;
            const bool dark = ((x / kCheckerSquare) + (y / kCheckerSquare)) % 2 != 0;
            const unsigned back = dark ? kCheckerDark : kCheckerLight;
            // Weighs the pixel against the checkerboard; the 127 rounds to the nearest value. A
            // channel of 200 at alpha 128 over 100 gives (25,600 + 12,700 + 127) / 255 = 150.
            // Alpha 255 leaves the pixel as it is, and 0 leaves the checkerboard.
            const unsigned alpha = pixel[3];
            for (int channel = 0; channel < 3; ++channel)
                out[channel] = static_cast<uint8_t>((pixel[channel] * alpha + back * (255 - alpha) + 127) / 255);
            out[3] = 0;
        }
    }
}

void CPreviewPicture::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // When no bitmap can be made, m_bitmap stays null and the area is filled with the button
    // colour below.
    if (m_image && (m_bitmap == nullptr || m_size.cx != client.right || m_size.cy != client.bottom))
        Compose(client.right, client.bottom);
    if (m_bitmap != nullptr) {
        HDC memory = ::CreateCompatibleDC(dc);
        // The old object is selected back afterwards, because a bitmap still selected into a
        // device context cannot be deleted by FreeBitmap.
        HGDIOBJ old = ::SelectObject(memory, m_bitmap);
        ::BitBlt(dc, 0, 0, m_size.cx, m_size.cy, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
    } else {
        ::FillRect(dc, &client, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    }
    ::EndPaint(m_hWnd, &paint);
}

LRESULT CPreviewPicture::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
    }
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}
