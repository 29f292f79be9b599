#include "framework/WinApp.h"

#include "framework/AppContext.h"
#include "framework/CaughtError.h"
#include "framework/Wnd.h"

#include <vector>

namespace {

CWinApp* g_app = nullptr;

constexpr UINT kAppTitleString = 57344;  // AFX_IDS_APP_TITLE

std::string ModulePath(HINSTANCE instance)
{
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        DWORD length = ::GetModuleFileNameA(instance, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::string();
        if (length < buffer.size())
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// The path with its extension (after the last '.' of the file name) replaced.
std::string WithExtension(const std::string& path, const char* extension)
{
    size_t nameStart = path.find_last_of("\\/:");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = path.find_last_of('.');
    std::string stem = dot != std::string::npos && dot >= nameStart ? path.substr(0, dot) : path;
    return stem + extension;
}

}  // namespace

CWinApp* AfxGetApp()
{
    return g_app;
}

CWinApp::CWinApp(const char* appName) : m_bNamed(appName != nullptr)
{
    if (appName != nullptr)
        m_strAppName = appName;
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

void CWinApp::SetNamesFromModule(HINSTANCE instance)
{
    m_hInstance = instance;
    if (!m_bNamed) {
        char title[256];
        if (::LoadStringA(instance, kAppTitleString, title, sizeof(title)) > 0)
            m_strAppName = title;
        else
            m_strAppName = AfxGetAppTitle();
    }
    m_strHelpFilePath = WithExtension(ModulePath(instance), ".HLP");
}

BOOL CWinApp::InitApplication()
{
    return TRUE;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return ExitInstance();
}

int CWinApp::ExitInstance()
{
    return 0;
}

void CWinApp::OnHelp()
{
    ::WinHelpA(AfxGetMainWindowHandle(), m_strHelpFilePath.c_str(), HELP_FINDER, 0);
}

BOOL CWinApp::Enable3dControlsStatic()
{
    DWORD version = ::GetVersion();
    return LOBYTE(LOWORD(version)) >= 4 ? TRUE : FALSE;
}

void CWinApp::WindowCreated(CWnd* window)
{
    if (window == m_pMainWnd)
        AfxSetMainWindowHandle(window->m_hWnd);
}

void CWinApp::WindowDestroyed(CWnd* window)
{
    if (window == m_pMainWnd) {
        m_pMainWnd = nullptr;
        AfxSetMainWindowHandle(nullptr);
        ::PostQuitMessage(0);
    }
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return -1;
    try {
        app->SetNamesFromModule(instance);
        if (!app->InitApplication() || !app->InitInstance())
            return app->ExitInstance();
        return app->Run();
    } catch (...) {
        AfxReportCaughtError();
        return -1;
    }
}
