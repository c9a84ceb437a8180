#include "kelbatcher.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <random>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

// How packing ended; every value but Packed leaves no archive.
enum class PackResult
{
    Packed,
    ListUnreadable,
    ScriptNotOpened,
    ScriptNotPacked,
    WriteFailed
};

void CloseStream(FILE* pFile)
{
    std::fclose(pFile);
}

using StreamPtr = std::unique_ptr<FILE, void (*)(FILE*)>;

// Creates a new, empty temporary file in the folder of sTarget and stores its
// name in sTemporary. Null when no file can be created there.
StreamPtr CreateTemporaryFile(const std::string& sTarget, std::string& sTemporary)
{
    StreamPtr pFile(nullptr, CloseStream);
    sTemporary.clear();
    if (sTarget.empty())
        return pFile;

    // A short name of its own in the archive's folder: the archive's name
    // with a suffix could exceed the length a file name may have where the
    // archive's name itself does not.
    const std::string sPrefix = (std::filesystem::path(sTarget).parent_path() / ".kelbatch").string();
#if defined(_WIN32)
    std::random_device Random;
    for (int iAttempt = 0; iAttempt < 100 && !pFile; ++iAttempt)
    {
        sTemporary = sPrefix + std::to_string(Random()) + ".tmp";
        pFile.reset(std::fopen(sTemporary.c_str(), "wbx"));
    }
#else
    std::string sTemplate = sPrefix + "XXXXXX";
    const int iDescriptor = mkstemp(sTemplate.data());
    if (iDescriptor >= 0)
    {
        // mkstemp makes the file readable by its owner only; give the archive
        // the permissions any newly created file gets.
        const mode_t uiMask = umask(0);
        umask(uiMask);
        static_cast<void>(fchmod(iDescriptor, 0666 & ~uiMask));
        sTemporary = sTemplate;
        pFile.reset(fdopen(iDescriptor, "wb"));
        if (!pFile)
        {
            close(iDescriptor);
            std::remove(sTemporary.c_str());
        }
    }
#endif
    if (!pFile)
        sTemporary.clear();
    return pFile;
}

bool WriteUInt32(FILE* pOutFile, uint32_t uiValue)
{
    const unsigned char aucBytes[4] = {static_cast<unsigned char>(uiValue), static_cast<unsigned char>(uiValue >> 8),
                                       static_cast<unsigned char>(uiValue >> 16),
                                       static_cast<unsigned char>(uiValue >> 24)};
    return std::fwrite(aucBytes, 1, sizeof(aucBytes), pOutFile) == sizeof(aucBytes);
}

// Reads the next line of the list into sLine without its line end. A line
// ends at a line feed; a carriage return right before it is part of the line
// end. The last line may lack a line end. False at the end of the list or
// when it cannot be read (the stream is bad then).
bool ReadListLine(std::istream& ListFile, std::string& sLine)
{
    if (!std::getline(ListFile, sLine))
        return false;
    // getline sets eof only when it ran out of input before a line feed.
    const bool bEndFound = !ListFile.eof();
    if (bEndFound && !sLine.empty() && sLine.back() == '\r')
        sLine.pop_back();
    return true;
}

