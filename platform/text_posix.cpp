// POSIX side of the paths: names are bytes, taken as they are and compared
// byte for byte. text_windows.cpp decodes them for the wide API.
#include "platform/text.h"

namespace platform {

std::filesystem::path systemPath(const std::string& path)
{
    return std::filesystem::path(path);
}

bool samePath(const std::string& one, const std::string& other)
{
    return absoluteText(one) == absoluteText(other);
}

}  // namespace platform
