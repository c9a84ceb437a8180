// The language server as an editor meets it while a script writer types: a
// script open, then one change of one character after another, each sent
// as the whole text (full text sync). Times each change from the moment its
// frame arrives to the moment its diagnostics are written: reading the
// frame, parsing its JSON, compiling the script with its symbols, and
// publishing. Prints the median and the fastest, next to the compile alone,
// and the heap in use after the first and the last tenth of the changes.
//
//   kellspchange_bench SCRIPT [CHANGES]
//
// The largest valid script of the yardstick:
//   python3 ../shared/bench/gen.py mix $(python3 ../shared/bench/gen.py mix --fit) OUTDIR

#include "kelcompileoutput.h"
#include "kellanguageserver.h"
#include "kelscriptcompiler.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
using Clock = std::chrono::steady_clock;

std::string Frame(const nlohmann::json& Message)
{
    const std::string sBody = Message.dump();
    return "Content-Length: " + std::to_string(sBody.size()) + "\r\n\r\n" + sBody;
}

size_t HeapInUse()
{
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

double Median(std::vector<double> Times)
{
    std::sort(Times.begin(), Times.end());
    return Times.empty() ? 0 : Times[Times.size() / 2];
}
}

int main(int argc, char* argv[])
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: kellspchange_bench SCRIPT [CHANGES]\n");
        return 2;
    }
    std::ifstream File(argv[1], std::ios::binary);
    if (!File)
    {
        std::fprintf(stderr, "kellspchange_bench: cannot read %s\n", argv[1]);
        return 2;
    }
    std::ostringstream Contents;
    Contents << File.rdbuf();
    const std::string sScript = Contents.str();
    const int iChanges = argc > 2 ? std::max(10, std::atoi(argv[2])) : 1000;

    // The character that changes: the first digit of the script, one up
    // and back, so that every version compiles alike.
    const size_t uiDigit = sScript.find_first_of("0123456789");
    if (uiDigit == std::string::npos)
    {
        std::fprintf(stderr, "kellspchange_bench: the script has no digit to change\n");
        return 2;
    }
    std::string sChanged = sScript;
    sChanged[uiDigit] = sChanged[uiDigit] == '9' ? '8' : static_cast<char>(sChanged[uiDigit] + 1);

    const std::string sUri = "file:///bench/script.txt";
    std::vector<std::string> Frames;
    Frames.push_back(Frame({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", nlohmann::json::object()}}}}));
    Frames.push_back(Frame({{"jsonrpc", "2.0"},
                            {"method", "textDocument/didOpen"},
                            {"params", {{"textDocument", {{"uri", sUri}, {"languageId", "kel"}, {"version", 0}, {"text", sScript}}}}}}));
    const std::string Changes[2] = {
        Frame({{"jsonrpc", "2.0"},
               {"method", "textDocument/didChange"},
               {"params", {{"textDocument", {{"uri", sUri}, {"version", 1}}}, {"contentChanges", {{{"text", sChanged}}}}}}}),
        Frame({{"jsonrpc", "2.0"},
               {"method", "textDocument/didChange"},
               {"params", {{"textDocument", {{"uri", sUri}, {"version", 2}}}, {"contentChanges", {{{"text", sScript}}}}}}}),
    };

    std::vector<double> Times;
    Times.reserve(static_cast<size_t>(iChanges)); // no growth of its own between the two heap counts
    size_t uiHeapEarly = 0;
    size_t uiHeapLate = 0;
    int iNext = 0;
    Clock::time_point Arrived;
    std::string sPending;
    size_t uiPending = 0;
    KelLanguageServer Server(
        [&](char* pBuffer, size_t uiSize) -> size_t {
            if (uiPending == sPending.size())
            {
                const int iChange = iNext - 2;
                if (iChange == iChanges / 10)
                    uiHeapEarly = HeapInUse();
                if (iChange == iChanges)
                    uiHeapLate = HeapInUse();
                if (iChange >= iChanges)
                    return 0;
                sPending = iNext < 2 ? Frames[static_cast<size_t>(iNext)] : Changes[iChange % 2];
                uiPending = 0;
                ++iNext;
                Arrived = Clock::now();
            }
            const size_t uiCount = std::min(uiSize, sPending.size() - uiPending);
            sPending.copy(pBuffer, uiCount, uiPending);
            uiPending += uiCount;
            return uiCount;
        },
        [&](std::string_view Bytes) {
            if (iNext > 2 && Bytes.find("publishDiagnostics") != std::string_view::npos)
                Times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - Arrived).count());
            return true;
        });
    Server.Run();

    // The compile alone, for comparison.
    std::vector<double> CompileTimes;
    KelCompileInput Input;
    Input.m_sSourceName = "script.txt";
    Input.m_Source = sScript;
    Input.m_bSourceEndsWithNul = true;
    Input.m_bCollectSymbols = true;
    for (int i = 0; i < std::min(iChanges, 200); ++i)
    {
        const Clock::time_point Start = Clock::now();
        const KelCompileOutput Output = KelScriptCompiler::Compile(Input);
        CompileTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - Start).count());
    }

    std::printf("%s: %zu bytes, %d changes of one character\n", argv[1], sScript.size(), iChanges);
    std::printf("change to published diagnostics: median %.3f ms, fastest %.3f ms\n", Median(Times),
                Times.empty() ? 0 : *std::min_element(Times.begin(), Times.end()));
    std::printf("the compile with symbols alone:  median %.3f ms\n", Median(CompileTimes));
    std::printf("heap in use after %d changes: %zu bytes; after %d: %zu bytes\n", iChanges / 10, uiHeapEarly, iChanges,
                uiHeapLate);
    return 0;
}
