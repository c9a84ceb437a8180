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

#if !defined(_WIN32)
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{
// The function table file's fixed header values.
constexpr uint32_t g_ciFunctionTableLeadingValue = 100;
constexpr uint32_t g_ciEndAIFunctions = 133; // every AI function identifier lies below this
constexpr uint32_t g_ciDriverVersion = 0;
constexpr uint32_t g_ciEndDriverFunctions = 0;

// How reading a source ended.
enum class KelSourceRead
{
    Read,
    Failed,  // a read error
    TooLarge // more than KelSourceSizeLimit::m_ciMaxBytes
};

// The source file, open for reading. On POSIX systems it is read through its
// descriptor: a stream would ask the system for the file's size again, and
// copy every byte through a buffer of its own.
class KelSourceReader
{
public:
    KelSourceReader() = default;
    ~KelSourceReader()
    {
#if defined(_WIN32)
        if (m_pFile)
            std::fclose(m_pFile);
#else
        if (m_iDescriptor >= 0)
            close(m_iDescriptor);
#endif
    }
    KelSourceReader(const KelSourceReader&) = delete;
    KelSourceReader& operator=(const KelSourceReader&) = delete;

    // False when the source cannot be opened. A folder opens on some
    // systems but is no source: it is one that cannot be opened.
    bool Open(const char* pFilename, const TamCompiler::SourceFacts* pFacts)
    {
        if (pFacts ? pFacts->m_bFolder : IsFolder(pFilename))
            return false;
#if defined(_WIN32)
        // Binary: the scanner itself turns carriage return and line feed
        // pairs into newlines, the same on every platform.
        m_pFile = KelUtf8Path::Open(pFilename, "rb");
        if (!m_pFile)
            return false;
        std::error_code Error;
        const uintmax_t uiSize = pFacts ? pFacts->m_ullSize : std::filesystem::file_size(KelUtf8Path::ToPath(pFilename), Error);
        m_bSizeKnown = !Error;
        m_ullSize = uiSize;
#else
        m_iDescriptor = open(pFilename, O_RDONLY | O_CLOEXEC);
        if (m_iDescriptor < 0)
            return false;
        struct stat Info;
        if (pFacts)
        {
            m_bSizeKnown = true;
            m_ullSize = pFacts->m_ullSize;
        }
        else if (fstat(m_iDescriptor, &Info) == 0)
        {
            m_bSizeKnown = true;
            m_ullSize = static_cast<unsigned long long>(Info.st_size);
        }
#endif
        return true;
    }

    // The size the file had when it was looked at, if that is known: a hint.
    bool IsSizeKnown() const { return m_bSizeKnown; }
    unsigned long long GetSize() const { return m_ullSize; }

    // Reads up to uiWanted bytes; fewer only at the end of the file or on a
    // read error (then HadError()).
    size_t Read(char* pBuffer, size_t uiWanted)
    {
#if defined(_WIN32)
        const size_t uiRead = std::fread(pBuffer, 1, uiWanted, m_pFile);
        m_bError = m_bError || std::ferror(m_pFile);
        return uiRead;
#else
        size_t uiRead = 0;
        while (uiRead < uiWanted)
        {
            const ssize_t iRead = read(m_iDescriptor, pBuffer + uiRead, uiWanted - uiRead);
            if (iRead < 0 && errno == EINTR)
                continue;
            if (iRead <= 0)
            {
                m_bError = m_bError || iRead < 0;
                break;
            }
            uiRead += static_cast<size_t>(iRead);
        }
        return uiRead;
#endif
    }

    bool HadError() const { return m_bError; }

private:
    static bool IsFolder(const char* pFilename)
    {
        std::error_code Error;
        return std::filesystem::is_directory(KelUtf8Path::ToPath(pFilename), Error);
    }

#if defined(_WIN32)
    FILE* m_pFile = nullptr;
#else
    int m_iDescriptor = -1;
#endif
    bool m_bSizeKnown = false;
    unsigned long long m_ullSize = 0;
    bool m_bError = false;
};

// Reads straight into one block, at the size the file has when it is looked
// at (a hint: a file that changes meanwhile is read to its end all the
// same), so that a long script is neither copied nor moved while it grows.
// The block is not zeroed first: the read fills it. A NUL follows the
// ruiLength bytes, so that the scanner can read them where they are. No
// more than the limit and one byte is ever read: a device or a pipe may
// never end.
KelSourceRead ReadWholeFile(KelSourceReader& Source, std::unique_ptr<char[]>& rpBytes, size_t& ruiLength)
{
    constexpr size_t ciLimit = KelSourceSizeLimit::m_ciMaxBytes;
    if (Source.IsSizeKnown() && Source.GetSize() > ciLimit)
        return KelSourceRead::TooLarge;
    size_t uiCapacity = Source.IsSizeKnown() ? static_cast<size_t>(Source.GetSize()) + 1 : 64 * 1024;
    std::unique_ptr<char[]> pBytes = std::make_unique_for_overwrite<char[]>(uiCapacity + 1); // and the NUL
    KelHugePages::Advise(pBytes.get(), uiCapacity + 1);
    size_t uiLength = 0;
    for (;;)
    {
        const size_t uiWanted = uiCapacity - uiLength;
        const size_t uiRead = Source.Read(pBytes.get() + uiLength, uiWanted);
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
    return Source.HadError() ? KelSourceRead::Failed : KelSourceRead::Read;
}
}

std::string TamCompiler::ReplaceLastThreeCharacters(const char* pFilename, const char* pExtension)
{
    std::string sName = pFilename;
    KEL_CHECK(sName.size() >= 3 && std::strlen(pExtension) == 3);
    sName.replace(sName.size() - 3, 3, pExtension);
    return sName;
}

std::unique_ptr<KelProgram> TamCompiler::Compile(const char* pFilename, bool bCreateManual, KelOutputSet& Outputs,
                                                 const SourceFacts* pFacts)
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
    KelSourceRead eRead;
    {
        KelSourceReader Source;
        if (!Source.Open(pFilename, pFacts))
        {
            PrintText(pFilename);
            PrintText("\nTamCompiler::Compile : file could not be opened\n");
            return nullptr;
        }
        eRead = ReadWholeFile(Source, pSourceBytes, uiSourceLength);
    }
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
    Input.m_ppReleasableSource = &pSourceBytes;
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
    // The map's bytes stay with the compiler until the outputs are committed
    // (or given up): an unchanged map is compared where it is.
    m_Map = std::move(Output.m_Map);
    MapFile.WriteBorrowed(m_Map.data(), m_Map.size());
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
