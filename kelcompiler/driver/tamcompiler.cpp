#include "tamcompiler.h"

#include "kelcheck.h"
#include "kelhugepages.h"
#include "keldatasegment.h"
#include "kelprinttext.h"
#include "kelscriptcompiler.h"
#include "kelsourcesizelimit.h"
#include "kelmanualcreator.h"
#include "kelprogram.h"
#include "keloutputset.h"
#include "kelsafeoutputfile.h"
#include "kelutf8path.h"
#include "kelsymboltable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

namespace
{
// The function table file's fixed header values.
constexpr uint32_t g_ciFunctionTableLeadingValue = 100;
constexpr uint32_t g_ciEndAIFunctions = 133; // every AI function identifier lies below this
constexpr uint32_t g_ciDriverVersion = 0;
constexpr uint32_t g_ciEndDriverFunctions = 0;

FILE* OpenSource(const char* pFilename)
{
    // A folder opens on some systems but is no source: treat it as one that
    // cannot be opened.
    std::error_code Error;
    if (std::filesystem::is_directory(KelUtf8Path::ToPath(pFilename), Error))
        return nullptr;
    // Binary: the scanner itself turns carriage return and line feed pairs
    // into newlines, the same on every platform.
    return KelUtf8Path::Open(pFilename, "rb");
}

// How reading a source ended.
enum class KelSourceRead
{
    Read,
    Failed,  // a read error
    TooLarge // more than KelSourceSizeLimit::m_ciMaxBytes
};

// Reads straight into one block, at the size the file has when it is opened
// (a hint: a file that changes meanwhile is read to its end all the same),
// so that a long script is neither copied nor moved while it grows. The
// block is not zeroed first: the read fills it. A NUL follows the
// ruiLength bytes, so that the scanner can read them where they are. No
// more than the limit and one byte is ever read: a device or a pipe may
// never end.
KelSourceRead ReadWholeFile(const char* pFilename, FILE* pFile, std::unique_ptr<char[]>& rpBytes, size_t& ruiLength)
{
    constexpr size_t ciLimit = KelSourceSizeLimit::m_ciMaxBytes;
    std::error_code Error;
    const uintmax_t uiSize = std::filesystem::file_size(KelUtf8Path::ToPath(pFilename), Error);
    if (!Error && uiSize > ciLimit)
        return KelSourceRead::TooLarge;
    size_t uiCapacity = !Error ? static_cast<size_t>(uiSize) + 1 : 64 * 1024;
    std::unique_ptr<char[]> pBytes = std::make_unique_for_overwrite<char[]>(uiCapacity + 1); // and the NUL
    KelHugePages::Advise(pBytes.get(), uiCapacity + 1);
    size_t uiLength = 0;
    for (;;)
    {
        const size_t uiWanted = uiCapacity - uiLength;
        const size_t uiRead = std::fread(pBytes.get() + uiLength, 1, uiWanted, pFile);
        uiLength += uiRead;
        if (uiRead < uiWanted)
            break;
        if (uiLength > ciLimit)
            return KelSourceRead::TooLarge;
        uiCapacity = std::min(uiLength + std::max<size_t>(uiLength, 64 * 1024), ciLimit + 1);
        std::unique_ptr<char[]> pLarger = std::make_unique_for_overwrite<char[]>(uiCapacity + 1);
        std::memcpy(pLarger.get(), pBytes.get(), uiLength);
        pBytes = std::move(pLarger);
    }
    if (uiLength > ciLimit)
        return KelSourceRead::TooLarge;
    pBytes[uiLength] = '\0';
    rpBytes = std::move(pBytes);
    ruiLength = uiLength;
    return std::ferror(pFile) ? KelSourceRead::Failed : KelSourceRead::Read;
}
}

