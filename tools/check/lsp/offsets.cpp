/*
 * Passes the byte offset to the document, which does the conversion.
 */
#include "tools/check/lsp/offsets.h"

namespace lsp {

Position positionOfOffset(const Document& document, std::size_t offset, Encoding encoding)
{
    return document.positionOf(offset, encoding);
}

}  // namespace lsp
