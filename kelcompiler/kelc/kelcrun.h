#ifndef KELCRUN_H
#define KELCRUN_H

#include "kelcoutputnames.h"
#include "kelscriptcompiler.h"

#include <string>
#include <vector>

struct KelcOptions;
class KelcDiagnosticPrinter;

// One kelc run over its scripts, all compiled in this process one after
// the other: each script is read, compiled, its diagnostics printed, and
// then either its image and map are written together, or (when it has
// errors) the image and map an earlier run left are removed. A script that
// cannot be read or written does not stop the others.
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
    int CompileScript(size_t uiScript);
    int WriteManual();
    int WriteFunctionTable();

    const KelcOptions& m_Options;
    KelcDiagnosticPrinter& m_Printer;
    std::vector<KelcOutputNames> m_Names; // one per script, unless --check
    // One compiler for all scripts of the run: its memory serves each.
    KelScriptCompiler m_Compiler;
};

#endif
