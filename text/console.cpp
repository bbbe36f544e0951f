#include "text/console.h"

#include "platform/platform.h"

void Console::print(std::string_view text)
{
    if (copy != nullptr)
        copy->write(text);
    if (capture != nullptr) {
        capture->append(text);
        return;
    }
    platform::writeOutput(out, text);
}
