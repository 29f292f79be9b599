#pragma once

#include "framework/WinApp.h"

// The editor's application object: makes the process aware of each monitor's DPI, creates the
// main window, opens the archive named on the command line and runs the message loop with the
// window's accelerators.
class CEditorApp : public CWinApp
{
public:
    CEditorApp();
    BOOL InitInstance() override;
    int Run() override;
};
