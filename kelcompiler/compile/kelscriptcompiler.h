#ifndef KELSCRIPTCOMPILER_H
#define KELSCRIPTCOMPILER_H

#include "kelarena.h"
#include "kelcompileoutput.h"
#include "kelsymboltable.h"

// The compile as a library: a script's text in; the program image, the map,
// the diagnostics with their source ranges and, on request, the script's
// symbols out. Reads and writes no file, prints nothing, never ends the
// process.
//
// Every compile makes a context of its own (KelCompileContext) that holds
// all of its state; the compiler object keeps only memory worth reusing from
// one compile to the next. So one object compiles one script at a time, and
// any number of objects compile at once on as many threads, each compile
// giving the same bytes and diagnostics as it would alone.
class KelScriptCompiler
{
public:
    KelScriptCompiler();
    ~KelScriptCompiler();
    KelScriptCompiler(const KelScriptCompiler&) = delete;
    KelScriptCompiler& operator=(const KelScriptCompiler&) = delete;

    // Compiles one script with this compiler's memory.
    KelCompileOutput CompileScript(const KelCompileInput& Input);

    // Compiles one script with a compiler of its own.
    static KelCompileOutput Compile(const KelCompileInput& Input);

private:
    // The syntax tree's nodes and the intermediate instructions of a
    // compile; each arena keeps its first block for the next.
    KelArena m_SyntaxTreeArena;
    KelArena m_InstructionArena;
    // The symbol table every compile of this compiler fills, lent to one
    // compile at a time; between compiles it holds the catalogue alone.
    KelSymbolTable m_SymbolTable;
};

#endif
