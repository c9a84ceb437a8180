#ifndef KELSCRIPTCOMPILER_H
#define KELSCRIPTCOMPILER_H

#include "kelcompileoutput.h"

// The compile as a library: a script's text in; the program image, the map,
// the diagnostics with their source ranges and, on request, the script's
// symbols out. Reads and writes no file, prints nothing, never ends the
// process. Each compile starts from a fresh compile state and leaves it at
// rest, so any number of compiles can run one after another in one process
// (not at the same time on several threads: the compile state is one per
// process).
class KelScriptCompiler
{
public:
    static KelCompileOutput Compile(const KelCompileInput& Input);
};

#endif
