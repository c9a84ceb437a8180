// Where the time of a compile goes: beginning the table with the catalogue, the parse (scanner,
// parser, tree, type checks), code generation, the two encoder passes with
// the map, the compile from memory, and KelCompiler's whole compile of a
// file, each timed on its own over generated scripts.

#include "kelarena.h"
#include "kelcompilecontext.h"
#include "keldiagnostics.h"
#include "kelprinttext.h"
#include "kelflextobisonpasserstack.h"
#include "kelfrontend.h"
#include "kelintinstr.h"
#include "kelprogram.h"
#include "kelscriptcompiler.h"
#include "kelsymboltable.h"
#include "keltreenode.h"
#include "tamcompiler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// Appends the pieces to sScript, numbers in decimal.
template <class... Pieces>
void Add(std::string& sScript, const Pieces&... Parts)
{
    // The decay strips const and reference, so that an int piece is seen as integral. The branch
    // is chosen at compile time because neither call compiles for the other kind of piece. A char
    // counts as integral too: 'a' would be appended as 97.
    auto AddOne = [&sScript](const auto& Part) {
        if constexpr (std::is_integral_v<std::decay_t<decltype(Part)>>)
            sScript.append(std::to_string(Part));
        else
            sScript.append(Part);
    };
    (AddOne(Parts), ...);
}

// "flat": 100 integer variables, then lines of vA = vB + vC;
std::string FlatScript(int iLines)
{
    std::string sScript;
    // Declares v0 to v99, the range the remainders by 100 below stay in.
    for (int i = 0; i < 100; ++i)
        Add(sScript, "int v", i, ";\n");
    // The factors 7 and 13 spread the operands over the variables: i = 15 gives "v15 = v5 + v95;",
    // from 105 % 100 and 195 % 100.
    for (int i = 0; i < iLines; ++i)
        Add(sScript, "v", i % 100, " = v", (i * 7) % 100, " + v", (i * 13) % 100, ";\n");
    return sScript;
}

// "mix": declarations, arithmetic, ifs, loops and calls with literals; small
// enough for the 16-bit jump addresses.
std::string MixScript(int iLines)
{
    std::string sScript = "int i; int j; float f; string s; point p;\n";
    for (int i = 0; i < iLines; ++i)
    {
        // Six kinds of statement in turn: i = 3 gives "Wait(3.5);", and i = 6 starts again with "i
        // = i + 6;".
        switch (i % 6)
        {
        case 0: Add(sScript, "i = i + ", i, ";\n"); break;
        case 1: Add(sScript, "if (i < ", i, ") j = j * 2; else j = 1;\n"); break;
        case 2: Add(sScript, "while (j > 3) j = j - 1;\n"); break;
        case 3: Add(sScript, "Wait(", i, ".5);\n"); break;
        case 4: Add(sScript, "D_Print(\"step_", i, "\");\n"); break;
        default: Add(sScript, "f = Random(0.0, 1.5) * 2.0;\n"); break;
        }
    }
    return sScript;
}

std::string WriteScript(const std::string& sName, const std::string& sScript)
{
    const std::string sPath = (std::filesystem::temp_directory_path() / sName).string();
    // The unnamed stream ends with this statement, so the file is flushed and closed before the
    // path is handed out. Binary mode keeps each line end a bare "\n", which Parse counts on.
    std::ofstream(sPath, std::ios::binary) << sScript;
    return sPath;
}

// A compile's context with the table as a compile begins it: the
// catalogue, "Me" and "Player".
struct KelBenchContext
{
    KelArena m_Arena;
    KelSymbolTable m_Table;
    // Built from the arena and the table, so it must stay declared after both.
    KelCompileContext m_Context{m_Arena, m_Table};
    KelBenchContext() { m_Context.m_SymbolTable.BeginWithCatalogue(); }
    // The body runs before the members go, so the nodes are deleted while the arena, the table and
    // the context still exist.
    ~KelBenchContext() { KelTreeNode::DeleteAll(m_Context); }
};

