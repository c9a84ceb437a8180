// kelc: compiles Kel scripts with the same compile as KelCompiler, with a
// command line made for build systems and people. See KelcCommandLine for
// the options and KelcRun for what a run does.

#include "kelbatchsignalguard.h"
#include "kelcarchivepacker.h"
#include "kelccommandline.h"
#include "kelcdiagnosticprinter.h"
#include "kelcoptions.h"
#include "kelcrun.h"
#include "keloutputsignalguard.h"
#include "kelwidecommandline.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#ifndef KELC_VERSION
#define KELC_VERSION "0.0.0"
#endif

namespace
{
int UsageError(const std::string& sMessage)
{
    std::fprintf(stderr, "kelc: %s\nTry 'kelc --help' for more information.\n", sMessage.c_str());
    return KelcRun::m_ciTrouble;
}

int PrintToStandardOutput(const char* pText)
{
    std::fputs(pText, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? KelcRun::m_ciCompiled : KelcRun::m_ciTrouble;
}

int RunKelc(int argc, char* argv[])
{
    const std::vector<std::string> Arguments(argv + 1, argv + argc);
    KelcOptions Options;
    std::string sError;
    if (!KelcCommandLine::Parse(Arguments, Options, sError))
        return UsageError(sError);
    if (Options.m_bHelp)
        return PrintToStandardOutput(KelcCommandLine::GetHelpText());
    if (Options.m_bVersion)
        return PrintToStandardOutput("kelc (Kel script tools) " KELC_VERSION "\n");

    const auto pPrinter = KelcDiagnosticPrinter::Create(Options.m_eFormat, stderr);
    pPrinter->SetColumnUnit(Options.m_eColumnUnit);
    // Temporary outputs are removed when the run is interrupted.
    if (Options.m_bPack)
    {
        KelBatchSignalGuard::Install();
        return KelcArchivePacker::Pack(Options.m_Scripts[0], Options.m_Scripts[1], *pPrinter);
    }
    KelOutputSignalGuard::Install();
    KelcRun Run(Options, *pPrinter);
    if (!Run.Prepare(sError))
        return UsageError(sError);
    return Run.Run();
}
}

namespace
{
int RunKelcProgram(int argc, char* argv[])
{
    try
    {
        return RunKelc(argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        std::fputs("kelc: error: out of memory\n", stderr);
        return KelcRun::m_ciTrouble;
    }
}
}

#if defined(_WIN32)
// The arguments as Windows gives them (UTF-16), as UTF-8 text.
int wmain(int argc, wchar_t* argv[])
{
    KelWideCommandLine CommandLine(argc, argv);
    return RunKelcProgram(CommandLine.GetCount(), CommandLine.GetArguments());
}
#else
int main(int argc, char* argv[])
{
    return RunKelcProgram(argc, argv);
}
#endif
