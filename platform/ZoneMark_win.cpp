#include "platform/ZoneMark.h"

#include "platform/ScopedHandle_win.h"

#include <windows.h>

namespace platform {

namespace {

const char kZoneStream[] = ":Zone.Identifier";
// A mark is a few lines of text ("[ZoneTransfer]", "ZoneId=3", the page it came from); one
// larger than this is not a browser's and is not copied.
constexpr DWORD kMaxMarkBytes = 64 * 1024;

}  // namespace

bool ReadZoneMark(const std::string& path, std::string& mark)
{
    mark.clear();
    const CScopedFileHandle stream(::CreateFileA((path + kZoneStream).c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!IsValid(stream.Get()))
        return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(stream.Get(), &size) || size.QuadPart > kMaxMarkBytes)
        return false;
    mark.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!mark.empty() && (!::ReadFile(stream.Get(), &mark[0], static_cast<DWORD>(mark.size()), &read, nullptr) ||
                          read != mark.size())) {
        mark.clear();
        return false;
    }
    return true;
}

bool WriteZoneMark(const std::string& path, const std::string& mark)
{
    if (mark.size() > kMaxMarkBytes)
        return false;
    const CScopedFileHandle stream(::CreateFileA((path + kZoneStream).c_str(), GENERIC_WRITE, 0, nullptr,
                                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!IsValid(stream.Get()))
        return false;
    DWORD written = 0;
    return mark.empty() ||
           (::WriteFile(stream.Get(), mark.data(), static_cast<DWORD>(mark.size()), &written, nullptr) &&
            written == mark.size());
}

}  // namespace platform
