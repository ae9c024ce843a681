// The header fields of a response, from the lines a server sent.
#pragma once

#include "HttpMessage.h"

#include <vector>

namespace network {

// The fields of the header lines `lines` (each without its CRLF, status line
// excluded): name and value around the first colon, the value without
// surrounding blanks; a line that starts with a blank continues the value
// before it. A line without a colon, or with nothing before it, is dropped.
// Repeated names (in any letter case) are joined as HttpResponse describes.
// Names and values keep their bytes, whatever they are.
HttpHeaders headerFields(const std::vector<QByteArray> &lines);

} // namespace network
