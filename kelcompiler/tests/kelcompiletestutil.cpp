/*
 * Runs a whole compile inside the test process and gathers its printed text and output files into
 * one result. CompileSource writes the script, clears stale outputs and hands over to CompileFile,
 * which captures the printing, compiles, saves and reads the files back. SplitLines cuts captured
 * text into lines.
 */
#include "kelcompiletestutil.h"

#include "keldiagnostics.h"
#include "kelprinttext.h"
#include "kelprogram.h"
#include "tamcompiler.h"

#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

static std::string ReadWholeFile(const std::string& sName)
{
    std::ifstream File(sName, std::ios::binary);
    // A file that cannot be opened reads as empty, so callers cannot tell it from an empty one.
    if (!File)
        return {};
    std::ostringstream Contents;
    Contents << File.rdbuf();
    return Contents.str();
}

KelCompileResult CompileFile(const std::string& sFilename, bool bCreateManual)
{
    const std::string sImageName = TamCompiler::ReplaceLastThreeCharacters(sFilename.c_str(), "bin");
    const std::string sMapName = TamCompiler::ReplaceLastThreeCharacters(sFilename.c_str(), "map");
    KelCompileResult Result;
    SetPrintTextCapture(&Result.m_sOutput);
    {
        // This scope destroys the program and compiler while printing is still captured.
        TamCompiler Compiler;
        std::unique_ptr<KelProgram> pProgram = Compiler.Compile(sFilename.c_str(), bCreateManual);
        Result.m_bProgram = pProgram != nullptr;
        if (pProgram)
        {
            Compiler.SaveProgram(sImageName.c_str(), pProgram.get());
            if (bCreateManual)
                Compiler.SaveFunctionTable("FunctionTable.bin", pProgram.get());
        }
    }
    // The capture points into the local Result, so it must end before the return.
    SetPrintTextCapture(nullptr);
    Result.m_sImage = ReadWholeFile(sImageName);
    Result.m_sMap = ReadWholeFile(sMapName);
    return Result;
}

KelCompileResult CompileSource(const std::string& sFilename, const std::string& sSource, bool bCreateManual)
{
    {
        // Binary mode keeps the script's line ends unchanged; the scope closes the file before the
        // compile reads it.
        std::ofstream File(sFilename, std::ios::binary);
        File << sSource;
    }
    std::error_code Error;
    fs::remove(TamCompiler::ReplaceLastThreeCharacters(sFilename.c_str(), "bin"), Error);
    fs::remove(TamCompiler::ReplaceLastThreeCharacters(sFilename.c_str(), "map"), Error);
    return CompileFile(sFilename, bCreateManual);
}

std::vector<std::string> SplitLines(const std::string& sText)
{
    std::vector<std::string> Lines;
    size_t uiStart = 0;
    // "a\n\nb\n" gives "a", "" and "b": a final line end adds no empty element.
    while (uiStart < sText.size())
    {
        size_t uiEnd = sText.find('\n', uiStart);
        if (uiEnd == std::string::npos)
        {
            Lines.push_back(sText.substr(uiStart));
            break;
        }
        Lines.push_back(sText.substr(uiStart, uiEnd - uiStart));
        uiStart = uiEnd + 1;
    }
    return Lines;
}
