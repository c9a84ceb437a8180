// Writes the generated seeds and the script dictionary of the fuzz targets,
// so that they always match the compiler and the file formats of this
// build:
//
//   kelfuzzseeds <output folder> <grammar dictionary> <script>...
//
//   <output>/kelscript.dict    the grammar dictionary, then every built-in
//                              function's name, alone and with its "("
//   <output>/image/            the image of every script that compiles
//   <output>/stream/           each image's program in the streamed form
//                              (version 1), and FunctionTable.bin
//   <output>/disassembler/     each image with its map, the first also with
//                              the function table, split by the markers of
//                              the disassembler target
//
// The scripts are compiled in-process the way KelCompiler compiles them, in
// a scratch folder that is the current folder meanwhile (the manual switch
// of the first compile writes the manual there).

#include "kelcataloguerow.h"
#include "keldiagnostics.h"
#include "kelprinttext.h"
#include "kelfuzzmemoryfile.h"
#include "kelfuzzscratchfolder.h"
#include "kelprogram.h"
#include "tamcompiler.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int32_t g_ciStreamVersion = 1;

bool WriteFile(const fs::path& Path, const std::string& sContents)
{
    std::ofstream File(Path, std::ios::binary | std::ios::trunc);
    File << sContents;
    File.close();
    if (!File)
        std::fprintf(stderr, "kelfuzzseeds: cannot write %s\n", Path.string().c_str());
    return static_cast<bool>(File);
}

std::string ReadFile(const fs::path& Path)
{
    std::string sContents;
    KelFuzzScratchFolder::ReadFile(Path.string(), sContents);
    return sContents;
}

void AppendInt32(std::string& sBytes, int32_t iValue)
{
    const uint32_t uiValue = static_cast<uint32_t>(iValue);
    for (int i = 0; i < 4; ++i)
        sBytes += static_cast<char>(static_cast<uint8_t>(uiValue >> (8 * i)));
}

// The program of an image in the streamed form that KelProgram::Load reads.
std::string StreamedProgram(const std::string& sImage)
{
    KelProgram Program;
    if (!Program.LoadFixupable(reinterpret_cast<const uint8_t*>(sImage.data()), sImage.size(), nullptr))
        return {};
    std::string sBytes;
    AppendInt32(sBytes, g_ciStreamVersion);
    const std::string sName = Program.m_szName;
    AppendInt32(sBytes, static_cast<int32_t>(sName.size()));
    sBytes += sName;
    AppendInt32(sBytes, Program.m_iCodeSegmentSize);
    if (Program.m_iCodeSegmentSize > 0)
        sBytes.append(reinterpret_cast<const char*>(Program.m_pCodeSegment.get()),
                      static_cast<size_t>(Program.m_iCodeSegmentSize));
    AppendInt32(sBytes, Program.m_DataTable.m_iDataSize);
    AppendInt32(sBytes, Program.m_DataTable.m_iNumberOfFunctions);
    KelFuzzMemoryFile Atoms;
    for (int32_t i = 0; i < Program.m_DataTable.m_iDataSize; ++i)
        Program.m_DataTable.GetAtomAt(i)->SaveStreamed(Atoms.GetStream());
    const std::vector<uint8_t> Bytes = Atoms.TakeBytes();
    sBytes.append(Bytes.begin(), Bytes.end());
    return sBytes;
}

bool WriteDictionary(const fs::path& Output, const fs::path& Grammar)
{
    std::string sDictionary = ReadFile(Grammar);
    if (sDictionary.empty())
    {
        std::fprintf(stderr, "kelfuzzseeds: cannot read %s\n", Grammar.string().c_str());
        return false;
    }
    sDictionary += "\n# The built-in functions of the catalogue.\n";
    for (const auto Rows : {GetAIFunctionRows(), GetDriverFunctionRows()})
    {
        for (const KelCatalogueRow& Row : Rows)
        {
            sDictionary += std::string("\"") + Row.m_pName + "\"\n";
            sDictionary += std::string("\"") + Row.m_pName + "(\"\n";
        }
    }
    return WriteFile(Output / "kelscript.dict", sDictionary);
}
}

int main(int argc, char* argv[])
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: kelfuzzseeds <output folder> <grammar dictionary> <script>...\n");
        return 2;
    }
    const fs::path Output = fs::absolute(argv[1]);
    const fs::path Grammar = fs::absolute(argv[2]);
    for (const char* pFolder : {"image", "stream", "disassembler"})
    {
        fs::remove_all(Output / pFolder);
        fs::create_directories(Output / pFolder);
    }
    if (!WriteDictionary(Output, Grammar))
        return 1;

    KelFuzzScratchFolder Scratch;
    const fs::path OldCurrent = fs::current_path();
    fs::current_path(Scratch.GetPath());

    bool bGood = true;
    bool bFunctionTableWritten = false;
    int iImages = 0;
    for (int i = 3; i < argc && bGood; ++i)
    {
        const fs::path Script = fs::absolute(OldCurrent / argv[i]);
        const std::string sStem = Script.stem().string();
        const std::string sSourceName = sStem + ".kel";
        if (!WriteFile(sSourceName, ReadFile(Script)))
            return 1;

        std::string sPrinted;
        SetPrintTextCapture(&sPrinted);
        const bool bManual = !bFunctionTableWritten;
        TamCompiler Compiler;
        std::unique_ptr<KelProgram> pProgram = Compiler.Compile(sSourceName.c_str(), bManual);
        if (pProgram)
        {
            Compiler.SaveProgram(sSourceName.c_str(), pProgram.get());
            if (bManual)
                bFunctionTableWritten = Compiler.SaveFunctionTable("FunctionTable.bin", pProgram.get());
        }
        SetPrintTextCapture(nullptr);
        if (!pProgram)
            continue; // a script with errors is a seed for the compile target only

        const std::string sImage = ReadFile(TamCompiler::ReplaceLastThreeCharacters(sSourceName.c_str(), "bin"));
        const std::string sMap = ReadFile(TamCompiler::ReplaceLastThreeCharacters(sSourceName.c_str(), "map"));
        const std::string sStreamed = StreamedProgram(sImage);
        bGood = !sImage.empty() && !sMap.empty() && !sStreamed.empty() &&
                WriteFile(Output / "image" / (sStem + ".bin"), sImage) &&
                WriteFile(Output / "stream" / (sStem + ".stream"), sStreamed) &&
                WriteFile(Output / "disassembler" / sStem, sImage + "|map|" + sMap);
        if (bGood && iImages == 0 && bFunctionTableWritten)
            bGood = WriteFile(Output / "disassembler" / (sStem + "-functions"),
                              sImage + "|map|" + sMap + "|fun|" + ReadFile("FunctionTable.bin"));
        ++iImages;
    }
    if (bGood && bFunctionTableWritten)
        bGood = WriteFile(Output / "stream" / "FunctionTable.bin", ReadFile("FunctionTable.bin"));

    fs::current_path(OldCurrent);
    if (!bGood || iImages == 0 || !bFunctionTableWritten)
    {
        std::fprintf(stderr, "kelfuzzseeds: could not make the seeds (%d images)\n", iImages);
        return 1;
    }
    std::printf("kelfuzzseeds: %d images\n", iImages);
    return 0;
}
