// From a byte of a document's text to the editor's position of it, for the
// features that walk the text as the helper reads it, piece by piece,
// rather than line by line as the editor shows it.
#pragma once

#include <cstddef>

#include "tools/check/lsp/document.h"

namespace lsp {

// The position of the byte at offset; the end of the text for an offset
// past it.
Position positionOfOffset(const Document& document, std::size_t offset, Encoding encoding);

}  // namespace lsp
