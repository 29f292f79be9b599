#pragma once

#include "framework/CmdTarget.h"

#include <windows.h>

#include <string>

class CWnd;

// The framework's Help command, sent to the main window by F1 (framework/HelpKey.h).
constexpr UINT ID_HELP = 0xE146;  // 57670

// The application object: one global instance, started by the entry routine (AfxWinMain).
class CWinApp : public CCmdTarget {
public:
    // No name: the string 57344 of the resources, else the executable's name without extension.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication();
    // Returns FALSE to end the program without running the message loop.
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    // The Help command's handler: the help engine on the help file path.
    void OnHelp();

    // Three-dimensional drawing of dialogs and controls. Windows 4.0 and later draw them
    // so themselves: nothing to do, and success is reported.
    BOOL Enable3dControlsStatic();

    // The dialog layer reports the creation and destruction of its windows here: the main
    // window's handle owns the message boxes while it exists, and its destruction clears
    // m_pMainWnd and posts the quit request.
    void WindowCreated(CWnd* window);
    void WindowDestroyed(CWnd* window);

    HINSTANCE m_hInstance = nullptr;
    std::string m_strAppName;
    std::string m_strHelpFilePath;  // the executable's path with ".HLP" for its extension
    CWnd* m_pMainWnd = nullptr;

private:
    friend int AfxWinMain(HINSTANCE, HINSTANCE, LPSTR, int);
    void SetNamesFromModule(HINSTANCE instance);

    bool m_bNamed;
};

CWinApp* AfxGetApp();

// The framework's entry routine: names the application, runs InitApplication and then
// InitInstance once; a FALSE from either skips the message loop.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
