#pragma once

#include "preview/DecodedImage.h"

#include <windows.h>

#include <memory>

// The pane's picture: a decoded image drawn at the control's size (the pane makes that the
// image's size shrunk to fit, never enlarged), each pixel the nearest of the image's, its
// alpha blended over a checkerboard of 8-pixel squares so that what is transparent shows.
class CPreviewPicture
{
public:
    static constexpr const char* kClassName = "TarnquilPreviewPicture";
    static constexpr int kCheckerSquare = 8;
    static constexpr uint8_t kCheckerLight = 255, kCheckerDark = 204;

    CPreviewPicture() = default;
    ~CPreviewPicture();
    CPreviewPicture(const CPreviewPicture&) = delete;
    CPreviewPicture& operator=(const CPreviewPicture&) = delete;

    bool Create(HWND parent, int id);
    HWND Handle() const { return m_hWnd; }
    void Show(std::shared_ptr<const DecodedImage> image);
    const DecodedImage* Image() const { return m_image.get(); }

    // The size at which an image of `width` x `height` is drawn in `available`: as it is when it
    // fits, else shrunk to fit with its proportions kept.
    static SIZE FittedSize(uint32_t width, uint32_t height, SIZE available);

private:
    template <class Window>
    friend LRESULT CALLBACK RoutedWindowProc(HWND, UINT, WPARAM, LPARAM);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void Compose(int width, int height);
    void FreeBitmap();

    HWND m_hWnd = nullptr;
    std::shared_ptr<const DecodedImage> m_image;
    HBITMAP m_bitmap = nullptr;  // owned: the image composed at m_size
    SIZE m_size{0, 0};
};
