#include "platform/ZoneMark.h"

namespace platform {

bool ReadZoneMark(const std::string&, std::string& mark)
{
    mark.clear();
    return false;
}

bool WriteZoneMark(const std::string&, const std::string&)
{
    return false;
}

}  // namespace platform
