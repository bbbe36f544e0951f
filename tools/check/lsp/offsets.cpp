#include "tools/check/lsp/offsets.h"

namespace lsp {

namespace {

std::size_t lineStart(const Document& document, int line)
{
    return document.offsetOf({line, 0}, Encoding::Utf8);
}

}  // namespace

Position positionOfOffset(const Document& document, std::size_t offset, Encoding encoding)
{
    int low = 0;
    int high = document.lineCount() - 1;
    while (low < high) {
        int middle = low + (high - low + 1) / 2;
        if (lineStart(document, middle) <= offset)
            low = middle;
        else
            high = middle - 1;
    }
    return document.positionAt(low, offset - lineStart(document, low), encoding);
}

}  // namespace lsp
