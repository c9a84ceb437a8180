// KelLanguageServer: the language server of Kel scripts. Speaks the
// language server protocol over standard input and output; messages about
// faults in the protocol go to standard error.
//
// Exit status: 0 after shutdown and exit; 1 after exit without shutdown, or
// when the input ends first; 2 for a wrong command line.

#include "kellanguageserver.h"
#include "kelstandardinput.h"
#include "kelwidecommandline.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace
{
const char* const s_pUsage =
    "Usage: KelLanguageServer [--stdio]\n"
    "       KelLanguageServer --help | --version\n"
    "\n"
    "The language server of Kel scripts: an editor starts it and talks to it over\n"
    "standard input and output with the language server protocol. It reports the\n"
    "compiler's diagnostics as you type and offers hover, completion, signature\n"
    "help, go to definition, references, highlights, document symbols, rename and\n"
    "semantic tokens. Nothing is written to disk.\n"
    "\n"
    "  --stdio                   talk over standard input and output (the default)\n"
    "  --clientProcessId=PID     accepted and ignored\n"
    "\n"
    "Exit status: 0 after the client's shutdown and exit; 1 when the client exits\n"
    "without shutdown or its input ends; 2 for a wrong command line.\n";

// Reads and writes go straight to the file descriptors: a read returns
// what the client has sent so far instead of waiting for a full buffer.
#if defined(_WIN32)
int ReadSome(char* pBuffer, size_t uiSize)
{
    return _read(0, pBuffer, static_cast<unsigned>(uiSize > 1u << 30 ? 1u << 30 : uiSize));
}
int WriteSome(const char* pBytes, size_t uiSize)
{
    return _write(1, pBytes, static_cast<unsigned>(uiSize > 1u << 30 ? 1u << 30 : uiSize));
}
#else
ssize_t ReadSome(char* pBuffer, size_t uiSize)
{
    return read(STDIN_FILENO, pBuffer, uiSize);
}
ssize_t WriteSome(const char* pBytes, size_t uiSize)
{
    return write(STDOUT_FILENO, pBytes, uiSize);
}
#endif

size_t ReadInput(char* pBuffer, size_t uiSize)
{
    for (;;)
    {
        const auto iRead = ReadSome(pBuffer, uiSize);
        if (iRead >= 0)
            return static_cast<size_t>(iRead);
        if (errno != EINTR)
            return 0;
    }
}

bool WriteOutput(std::string_view Bytes)
{
    while (!Bytes.empty())
    {
        const auto iWritten = WriteSome(Bytes.data(), Bytes.size());
        if (iWritten < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        Bytes.remove_prefix(static_cast<size_t>(iWritten));
    }
    return true;
}

void WriteLog(const std::string& sLine)
{
    std::fprintf(stderr, "KelLanguageServer: %s\n", sLine.c_str());
    std::fflush(stderr);
}
}

namespace
{
int RunLanguageServer(int iArgc, char** ppArgv)
{
    for (int i = 1; i < iArgc; ++i)
    {
        const std::string_view Argument = ppArgv[i];
        if (Argument == "--help" || Argument == "-h")
        {
            std::fputs(s_pUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 2;
        }
        if (Argument == "--version")
        {
            std::fputs("KelLanguageServer " KEL_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? 0 : 2;
        }
        if (Argument == "--stdio" || Argument.starts_with("--clientProcessId="))
            continue;
        if (Argument == "--clientProcessId" && i + 1 < iArgc)
        {
            ++i;
            continue;
        }
        std::fprintf(stderr, "KelLanguageServer: unknown argument \"%s\"\n%s", ppArgv[i], s_pUsage);
        return 2;
    }
#if defined(_WIN32)
    // The frames count bytes: no line end may be translated.
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
#else
    // A client that goes away must not end the server in the middle of a
    // write: the write fails and the input ends.
    std::signal(SIGPIPE, SIG_IGN);
#endif

    KelLanguageServer Server(ReadInput, WriteOutput, WriteLog, KelStandardInput::HasPendingInput);
    return Server.Run();
}
}

#if defined(_WIN32)
// The arguments as Windows gives them (UTF-16), as UTF-8 text.
int wmain(int argc, wchar_t* argv[])
{
    KelWideCommandLine CommandLine(argc, argv);
    return RunLanguageServer(CommandLine.GetCount(), CommandLine.GetArguments());
}
#else
int main(int argc, char* argv[])
{
    return RunLanguageServer(argc, argv);
}
#endif
