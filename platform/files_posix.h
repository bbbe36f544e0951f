// What the POSIX side's files share beyond files.h.
#pragma once

#include <string_view>

namespace platform {

// Writes all the bytes to the descriptor, going on after a signal and
// after a part; false once a write fails or takes nothing.
bool writeAll(int fd, std::string_view bytes);

}  // namespace platform
