// KelCompiler: compiles one script into a program image and a map file; with
// any further argument also writes the HTML manual and FunctionTable.bin.

#include "kelcompiler.h"
#include "kelprinttext.h"
#include "kelprogram.h"
#include "tamcompiler.h"

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    if (argc < 2)
    {
        PrintText("No filename supplied.\n");
        return 0;
    }
    const size_t uiLength = std::strlen(argv[1]);
    if (uiLength > g_ciMaxSourceFilenameLength)
    {
        PrintText("Filename too long.\n");
        return 0;
    }
    // The output names replace the last three characters of the source name.
    if (uiLength < 3)
    {
        PrintText("Filename too short.\n");
        return 0;
    }
    const bool bCreateManual = argc > 2;

    TamCompiler Compiler;
    std::unique_ptr<KelProgram> pProgram = Compiler.Compile(argv[1], bCreateManual);
    if (Compiler.HadScannerFatalError())
    {
        // The scanner's fatal errors go to standard error only.
        std::fprintf(stderr, "%s\n", Compiler.GetFatalErrorMessage().c_str());
        return 2;
    }
    if (!pProgram)
        return 0;

    Compiler.SaveProgram(TamCompiler::ReplaceLastThreeCharacters(argv[1], "bin").c_str(), pProgram.get());
    if (bCreateManual)
        Compiler.SaveFunctionTable("FunctionTable.bin", pProgram.get());
    return 0;
}
