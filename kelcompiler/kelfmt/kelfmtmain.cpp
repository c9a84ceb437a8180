// kelfmt: formats Kel scripts in the language's one layout. See
// KelfmtCommandLine for the options and KelfmtRun for what a run does.

#include "kelfmtcommandline.h"
#include "kelfmtoptions.h"
#include "kelfmtrun.h"
#include "keloutputsignalguard.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#ifndef KELFMT_VERSION
#define KELFMT_VERSION "0.0.0"
#endif

namespace
{
int PrintToStandardOutput(const char* pText)
{
    std::fputs(pText, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? KelfmtRun::m_ciFormatted : KelfmtRun::m_ciTrouble;
}

int RunKelfmt(int argc, char* argv[])
{
    const std::vector<std::string> Arguments(argv + 1, argv + argc);
    KelfmtOptions Options;
    std::string sError;
    if (!KelfmtCommandLine::Parse(Arguments, Options, sError))
    {
        std::fprintf(stderr, "kelfmt: %s\nTry 'kelfmt --help' for more information.\n", sError.c_str());
        return KelfmtRun::m_ciTrouble;
    }
    if (Options.m_bHelp)
        return PrintToStandardOutput(KelfmtCommandLine::GetHelpText());
    if (Options.m_bVersion)
        return PrintToStandardOutput("kelfmt (Kel script tools) " KELFMT_VERSION "\n");
    // Temporary files of -i are removed when the run is interrupted.
    KelOutputSignalGuard::Install();
    return KelfmtRun(Options).Run();
}
}

int main(int argc, char* argv[])
{
    try
    {
        return RunKelfmt(argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        std::fputs("kelfmt: error: out of memory\n", stderr);
        return KelfmtRun::m_ciTrouble;
    }
}
