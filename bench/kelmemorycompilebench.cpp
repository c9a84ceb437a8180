// The compile as an editor or a build driver runs it: a script's text
// compiled in this process from memory, nothing read or written. Prints the
// median and the fastest of the runs, with and without collecting the
// script's symbols (what the language server asks for).
//
//   kelmemorycompile_bench SCRIPT [RUNS]

#include "kelcompileoutput.h"
#include "kelscriptcompiler.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
double TimeCompiles(const std::string& sSource, bool bCollectSymbols, int iRuns, double& rdFastest)
{
    std::vector<double> Times;
    KelCompileInput Input;
    Input.m_sSourceName = "script.txt";
    Input.m_Source = sSource;
    Input.m_bSourceEndsWithNul = true;
    Input.m_bCollectSymbols = bCollectSymbols;
    // One compiler for all runs, as kelc and the language server keep one.
    KelScriptCompiler Compiler;
    for (int i = 0; i < iRuns; ++i)
    {
        const auto Start = std::chrono::steady_clock::now();
        const KelCompileOutput Output = Compiler.CompileScript(Input);
        const auto End = std::chrono::steady_clock::now();
        if (i == 0 && !Output.Succeeded())
            std::fprintf(stderr, "note: the script does not compile:\n%s", Output.GetPrintedText().c_str());
        Times.push_back(std::chrono::duration<double, std::milli>(End - Start).count());
    }
    std::sort(Times.begin(), Times.end());
    rdFastest = Times.front();
    return Times[Times.size() / 2];
}
}

int main(int argc, char* argv[])
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: kelmemorycompile_bench SCRIPT [RUNS]\n");
        return 2;
    }
    std::ifstream File(argv[1], std::ios::binary);
    if (!File)
    {
        std::fprintf(stderr, "kelmemorycompile_bench: cannot read %s\n", argv[1]);
        return 2;
    }
    std::ostringstream Contents;
    Contents << File.rdbuf();
    const std::string sSource = Contents.str();
    const int iRuns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;

    double dFastest = 0;
    const double dMedian = TimeCompiles(sSource, false, iRuns, dFastest);
    double dFastestWithSymbols = 0;
    const double dMedianWithSymbols = TimeCompiles(sSource, true, iRuns, dFastestWithSymbols);
    std::printf("%s: %zu bytes, %d runs\n", argv[1], sSource.size(), iRuns);
    std::printf("compile from memory:              median %.3f ms, fastest %.3f ms\n", dMedian, dFastest);
    std::printf("compile from memory with symbols: median %.3f ms, fastest %.3f ms\n", dMedianWithSymbols,
                dFastestWithSymbols);
    return 0;
}
