#include "text/console.h"

#include "platform/platform.h"
#include "text/controls.h"

namespace {

// Most lines hold no control byte and no C1 lead byte; they go out as they are.
bool needsShowing(std::string_view text)
{
    for (char ch : text) {
        unsigned char byte = static_cast<unsigned char>(ch);
        if ((isControlByte(byte) && byte != '\n') || byte == 0xC2)
            return true;
    }
    return false;
}

}  // namespace

// A script or a log may hold bytes a terminal would obey: they are shown.
void Console::print(std::string_view text)
{
    std::string shown;
    if (needsShowing(text)) {
        shown = showControls(text);
        text = shown;
    }
    if (copy != nullptr)
        copy->write(text);
    if (capture != nullptr) {
        capture->append(text);
        return;
    }
    platform::writeOutput(out, text);
}