// Appends one entry, the size of the file sName and its bytes, to the archive.
PackResult PackEntry(const std::string& sName, FILE* pOutFile, std::vector<unsigned char>& aucBuffer)
{
    // A name with a zero byte names no file.
    if (sName.find('\0') != std::string::npos)
        return PackResult::ScriptNotOpened;

    std::error_code Error;
    const std::uintmax_t uiSize = std::filesystem::file_size(std::filesystem::path(sName), Error);
    if (Error)
        return PackResult::ScriptNotOpened; // missing, a folder or no regular file

    StreamPtr pInFile(std::fopen(sName.c_str(), "rb"), CloseStream);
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
// could not be packed, if one was at fault.
PackResult PackList(std::istream& ListFile, FILE* pOutFile, std::string& sFailedName)
{
    std::vector<unsigned char> aucBuffer(KelBatcher::m_ciCopyBlockSize);

    // The count is known only after the list has been read; its place is
    // reserved now and filled in at the end.
    if (!WriteUInt32(pOutFile, 0))
        return PackResult::WriteFailed;

    uint32_t uiNumScripts = 0;
    std::string sLine;
    while (ReadListLine(ListFile, sLine))
    {
        if (sLine.empty())
            continue;
        PackResult eResult = PackResult::ScriptNotPacked; // no room left in the count
        if (uiNumScripts < UINT32_MAX)
            eResult = PackEntry(sLine, pOutFile, aucBuffer);
        if (eResult != PackResult::Packed)
        {
            sFailedName = sLine;
            return eResult;
        }
        ++uiNumScripts;
    }
    if (ListFile.bad())
        return PackResult::ListUnreadable;

    if (std::fseek(pOutFile, 0, SEEK_SET) != 0 || !WriteUInt32(pOutFile, uiNumScripts))
        return PackResult::WriteFailed;
    return PackResult::Packed;
}

// Closes the complete temporary file and moves it over the archive.
PackResult CommitArchive(StreamPtr& pOutFile, const std::string& sTemporary, const std::string& sArchive)
{
    bool bGood = std::fflush(pOutFile.get()) == 0 && !std::ferror(pOutFile.get());
    bGood = std::fclose(pOutFile.release()) == 0 && bGood;
    if (!bGood)
        return PackResult::WriteFailed;
    std::error_code Error;
    std::filesystem::rename(std::filesystem::path(sTemporary), std::filesystem::path(sArchive), Error);
    return Error ? PackResult::WriteFailed : PackResult::Packed;
}

} // namespace

bool KelBatcher::BuildArchive(const char* pListFilename, const char* pArchiveFilename, std::ostream& Messages)
{
    std::ifstream ListFile;
    if (pListFilename)
        ListFile.open(pListFilename, std::ios::in | std::ios::binary);
    if (!ListFile.is_open())
    {
        Messages << "ERROR : Could not open batch list file\n";
        return false;
    }

    // The archive's stream buffer; it outlives the stream, which is closed
    // before this function returns.
    std::vector<char> acOutBuffer;
    std::string sTemporary;
    StreamPtr pOutFile(nullptr, CloseStream);
    std::string sFailedName;
    PackResult eResult = PackResult::WriteFailed;
    try
    {
        const std::string sArchive = pArchiveFilename ? pArchiveFilename : "";
        pOutFile = CreateTemporaryFile(sArchive, sTemporary);
        if (!pOutFile)
        {
            Messages << "ERROR : Could not open output file\n";
            return false;
        }
        // Sizes and data are gathered into large writes.
        acOutBuffer.resize(m_ciCopyBlockSize);
        std::setvbuf(pOutFile.get(), acOutBuffer.data(), _IOFBF, acOutBuffer.size());
        eResult = PackList(ListFile, pOutFile.get(), sFailedName);
        if (eResult == PackResult::Packed)
            eResult = CommitArchive(pOutFile, sTemporary, sArchive);
    }
    catch (const std::exception&)
    {
        // Out of memory (a list line of gigabytes): nothing is written.
        eResult = PackResult::WriteFailed;
    }
    if (eResult == PackResult::Packed)
        return true;

    pOutFile.reset();
    if (!sTemporary.empty())
        std::remove(sTemporary.c_str());

    switch (eResult)
    {
    case PackResult::ListUnreadable:
        Messages << "ERROR : Could not open batch list file\n";
        break;
    case PackResult::ScriptNotOpened:
        Messages << "ERROR : Could not open script file " << sFailedName << "\n";
        break;
    case PackResult::ScriptNotPacked:
        Messages << "ERROR : Could not pack script file " << sFailedName << "\n";
        break;
    case PackResult::Packed:
    case PackResult::WriteFailed:
        Messages << "ERROR : Could not write output file\n";
        break;
    }
    return false;
}
