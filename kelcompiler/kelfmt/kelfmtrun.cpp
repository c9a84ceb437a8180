/*
 * Formats scripts one after another and turns each outcome into output and an exit status. Run
 * hands each name to FormatScript, which reads the bytes, passes them to the formatter and then
 * reports, names, rewrites or prints the result. A failure in one script doesn't stop the next: it
 * raises m_iStatus, the state that the methods share, and Run returns that at the end. Standard
 * output is checked for failure once, after the last script.
 */
#include "kelfmtrun.h"

#include "kelclocateddiagnostic.h"
#include "kelcsourcefile.h"
#include "kelctextprinter.h"
#include "kellineindex.h"
#include "kelsafeoutputfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace
{
KelFormatOptions FormatOptions(const KelfmtOptions& Options)
{
    KelFormatOptions FormatOptions;
    FormatOptions.m_iIndentWidth = Options.m_iIndentWidth;
    return FormatOptions;
}

bool ReadStandardInput(std::string& rsBytes)
{
    rsBytes.clear();
    char acBlock[64 * 1024];
    size_t uiRead;
    // A count of zero means the end of the input or an error; the ferror() below tells the two
    // apart.
    while ((uiRead = std::fread(acBlock, 1, sizeof acBlock, stdin)) > 0)
        rsBytes.append(acBlock, uiRead);
    return !std::ferror(stdin);
}
}

// m_Options is a reference, so the caller's options must outlive this object.
KelfmtRun::KelfmtRun(const KelfmtOptions& Options) : m_Options(Options), m_Formatter(FormatOptions(Options))
{
}

void KelfmtRun::Raise(int iStatus)
{
    // The larger status wins, whatever the order of the scripts: a syntax error (1) after an
    // unreadable file (2) leaves 2.
    m_iStatus = std::max(m_iStatus, iStatus);
}

void KelfmtRun::Problem(const std::string& sMessage)
{
    std::fprintf(stderr, "kelfmt: error: %s\n", sMessage.c_str());
    Raise(m_ciTrouble);
}

int KelfmtRun::Run()
{
#if defined(_WIN32)
    // The bytes as they are: a script keeps its own line ends.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (m_Options.m_Scripts.empty())
        FormatScript("-");
    for (const std::string& sScript : m_Options.m_Scripts)
        FormatScript(sScript);
    // Output is buffered, so a failed write may not show before this flush; ferror() also catches
    // one that failed earlier. FormatScript relies on this and doesn't check its own writes.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        Problem("cannot write standard output");
    return m_iStatus;
}

void KelfmtRun::FormatScript(const std::string& sScript)
{
    const bool bStandardInput = sScript == "-";
    const std::string sName = bStandardInput ? m_cpStandardInputName : sScript;
    std::string sSource;
    std::string sError;
    if (bStandardInput ? !ReadStandardInput(sSource) : !KelcSourceFile::Read(sScript, sSource, sError))
    {
        // For standard input sError stays empty, and the message ends after the name.
        Problem("cannot read '" + sName + "'" + (sError.empty() ? "" : ": " + sError));
        return;
    }
    const KelFormatResult Result = m_Formatter.Format(sName, sSource);
    if (!Result.IsFormatted())
    {
        ReportNotFormatted(sName, sSource, Result);
        // No return here: when printing, the text still goes out below, so an editor that pipes a
        // script through gets it back. With -i and --check such a script must count as unchanged,
        // or it would be rewritten or listed.
        Raise(m_ciChangesOrErrors);
    }
    if (m_Options.m_bCheck)
    {
        if (Result.IsChanged())
        {
            std::printf("%s\n", sName.c_str());
            Raise(m_ciChangesOrErrors);
        }
        return;
    }
    if (m_Options.m_bInPlace)
    {
        if (Result.IsChanged())
            WriteInPlace(sScript, Result.m_sText);
        return;
    }
    std::fwrite(Result.m_sText.data(), 1, Result.m_sText.size(), stdout);
}

void KelfmtRun::ReportNotFormatted(const std::string& sName, const std::string& sSource, const KelFormatResult& Result)
{
    const KelLineIndex Lines(sSource);
    KelcTextPrinter Printer(stderr);
    // Without diagnostics from the compile, one is built below from the result's own error range,
    // so a failure is never silent.
    const bool bCompilerTells = Result.m_eStatus == KelFormatStatus::SYNTAX_ERRORS && !Result.m_Compile.m_Diagnostics.empty();
    if (bCompilerTells)
    {
        for (const KelDiagnostic& Diagnostic : Result.m_Compile.m_Diagnostics)
            Printer.Report(KelcLocatedDiagnostic::Locate(sName, Diagnostic, Lines));
    }
    else
    {
        KelDiagnostic Diagnostic;
        Diagnostic.m_iCode = Result.m_eStatus == KelFormatStatus::SYNTAX_ERRORS ? 1 : 0;
        Diagnostic.m_sMessage = Result.m_eStatus == KelFormatStatus::SYNTAX_ERRORS ? "syntax error" : Result.GetReason();
        Diagnostic.m_Range.m_uiBegin = Result.m_uiErrorBegin;
        Diagnostic.m_Range.m_uiEnd = Result.m_uiErrorEnd;
        Printer.Report(KelcLocatedDiagnostic::Locate(sName, Diagnostic, Lines));
    }
    std::fflush(stderr);
}

void KelfmtRun::WriteInPlace(const std::string& sScript, const std::string& sText)
{
    KelSafeOutputFile Output;
    if (!Output.Open(sScript))
    {
        // Why, as far as the system tells: mostly a file the user may not write.
        std::string sWhy;
#if !defined(_WIN32)
        // Asked after the failure, just to find a reason. If the file itself is writable, sWhy
        // stays empty and the message gives none.
        if (access(sScript.c_str(), W_OK) != 0)
            sWhy = std::string(": ") + std::strerror(errno);
#endif
        Problem("cannot write '" + sScript + "'" + sWhy);
        return;
    }
    Output.Write(sText.data(), sText.size());
    if (!Output.Commit())
        Problem("cannot write '" + sScript + "'");
}
