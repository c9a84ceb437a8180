#ifndef KELCRUN_H
#define KELCRUN_H

#include "kelclocateddiagnostic.h"
#include "kelcompileoutput.h"
#include "kelcoutputnames.h"
#include "kelscriptcompiler.h"

#include <string>
#include <vector>

struct KelcOptions;
class KelcDiagnosticPrinter;

// One kelc run over its scripts, all compiled in this process: each script
// is read, compiled, its diagnostics printed, and then either its image and
// map are written together, or (when it has errors) the image and map an
// earlier run left are removed. A script that cannot be read or written
// does not stop the others. With more than one job the scripts are read and
// compiled on as many threads at once, each with a compiler of its own; the
// diagnostics are printed and the outputs written in script order, so the
// run prints and writes what it would one script after another.
class KelcRun
{
public:
    // Exit statuses.
    static constexpr int m_ciCompiled = 0;
    static constexpr int m_ciScriptErrors = 1;
    static constexpr int m_ciTrouble = 2; // a usage error, a file not read or not written

    KelcRun(const KelcOptions& Options, KelcDiagnosticPrinter& Printer);

    // Names every output and checks that no two scripts write one file and
    // that no output is a script of the run. False for a command line that
    // cannot be carried out; rsError then says why. Nothing is written.
    bool Prepare(std::string& rsError);

    // Writes the manual and the function table when asked, compiles every
    // script, finishes the printer, and returns the exit status.
    int Run();

private:
    // What reading and compiling one script gave, before anything of it is
    // printed or written.
    struct KelcCompiledScript
    {
        int m_iStatus = m_ciCompiled;
        bool m_bHasProblem = false; // a file problem: m_sProblem says which
        std::string m_sProblem;
        std::vector<KelcLocatedDiagnostic> m_Diagnostics;
        KelCompileOutput m_Output;
    };

    KelcCompiledScript CompileScript(size_t uiScript, KelScriptCompiler& Compiler) const;
    // Prints what the compile found and writes or removes the outputs.
    int FinishScript(size_t uiScript, KelcCompiledScript& Script);
    void CompileOnThreads(size_t uiJobs, int& riStatus);
    int WriteManual();
    int WriteFunctionTable();

    const KelcOptions& m_Options;
    KelcDiagnosticPrinter& m_Printer;
    std::vector<KelcOutputNames> m_Names; // one per script, unless --check
    // One compiler for all scripts of the run: its memory serves each.
    KelScriptCompiler m_Compiler;
};

#endif
