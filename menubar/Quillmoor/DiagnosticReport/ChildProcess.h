// Runs a program as a child process with a pipe of our own on its output.
#pragma once

#include "result.h"

#include <string>
#include <vector>

namespace diagnostic_report {

enum class ChildOutput {
    StandardOutputAndError, // one pipe on both streams
    StandardOutputOnly,     // standard error stays ours
};

// Starts `program` (a path; no search path is consulted and no shell parses
// anything) with `arguments` after its name, our environment, working folder
// and standard input, every signal at its default and none blocked. Of our
// descriptors it gets standard input, the pipe and, with StandardOutputOnly,
// our standard error; nothing else. Reads the pipe until every process
// holding its writing end (the child and anything that inherited it) has
// closed it, then reaps the child. Nothing bounds the time this takes. Gives
// what was read when `keepOutput` asks for it (else the empty text), or, when
// the child could not be started, a failure described as "program: reason".
common::Result<std::string> runChild(const std::string &program,
                                     const std::vector<std::string> &arguments, ChildOutput route,
                                     bool keepOutput);

} // namespace diagnostic_report
