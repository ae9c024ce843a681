// The system's descriptions of failures, worded to follow a colon.
#pragma once

#include <string>

namespace brevanelib {

// `text` with its first letter in lower case when it starts a word
// ("Connection refused" reads "connection refused"; "I/O error" stays).
std::string lowerInitial(std::string text);

// The system's description of an errno value in that form. Never empty; safe
// from any thread.
std::string systemErrorText(int error);

} // namespace brevanelib
