#include "tools/check/encoding.h"

#include <string>

#include "platform/files.h"

namespace {

// Enough pairs to tell, few enough to read at once.
constexpr std::size_t HEADBYTES = 4096;

}  // namespace

bool looksLikeUtf16(std::string_view head)
{
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF"))
        return true;
    // A UTF-8 script has no NUL bytes at all; a UTF-16 one has one in the
    // same half of the pair for every ASCII character (commands, digits,
    // blanks, line ends) and none in the other half, whatever letters the
    // rest of it holds.
    const std::size_t pairs = head.size() / 2;
    std::size_t lowZero = 0;
    std::size_t highZero = 0;
    for (std::size_t k = 0; k < pairs; ++k) {
        const bool first = head[2 * k] == '\0';
        const bool second = head[2 * k + 1] == '\0';
        if (first && second)
            return false;
        lowZero += first;
        highZero += second;
    }
    const auto oneSided = [pairs](std::size_t zeros, std::size_t others) {
        return others == 0 && zeros * 4 >= pairs && zeros > 0;
    };
    return oneSided(highZero, lowZero) || oneSided(lowZero, highZero);
}

bool savedAsUtf16(std::FILE* file)
{
    std::string head(HEADBYTES, '\0');
    head.resize(platform::readAt(file, 0, head.data(), head.size()));
    return looksLikeUtf16(head);
}
