/*
 * Splits a semicolon-separated list, compares stripped copies of its entries through the caller's
 * test, and builds the result from the entries as they were written.
 */
#include "pathlist.h"

#include <vector>

namespace vostrel {
namespace {

std::vector<std::wstring> entries(const std::wstring& list) {
    std::vector<std::wstring> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = list.find(L';', start);
        // In the last piece `end` is npos, so the count is larger than what is left and substr
        // stops at the end. "a;;b" gives "a", "" and "b"; an empty list gives one empty entry.
        parts.push_back(list.substr(start, end - start));
        if (end == std::wstring::npos)
            return parts;
        start = end + 1;
    }
}

bool names(const std::wstring& entry, const std::wstring& folder, const SameFolder& same) {
    std::wstring bare = bareEntry(entry);
    // An empty entry names no folder, so it neither blocks an addition nor gets removed.
    return !bare.empty() && same(bare, bareEntry(folder));
}

}  // namespace

std::wstring bareEntry(const std::wstring& entry) {
    std::wstring bare;
    for (wchar_t c : entry)
        if (c != L'"')
            bare += c;
    // A drive's root keeps its backslash: "C:\" is not "C:".
    while (bare.size() > 1 && (bare.back() == L'\\' || bare.back() == L'/') &&
           !(bare.size() == 3 && bare[1] == L':'))
        bare.pop_back();
    return bare;
}

std::wstring withFolder(const std::wstring& list, const std::wstring& folder, const SameFolder& same) {
    for (const std::wstring& entry : entries(list))
        if (names(entry, folder, same))
            return list;
    if (list.empty())
        return folder;
    // A list that ends in a semicolon already has the separator.
    return list.back() == L';' ? list + folder : list + L';' + folder;
}

std::wstring withoutFolder(const std::wstring& list, const std::wstring& folder, const SameFolder& same) {
    std::wstring kept;
    bool first = true;
    for (const std::wstring& entry : entries(list)) {
        if (names(entry, folder, same))
            continue;
        // `kept` may still be empty after a kept empty entry: ";a" needs its leading semicolon
        // back, so a flag decides.
        if (!first)
            kept += L';';
        kept += entry;
        first = false;
    }
    return kept;
}

}  // namespace vostrel
