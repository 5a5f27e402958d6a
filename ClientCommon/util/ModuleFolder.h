#pragma once

// The folder of the shared library (or program) that holds a given address,
// with its trailing "/"; "./" when the loader cannot tell. Pass the address
// of a function of the library itself, so that each library finds its own
// folder even where this helper is compiled into several of them.
// Any thread.

#include <string>

namespace palvo::util {

std::string ModuleFolderOf(const void* address);

}  // namespace palvo::util