std::string TamCompiler::ReplaceLastThreeCharacters(const char* pFilename, const char* pExtension)
{
    std::string sName = pFilename;
    KEL_CHECK(sName.size() >= 3 && std::strlen(pExtension) == 3);
    sName.replace(sName.size() - 3, 3, pExtension);
    return sName;
}

std::unique_ptr<KelProgram> TamCompiler::Compile(const char* pFilename, bool bCreateManual, KelOutputSet& Outputs)
{
    if (!pFilename)
        return nullptr;
    m_bScannerFatalError = false;
    m_sFatalErrorMessage.clear();

    // The manual is written before the source is opened: its messages come
    // first, and it is written even when the source cannot be read.
    if (bCreateManual)
    {
        KelManualCreator Creator;
        Creator.AddCatalogue();
        Creator.WriteOutManual(Outputs);
    }

    std::unique_ptr<char[]> pSourceBytes;
    size_t uiSourceLength = 0;
    FILE* pSource = OpenSource(pFilename);
    if (!pSource)
    {
        PrintText(pFilename);
        PrintText("\nTamCompiler::Compile : file could not be opened\n");
        return nullptr;
    }
    const KelSourceRead eRead = ReadWholeFile(pFilename, pSource, pSourceBytes, uiSourceLength);
    std::fclose(pSource);
    if (eRead == KelSourceRead::TooLarge)
    {
        PrintText(pFilename);
        PrintText(std::string("\nTamCompiler::Compile : file is larger than ") + KelSourceSizeLimit::m_pText + "\n");
        return nullptr;
    }
    if (eRead == KelSourceRead::Failed)
    {
        m_bScannerFatalError = true;
        m_sFatalErrorMessage = "input in flex scanner failed";
        return nullptr;
    }

    KelCompileInput Input;
    Input.m_sSourceName = pFilename;
    Input.m_Source = std::string_view(pSourceBytes.get(), uiSourceLength);
    Input.m_bSourceEndsWithNul = true;
    KelCompileOutput Output = KelScriptCompiler::Compile(Input);
    // Nothing of the compile's results points into the source: its memory
    // serves the outputs that are staged next.
    Input.m_Source = {};
    pSourceBytes.reset();
    for (const KelDiagnostic& Diagnostic : Output.m_Diagnostics)
        PrintText(Diagnostic.m_sPrintedText);
    if (Output.m_bScannerFatalError)
    {
        m_bScannerFatalError = true;
        m_sFatalErrorMessage = Output.m_sFatalErrorMessage;
        return nullptr;
    }
    if (Output.m_bOutOfMemory)
    {
        m_bOutOfMemory = true;
        PrintText(pFilename);
        PrintText("\nTamCompiler::Compile : out of memory\n");
        return nullptr;
    }
    if (!Output.m_pProgram)
        return nullptr;
    m_iNumberOfFunctionsInSymbolTable = Output.m_iNumberOfFunctionsInSymbolTable;

    const std::string szMapFilename = ReplaceLastThreeCharacters(pFilename, "map");
    KelSafeOutputFile& MapFile = Outputs.Open(szMapFilename);
    MapFile.Write(Output.m_Map.data(), Output.m_Map.size());
    if (!MapFile.IsOpen())
    {
        PrintText(szMapFilename);
        PrintText("\nTamCompiler::Compile : map file could not be created\n");
        return nullptr;
    }
    return std::move(Output.m_pProgram);
}

void TamCompiler::MakeDataSegment(KelProgram* pProgram) const
{
    KEL_CHECK(pProgram);
    // Between compiles the symbol table holds the catalogue alone.
    KelSymbolTable Table;
    Table.BeginWithCatalogue();
    ::MakeDataSegment(*pProgram, Table);
}

