#include "framework/MessageBox.h"

#include "framework/AppContext.h"

int AfxMessageBox(const char* text, UINT type)
{
    if ((type & MB_ICONMASK) == 0) {
        const UINT buttons = type & MB_TYPEMASK;
        type |= (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? MB_ICONQUESTION
                                                                    : MB_ICONEXCLAMATION;
    }

    // A main window that is already gone must not become the owner.
    HWND owner = AfxGetMainWindowHandle();
    if (owner != nullptr && !IsWindow(owner))
        owner = nullptr;

    return MessageBoxA(owner, text != nullptr ? text : "", AfxGetAppTitle(), type);
}
