#ifndef KELFMTRUN_H
#define KELFMTRUN_H

#include "kelfmtoptions.h"
#include "kelformatter.h"

#include <string>

// One kelfmt run: formats each script of the command line in turn and
// prints it, rewrites it (-i) or names it when it would change (--check).
// Syntax errors are printed on standard error as kelc prints them
// ("guard.kel(3,1) : error C0001: ..."), the run's own problems as
// "kelfmt: error: ...".
class KelfmtRun
{
public:
    static constexpr int m_ciFormatted = 0;
    static constexpr int m_ciChangesOrErrors = 1; // --check found changes, or syntax errors
    static constexpr int m_ciTrouble = 2;         // a usage error, a file not read or written

    explicit KelfmtRun(const KelfmtOptions& Options);

    // The exit status.
    int Run();

    // The name standard input goes by in messages and in --check's list.
    static constexpr const char* m_cpStandardInputName = "<stdin>";

private:
    void FormatScript(const std::string& sScript);
    void ReportNotFormatted(const std::string& sName, const std::string& sSource, const KelFormatResult& Result);
    void WriteInPlace(const std::string& sScript, const std::string& sText);
    void Problem(const std::string& sMessage);
    void Raise(int iStatus);

    const KelfmtOptions& m_Options;
    KelFormatter m_Formatter;
    int m_iStatus = m_ciFormatted;
};

#endif
