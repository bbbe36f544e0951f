#include "text/console.h"

void Console::print(std::string_view text)
{
    if (capture != nullptr) {
        capture->append(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}
