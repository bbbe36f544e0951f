// Windows only, within platform/: whether the program runs under Wine,
// whose ntdll alone exports wine_get_version. What costs little on Windows
// may cost a call to Wine's server there (see watch_windows.cpp).
#pragma once

#include <windows.h>

namespace platform {

inline bool underWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace platform
