// Windows side, the only one, of the user's PATH: the wide command line,
// the system's comparison of names, and the Path value under
// HKEY_CURRENT_USER\Environment.
#include "platform/userpath.h"

#include <windows.h>

namespace platform {

std::vector<std::wstring> wideArguments()
{
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr)
        return {};
    std::vector<std::wstring> arguments(words, words + count);
    LocalFree(words);
    return arguments;
}

bool sameFolderName(const std::wstring& entry, const std::wstring& folder)
{
    return CompareStringOrdinal(entry.c_str(), static_cast<int>(entry.size()), folder.c_str(),
                                static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

struct UserPath::State {
    HKEY key = nullptr;
    DWORD type = REG_EXPAND_SZ;  // as Windows makes it; %VARIABLES% stay
};

UserPath::UserPath() : state(new State)
{
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &state->key, nullptr) != ERROR_SUCCESS)
        state->key = nullptr;
}

UserPath::~UserPath()
{
    if (state->key != nullptr)
        RegCloseKey(state->key);
    delete state;
}

bool UserPath::isOpen() const
{
    return state->key != nullptr;
}

// Asked once for the size and once for the text; the value ends in one NUL
// or more (or none), which are not part of the PATH.
bool UserPath::read(std::wstring& text)
{
    text.clear();
    if (!isOpen())
        return false;
    DWORD bytes = 0;
    LSTATUS status = RegQueryValueExW(state->key, L"Path", nullptr, &state->type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        state->type = REG_EXPAND_SZ;
        return true;
    }
    if (status != ERROR_SUCCESS || (state->type != REG_SZ && state->type != REG_EXPAND_SZ))
        return false;
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegQueryValueExW(state->key, L"Path", nullptr, &state->type, reinterpret_cast<BYTE*>(value.data()),
                         &bytes) != ERROR_SUCCESS)
        return false;
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0')
        value.pop_back();
    text = value;
    return true;
}

bool UserPath::write(const std::wstring& text)
{
    if (!isOpen())
        return false;
    if (text.empty())
        return RegDeleteValueW(state->key, L"Path") == ERROR_SUCCESS;
    auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(state->key, L"Path", 0, state->type, reinterpret_cast<const BYTE*>(text.c_str()),
                          bytes) == ERROR_SUCCESS;
}

void announceEnvironmentChange()
{
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                        SMTO_ABORTIFHUNG, 5000, &ignored);
}

}  // namespace platform
