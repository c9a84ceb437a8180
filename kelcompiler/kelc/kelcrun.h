#ifndef KELCRUN_H
#define KELCRUN_H

#include "kelcoutputnames.h"
#include "keloutputfolderlock.h"

#include <memory>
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
    int CompileScript(size_t uiScript);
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
    std::vector<KelOutputFolderLock::KelFolderId> m_SweptFolders; // of dead runs' temporary files
};

#endif
