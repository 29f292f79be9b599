#include "framework/AppContext.h"

#include <atomic>
#include <string>

namespace {

std::string ModuleFileName()
{
    // The path may be longer than MAX_PATH; grow until it fits.
    std::string path(MAX_PATH, '\0');
    for (;;) {
        DWORD length = GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::string();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string TitleFromPath(const std::string& path)
{
    std::string::size_type slash = path.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0)
        name.erase(dot);
    return name;
}

std::atomic<HWND> mainWindow{nullptr};

}  // namespace

const char* AfxGetAppTitle()
{
    // Computed once, on first use; the module's name does not change while it runs.
    static const std::string title = TitleFromPath(ModuleFileName());
    return title.c_str();
}

HWND AfxGetMainWindowHandle()
{
    return mainWindow.load();
}

void AfxSetMainWindowHandle(HWND window)
{
    mainWindow.store(window);
}
