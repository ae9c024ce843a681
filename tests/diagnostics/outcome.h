// How the tests compare a result: "ok", or what its failure says.
#pragma once

#include "result.h"

#include <string>

template <typename T> std::string outcomeOf(const common::Result<T> &result) {
    return result ? "ok" : result.failure().description;
}
