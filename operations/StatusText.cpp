#include "operations/StatusText.h"

std::string FilesStatus(int32_t count)
{
    return "Files: " + std::to_string(count);
}

std::string ExtractingStatus(const char* name)
{
    return std::string("Extracting ") + name;
}

std::string CantWriteStatus(const std::string& path)
{
    return "Can't write " + path;
}

std::string ErrorsSuffix(int errors)
{
    return "\n" + std::to_string(errors) + " Errors";
}
