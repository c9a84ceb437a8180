#include "kelbatcher.h"

#include "kelbatchfilename.h"
#include "kelbatchoutputfile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace
{

// How packing ended; every value but Packed leaves no archive.
enum class PackResult
{
    Packed,
    ListUnreadable,
    ListTooLarge,
    ScriptNotOpened,
    ScriptNotPacked,
    WriteFailed
};

void CloseStream(FILE* pFile)
{
    std::fclose(pFile);
}

using StreamPtr = std::unique_ptr<FILE, void (*)(FILE*)>;

// What a run was doing, for the message when memory runs out.
enum class RunStep
{
    WritingArchive,
    ReadingList,
    PackingEntry
};

bool WriteUInt32(FILE* pOutFile, uint32_t uiValue)
{
    const unsigned char aucBytes[4] = {static_cast<unsigned char>(uiValue), static_cast<unsigned char>(uiValue >> 8),
                                       static_cast<unsigned char>(uiValue >> 16),
                                       static_cast<unsigned char>(uiValue >> 24)};
    return std::fwrite(aucBytes, 1, sizeof(aucBytes), pOutFile) == sizeof(aucBytes);
}

// The list's bytes as they come, up to the largest list: one byte more ends
// the list as if it were at its end, and says so. Each refill takes what the
// list has ready (a pipe's first line is read before the next one comes).
class KelBoundedListBuffer : public std::streambuf
{
public:
    explicit KelBoundedListBuffer(std::streambuf* pSource) : m_pSource(pSource) {}
    bool IsTooLarge() const { return m_bTooLarge; }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (m_bTooLarge)
            return traits_type::eof();
        const int_type iFirst = m_pSource->sbumpc();
        if (traits_type::eq_int_type(iFirst, traits_type::eof()))
            return traits_type::eof();
        m_acBuffer[0] = traits_type::to_char_type(iFirst);
        std::streamsize iCount = 1;
        const std::streamsize iReady = m_pSource->in_avail();
        if (iReady > 0)
            iCount += m_pSource->sgetn(m_acBuffer + 1, std::min<std::streamsize>(iReady, sizeof m_acBuffer - 1));
        m_uiRead += static_cast<size_t>(iCount);
        if (m_uiRead > KelBatcher::m_ciMaxListSize)
        {
            m_bTooLarge = true;
            return traits_type::eof();
        }
        setg(m_acBuffer, m_acBuffer, m_acBuffer + iCount);
        return traits_type::to_int_type(m_acBuffer[0]);
    }

private:
    std::streambuf* m_pSource;
    char m_acBuffer[64 * 1024];
    size_t m_uiRead = 0;
    bool m_bTooLarge = false;
};

// Reads the next line of the list into sLine without its line end. A line
// ends at a line feed; a carriage return right before it is part of the line
// end. The last line may lack a line end. A byte order mark at the start of
// the list (as editors may save one) is no part of the first name. False at
// the end of the list or when it cannot be read (the stream is bad then).
bool ReadListLine(std::istream& ListFile, std::string& sLine, bool bFirstLine)
{
    try
    {
        if (!std::getline(ListFile, sLine))
            return false;
    }
    catch (const std::ios_base::failure&)
    {
        return false; // a read error; running out of memory goes on up
    }
    // getline sets eof only when it ran out of input before a line feed.
    const bool bEndFound = !ListFile.eof();
    if (bEndFound && !sLine.empty() && sLine.back() == '\r')
        sLine.pop_back();
    if (bFirstLine && sLine.compare(0, 3, "\xEF\xBB\xBF") == 0)
        sLine.erase(0, 3);
    return true;
}

