// Reader of the typed record stream in which the daemon keeps its
// registration: type definitions, then one value, each a length-prefixed
// message. Only one shape of value is read: a map from text to text.
#pragma once

#include "byte_source.h"
#include "text_map.h"

namespace brevanelib {

// Reads the stream's value into `map`, storing each entry as soon as it is
// complete (a later equal key replaces the earlier value), so after a failure
// inside the entries the map keeps those read before it. Returns false when
// the stream is malformed, ends early or its value is not a map from text to
// text. Uses `source` no further than the end of the value message: a source
// that read ahead of that gives the rest back before this returns.
bool readTextMap(ByteSource &source, TextMap &map);

} // namespace brevanelib