bool TamCompiler::SaveProgram(const char* pFilename, const KelProgram* pProgram, KelOutputSet& Outputs) const
{
    KEL_CHECK(pFilename && "pFilename");
    KEL_CHECK(pProgram);
    const std::string szModifiedFilename = ReplaceLastThreeCharacters(pFilename, "bin");
    // The image, by which builds judge the outputs, is moved into place last.
    KelSafeOutputFile& File = Outputs.OpenLast(szModifiedFilename);
    bool bWritten = File.IsOpen();
    if (bWritten)
    {
        // An image too large for its 32-bit offsets is refused before a byte is written.
        bWritten = pProgram->SaveFixupable(File.GetStream(), m_iNumberOfFunctionsInSymbolTable);
        if (!bWritten)
            File.Discard();
    }
    if (!bWritten)
        PrintText("TamCompiler::SaveProgram : could not write " + szModifiedFilename + "\n");
    return bWritten;
}

bool TamCompiler::SaveFunctionTable(const char* pFilename, const KelProgram* pProgram, KelOutputSet& Outputs) const
{
    KEL_CHECK(pFilename && "pFilename");
    KEL_CHECK(pProgram);
    KelSafeOutputFile& File = Outputs.Open(pFilename);
    bool bWritten = File.IsOpen();
    if (bWritten)
    {
        File.WriteUInt32(g_ciFunctionTableLeadingValue);
        File.WriteUInt32(g_ciEndAIFunctions);
        File.WriteUInt32(g_ciDriverVersion);
        File.WriteUInt32(g_ciEndDriverFunctions);
        KEL_CHECK(pProgram->m_DataTable.m_iDataSize >= m_iNumberOfFunctionsInSymbolTable &&
                  "pProgram->m_DataTable.m_iDataSize >= m_iNumberOfFunctionsInSymbolTable");
        File.WriteInt32(m_iNumberOfFunctionsInSymbolTable); // iTableSize
        File.WriteInt32(0);                                 // iDummy: no function atoms in front
        for (int i = 0; i < m_iNumberOfFunctionsInSymbolTable; ++i)
            SaveFunctionTableAtom(File, pProgram->m_DataTable.GetAtomAt(i));
    }
    if (!bWritten)
        PrintText(std::string("TamCompiler::SaveFunctionTable : could not write ") + pFilename + "\n");
    return bWritten;
}

void TamCompiler::SaveFunctionTableAtom(KelSafeOutputFile& File, const KelVMAtom* pAtom)
{
    pAtom->SaveStreamed(File.GetStream());
}

// Each of these commits its outputs at once, as a set of its own.
std::unique_ptr<KelProgram> TamCompiler::Compile(const char* pFilename, bool bCreateManual)
{
    KelOutputSet Outputs;
    std::unique_ptr<KelProgram> pProgram = Compile(pFilename, bCreateManual, Outputs);
    if (!Outputs.CommitAll() && Outputs.FailedAfterOpening())
    {
        const std::string sName = Outputs.GetFailedFile()->GetFilename();
        if (sName == "Contents.htm" || sName == "Manual.htm")
            PrintText("KelManualCreator::WriteOutManual : could not write " + sName + "\n");
        else
        {
            PrintText(sName + "\nTamCompiler::Compile : map file could not be created\n");
            return nullptr;
        }
    }
    return pProgram;
}

bool TamCompiler::SaveProgram(const char* pFilename, const KelProgram* pProgram) const
{
    KelOutputSet Outputs;
    if (!SaveProgram(pFilename, pProgram, Outputs))
        return false;
    if (Outputs.CommitAll())
        return true;
    PrintText("TamCompiler::SaveProgram : could not write " + Outputs.GetFailedFile()->GetFilename() + "\n");
    return false;
}

bool TamCompiler::SaveFunctionTable(const char* pFilename, const KelProgram* pProgram) const
{
    KelOutputSet Outputs;
    if (!SaveFunctionTable(pFilename, pProgram, Outputs))
        return false;
    if (Outputs.CommitAll())
        return true;
    PrintText(std::string("TamCompiler::SaveFunctionTable : could not write ") + pFilename + "\n");
    return false;
}