// The size of the file sName, from a directory search on Windows (the wide
// one: the name is UTF-8), from the file's status elsewhere. False for a
// name that finds no file, or a folder.
bool GetFileSize(const std::string& sName, std::uintmax_t& ruiSize)
{
#if defined(_WIN32)
    // A search pattern would find some other file; no file is named so.
    if (sName.find_first_of("*?") != std::string::npos)
        return false;
    WIN32_FIND_DATAW Found;
    const HANDLE hSearch = FindFirstFileW(KelBatchFileName::ToPath(sName).c_str(), &Found);
    if (hSearch == INVALID_HANDLE_VALUE)
        return false;
    FindClose(hSearch);
    if ((Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    ruiSize = (std::uintmax_t{Found.nFileSizeHigh} << 32) | Found.nFileSizeLow;
    return true;
#else
    std::error_code Error;
    ruiSize = std::filesystem::file_size(KelBatchFileName::ToPath(sName), Error);
    return !Error;
#endif
}

// Appends one entry, the size of the file sName and its bytes, to the archive.
PackResult PackEntry(const std::string& sName, FILE* pOutFile, std::vector<unsigned char>& aucBuffer)
{
    // A name with a zero byte names no file.
    if (sName.find('\0') != std::string::npos)
        return PackResult::ScriptNotOpened;

    std::uintmax_t uiSize = 0;
    if (!GetFileSize(sName, uiSize))
        return PackResult::ScriptNotOpened; // missing, a folder or no regular file

    StreamPtr pInFile(KelBatchFileName::Open(sName.c_str(), "rb"), CloseStream);
    if (!pInFile)
        return PackResult::ScriptNotOpened;

    // The size field holds 32 bits; a larger file cannot be stored.
    if (uiSize > UINT32_MAX)
        return PackResult::ScriptNotPacked;
    const uint32_t uiFileSize = static_cast<uint32_t>(uiSize);
    if (!WriteUInt32(pOutFile, uiFileSize))
        return PackResult::WriteFailed;

    // The copy goes through aucBuffer in large blocks; a buffer inside the
    // stream would only add a copy.
    std::setvbuf(pInFile.get(), nullptr, _IONBF, 0);
    uint32_t uiRemaining = uiFileSize;
    for (;;)
    {
        // One byte more than is left is asked for, so the read that ends the
        // copy also shows whether the file goes on beyond its size.
        const size_t uiWanted =
            static_cast<size_t>(std::min<std::uint64_t>(std::uint64_t{uiRemaining} + 1, aucBuffer.size()));
        const size_t uiRead = std::fread(aucBuffer.data(), 1, uiWanted, pInFile.get());
        if (uiRead > uiRemaining)
            return PackResult::ScriptNotPacked; // more bytes than its size
        if (uiRead > 0 && std::fwrite(aucBuffer.data(), 1, uiRead, pOutFile) != uiRead)
            return PackResult::WriteFailed;
        uiRemaining -= static_cast<uint32_t>(uiRead);
        if (uiRead < uiWanted)
            break; // end of the file, or a read error
    }
    // Fewer bytes than its size, or unreadable: the entry would lie.
    if (uiRemaining > 0 || std::ferror(pInFile.get()))
        return PackResult::ScriptNotPacked;
    return PackResult::Packed;
}

// Writes the whole archive to pOutFile: the count, then one entry per
// non-empty line. On failure sFailedName holds the name of the entry that
// could not be packed, if one was at fault; eStep and sFailedName tell what
// was being done when memory ran out.
PackResult PackList(std::istream& ListFile, const KelBoundedListBuffer& ListBuffer, FILE* pOutFile,
                    std::string& sFailedName, RunStep& eStep)
{
    std::vector<unsigned char> aucBuffer(KelBatcher::m_ciCopyBlockSize);

    // The count is known only after the list has been read; its place is
    // reserved now and filled in at the end.
    if (!WriteUInt32(pOutFile, 0))
        return PackResult::WriteFailed;

    uint32_t uiNumScripts = 0;
    std::string sLine;
    bool bFirstLine = true;
    for (;;)
    {
        eStep = RunStep::ReadingList;
        const bool bRead = ReadListLine(ListFile, sLine, bFirstLine);
        // A line the limit cut off is no name.
        if (ListBuffer.IsTooLarge())
            return PackResult::ListTooLarge;
        if (!bRead)
            break;
        bFirstLine = false;
        if (sLine.empty())
            continue;
        eStep = RunStep::PackingEntry;
        sFailedName = sLine;
        PackResult eResult = PackResult::ScriptNotPacked; // no room left in the count
        if (uiNumScripts < UINT32_MAX)
            eResult = PackEntry(sLine, pOutFile, aucBuffer);
        if (eResult != PackResult::Packed)
            return eResult;
        ++uiNumScripts;
    }
    eStep = RunStep::WritingArchive;
    if (ListFile.bad())
        return PackResult::ListUnreadable;

    if (std::fseek(pOutFile, 0, SEEK_SET) != 0 || !WriteUInt32(pOutFile, uiNumScripts))
        return PackResult::WriteFailed;
    return PackResult::Packed;
}

} // namespace

bool KelBatcher::BuildArchive(const char* pListFilename, const char* pArchiveFilename, std::ostream& Messages)
{
    RunStep eStep = RunStep::ReadingList;
    std::string sFailedName;
    try
    {
        std::ifstream ListFile;
        if (pListFilename)
            ListFile.open(KelBatchFileName::ToPath(pListFilename), std::ios::in | std::ios::binary);
        // A stream keeps an exception thrown while it reads to itself and is
        // bad then, unless asked to pass it on: a line too long for the
        // memory is no unreadable list.
        ListFile.exceptions(std::ios::badbit);
        if (!ListFile.is_open())
        {
            Messages << "ERROR : Could not open batch list file\n";
            return false;
        }

        // Writing the archive over the list would lose the list.
        const std::string sArchive = pArchiveFilename ? pArchiveFilename : "";
        std::error_code Error;
        if (!sArchive.empty() && std::filesystem::equivalent(KelBatchFileName::ToPath(pListFilename), KelBatchFileName::ToPath(sArchive), Error) && !Error)
        {
            Messages << "ERROR : Output file " << sArchive << " is the batch list file\n";
            return false;
        }

        // A list file too large is refused before anything is made.
        std::error_code SizeError;
        const std::uintmax_t uiListSize = std::filesystem::file_size(pListFilename, SizeError);
        const std::string sTooLarge = std::string("ERROR : Batch list file ") + pListFilename + " is larger than " +
                                      m_pMaxListSizeText + "\n";
        if (!SizeError && uiListSize > m_ciMaxListSize)
        {
            Messages << sTooLarge;
            return false;
        }
        KelBoundedListBuffer ListBuffer(ListFile.rdbuf());
        std::istream List(&ListBuffer);
        List.exceptions(std::ios::badbit);

        eStep = RunStep::WritingArchive;
        // Sizes and data are gathered into large writes. The buffer outlives
        // the archive's stream, which is closed before the vector goes.
        std::vector<char> acOutBuffer(m_ciCopyBlockSize);
        KelBatchOutputFile OutFile;
        if (!OutFile.Open(sArchive.c_str()))
        {
            Messages << "ERROR : Could not open output file\n";
            return false;
        }
        std::setvbuf(OutFile.GetStream(), acOutBuffer.data(), _IOFBF, acOutBuffer.size());
        PackResult eResult = PackList(List, ListBuffer, OutFile.GetStream(), sFailedName, eStep);
        if (eResult == PackResult::Packed && !OutFile.Commit())
            eResult = PackResult::WriteFailed;
        OutFile.Discard();

        switch (eResult)
        {
        case PackResult::Packed:
            return true;
        case PackResult::ListUnreadable:
            Messages << "ERROR : Could not open batch list file\n";
            break;
        case PackResult::ListTooLarge:
            Messages << sTooLarge;
            break;
        case PackResult::ScriptNotOpened:
            Messages << "ERROR : Could not open script file " << sFailedName << "\n";
            break;
        case PackResult::ScriptNotPacked:
            Messages << "ERROR : Could not pack script file " << sFailedName << "\n";
            break;
        case PackResult::WriteFailed:
            Messages << "ERROR : Could not write output file\n";
            break;
        }
        return false;
    }
    catch (const std::bad_alloc&)
    {
        // Everything staged is gone by now; the message needs no memory.
        switch (eStep)
        {
        case RunStep::ReadingList:
            Messages << "ERROR : Out of memory, could not read batch list file\n";
            break;
        case RunStep::PackingEntry:
            Messages << "ERROR : Out of memory, could not pack script file " << sFailedName << "\n";
            break;
        case RunStep::WritingArchive:
            Messages << "ERROR : Out of memory, could not write output file\n";
            break;
        }
        return false;
    }
}
