#ifndef KELCRUN_H
#define KELCRUN_H

#include "kelclocateddiagnostic.h"
#include "kelcompileoutput.h"
#include "kelcoutputnames.h"
#include "keloutputfolderlock.h"
#include "kelscriptcompiler.h"

#include <memory>
#include <string>
#include <vector>

struct KelcOptions;
class KelcDiagnosticPrinter;

// One kelc run over its scripts, all compiled in this process: each script
// is read, compiled, its diagnostics printed, and then either its image and
// map are written together, or (when it has errors) the image and map an
// earlier run left are removed. A script that cannot be read or written
// does not stop the others. With more than one job the scripts are read,
// compiled and their outputs written or removed on as many threads at once,
// each with a compiler of its own; the diagnostics (and any problem with a
// script's outputs) are printed in script order, so the run prints and
// writes what it would one script after another.
class KelcRun
{
public:
    // Exit statuses.
    static constexpr int m_ciCompiled = 0;
    static constexpr int m_ciScriptErrors = 1;
    static constexpr int m_ciTrouble = 2; // a usage error, a file not read or not written

    KelcRun(const KelcOptions& Options, KelcDiagnosticPrinter& Printer);
    ~KelcRun();
    KelcRun(const KelcRun&) = delete;
    KelcRun& operator=(const KelcRun&) = delete;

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
        // The environment failed the script (it could not be read, or no
        // memory was left to compile it): m_sProblem says how, and its
        // older outputs stay.
        bool m_bHasProblem = false;
        std::string m_sProblemFile; // the file named with the problem; empty for standard input
        std::string m_sProblem;
        // The diagnostics located for each printer, in the column unit it
        // counts in.
        std::vector<std::vector<KelcLocatedDiagnostic>> m_Diagnostics;
        KelCompileOutput m_Output;
        // Once its outputs are written or removed: the problem found then
        // (empty when none), reported after the diagnostics.
        bool m_bOutputsDone = false;
        std::string m_sOutputProblem;
    };

    KelcCompiledScript CompileScript(size_t uiScript, KelScriptCompiler& Compiler) const;
    // CompileScript, with running out of memory outside the compile taken as
    // the script's problem.
    KelcCompiledScript CompileGuarded(size_t uiScript, KelScriptCompiler& Compiler) const;
    // Writes or removes the script's outputs (on the thread that compiled
    // it), and sets m_iStatus, m_bOutputsDone and m_sOutputProblem.
    void WriteOutputs(size_t uiScript, KelcCompiledScript& Script,
                      std::vector<KelOutputFolderLock::KelFolderId>& rSwept) const;
    // Prints what the compile and the outputs found; the script's status.
    int FinishScript(size_t uiScript, KelcCompiledScript& Script);
    void CompileOnThreads(size_t uiJobs, int& riStatus);
    // The name a script goes by in its diagnostics.
    std::string GetScriptName(size_t uiScript) const;
    int WriteManual();
    int WriteFunctionTable();
    void ReportProblem(const std::string& sFile, const std::string& sMessage);
    int WriteSarifLog(int iStatus);

    const KelcOptions& m_Options;
    // The printer of standard error, and the SARIF log of --sarif-output,
    // which is told everything too.
    std::vector<KelcDiagnosticPrinter*> m_Printers;
    std::unique_ptr<KelcDiagnosticPrinter> m_pSarifLog;
    std::vector<KelcOutputNames> m_Names; // one per script, unless --check
    std::vector<KelOutputFolderLock::KelFolderId> m_SweptFolders; // of dead runs' temporary files, one job
    // One compiler for all scripts of the run: its memory serves each.
    KelScriptCompiler m_Compiler;
};

#endif
