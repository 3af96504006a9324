// The editor's modules: parts that need libraries of their own (libgammu, Qt Network)
// and are loaded on first use, so that those libraries cost the start nothing.
#pragma once

#include <QFunctionPointer>

// The entry point `symbol` of the module `file` (beside the program in the build
// folder, in the private library folder once installed). The module stays loaded.
// Throws std::runtime_error, saying why, when either cannot be found.
QFunctionPointer module_entry(const char* file, const char* symbol);