std::string ReadScript(const std::string& sPath)
{
    std::ifstream File(sPath, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}

// The scripts have no carriage returns: the scanner reads them as they are.
void Parse(KelCompileContext& Context, const std::string& sSource)
{
    // BenchGenerate and BenchEncode pass a temporary string that is gone once the call is over,
    // yet they use the tree afterwards, so the tree must not depend on the source text.
    BeginScanning(Context, sSource);
    ParseScript(Context);
    EndScanning(Context);
    ReleaseScannedTexts(Context);
}

void BenchFill(benchmark::State& State)
{
    for (auto _ : State)
    {
        // Made and destroyed inside the timing, so the figure covers the filling of the table and
        // its end.
        KelBenchContext Context;
        benchmark::DoNotOptimize(Context.m_Context.m_SymbolTable.GetCount());
    }
}

void BenchParse(benchmark::State& State, const std::string& sPath)
{
    const std::string sSource = ReadScript(sPath);
    for (auto _ : State)
    {
        State.PauseTiming();
        // On the heap so that the moment of its end can be chosen: the reset below destroys it
        // while the timer stands. A plain local would go at the end of the pass, with the timer
        // running again.
        auto pContext = std::make_unique<KelBenchContext>();
        State.ResumeTiming();
        Parse(pContext->m_Context, sSource);
        State.PauseTiming();
        pContext.reset();
        State.ResumeTiming();
    }
}

void BenchGenerate(benchmark::State& State, const std::string& sPath)
{
    KelBenchContext Context;
    // One tree serves all iterations, so GenIntCode must leave it fit to generate from again.
    Parse(Context.m_Context, ReadScript(sPath));
    for (auto _ : State)
    {
        // A new arena for each pass keeps the code of earlier passes from piling up; making and
        // freeing it is part of the figure.
        KelArena Arena;
        benchmark::DoNotOptimize(KelIntInstr::GenIntCode(Context.m_Context.m_pSyntaxTreeRoot, Arena));
    }
}

void BenchEncode(benchmark::State& State, const std::string& sPath)
{
    KelBenchContext Context;
    Parse(Context.m_Context, ReadScript(sPath));
    KelArena Arena;
    KelIntInstr* pCode = KelIntInstr::GenIntCode(Context.m_Context.m_pSyntaxTreeRoot, Arena);
    // Numbering and index assignment run once, before the loop, and so stay out of the figure.
    pCode->NumberInstructions(0);
    Context.m_Context.m_SymbolTable.AssignIndices();
    for (auto _ : State)
    {
        int iLength = 0;
        // The first pass gets no buffers and serves to find iLength, which sizes the segment for
        // the second.
        pCode->CascadeCompileIntermediateToFinalByteCode(nullptr, nullptr, iLength, false, Context.m_Context);
        auto pCodeSegment = std::make_unique<uint8_t[]>(static_cast<size_t>(iLength) + 1);
        std::vector<uint8_t> Map;
        // Back to zero, so that the second pass counts from the start of the segment and not from
        // the first pass's total.
        iLength = 0;
        pCode->CascadeCompileIntermediateToFinalByteCode(&Map, pCodeSegment.get(), iLength, true, Context.m_Context);
        benchmark::DoNotOptimize(Map.data());
    }
}

void BenchMemoryCompile(benchmark::State& State, const std::string& sPath)
{
    const std::string sSource = ReadScript(sPath);
    KelCompileInput Input;
    Input.m_sSourceName = "script.txt";
    Input.m_Source = sSource;
    // True of sSource because std::string keeps a NUL behind its last character.
    Input.m_bSourceEndsWithNul = true;
    for (auto _ : State)
        benchmark::DoNotOptimize(KelScriptCompiler::Compile(Input).m_pProgram.get());
}

// The same with one compiler object for all compiles, as kelc and the
// language server keep one.
void BenchReusedCompile(benchmark::State& State, const std::string& sPath)
{
    const std::string sSource = ReadScript(sPath);
    KelCompileInput Input;
    Input.m_sSourceName = "script.txt";
    Input.m_Source = sSource;
    Input.m_bSourceEndsWithNul = true;
    // Made before the loop, so its construction is not timed and whatever it keeps carries over
    // from one compile to the next.
    KelScriptCompiler Compiler;
    for (auto _ : State)
        benchmark::DoNotOptimize(Compiler.CompileScript(Input).m_pProgram.get());
}

void BenchWholeCompile(benchmark::State& State, const std::string& sPath)
{
    for (auto _ : State)
    {
        TamCompiler Compiler;
        std::unique_ptr<KelProgram> pProgram = Compiler.Compile(sPath.c_str(), false);
        // Saving is timed as well, but a compile that gives no program skips it.
        if (pProgram)
            Compiler.SaveProgram(sPath.c_str(), pProgram.get());
    }
}
}

int main(int argc, char** argv)
{
    const std::string sFlat = WriteScript("kelbench_flat.txt", FlatScript(100000));
    const std::string sMix = WriteScript("kelbench_mix.txt", MixScript(5000));
    benchmark::RegisterBenchmark("fill", BenchFill);
    for (const auto& [pName, sPath] : {std::pair{"flat100k", sFlat}, std::pair{"mix5000", sMix}})
    {
        // The pair holds a plain char pointer, which could not be joined to the literals below
        // with +.
        const std::string sName = pName;
        benchmark::RegisterBenchmark(("parse/" + sName).c_str(), BenchParse, sPath)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("generate/" + sName).c_str(), BenchGenerate, sPath)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("encode+map/" + sName).c_str(), BenchEncode, sPath)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("memory/" + sName).c_str(), BenchMemoryCompile, sPath)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("memory-reused/" + sName).c_str(), BenchReusedCompile, sPath)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("whole/" + sName).c_str(), BenchWholeCompile, sPath)->Unit(benchmark::kMillisecond);
    }
    std::string sOutput; // diagnostics of the compiles are not the point here
    // The capture holds the address of sOutput, so the string must live until the capture is taken
    // off again below.
    SetPrintTextCapture(&sOutput);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetPrintTextCapture(nullptr);
    std::filesystem::remove(sFlat);
    std::filesystem::remove(sMix);
    return 0;
}
