#include "kelsafeoutputfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

KelSafeOutputFile::~KelSafeOutputFile()
{
    Discard();
}

bool KelSafeOutputFile::Open(const char* pFilename)
{
    Discard();
    m_sTarget = pFilename ? pFilename : "";
    m_bFailed = false;
    if (m_sTarget.empty())
        return false;

    // The temporary file has a short name of its own in the target's folder:
    // the target's name with a suffix could exceed the length a file name
    // may have where the target's name itself does not.
    const std::string sPrefix = (std::filesystem::path(m_sTarget).parent_path() / ".kel").string();
    // "x": the file is created, never opened when it exists already, with
    // the permissions any new file gets.
    static std::minstd_rand s_Random(std::random_device{}());
    for (int iAttempt = 0; iAttempt < 100 && !m_pFile; ++iAttempt)
    {
        m_sTemporary = sPrefix + std::to_string(s_Random()) + ".tmp";
        errno = 0;
        m_pFile = std::fopen(m_sTemporary.c_str(), "wbx");
        if (!m_pFile && errno != EEXIST)
            break; // no folder, no permission: another name will not help
    }
    if (!m_pFile)
    {
        m_sTemporary.clear();
        return false;
    }
    return true;
}

void KelSafeOutputFile::Write(const void* pData, size_t uiSize)
{
    if (!m_pFile || uiSize == 0)
        return;
    if (std::fwrite(pData, 1, uiSize, m_pFile) != uiSize)
        m_bFailed = true;
}

void KelSafeOutputFile::WriteText(const char* pText)
{
    if (pText)
        Write(pText, std::strlen(pText));
}

void KelSafeOutputFile::WriteUInt16(uint16_t usValue)
{
    const uint8_t aucBytes[2] = {static_cast<uint8_t>(usValue), static_cast<uint8_t>(usValue >> 8)};
    Write(aucBytes, 2);
}

void KelSafeOutputFile::WriteUInt32(uint32_t uiValue)
{
    const uint8_t aucBytes[4] = {static_cast<uint8_t>(uiValue), static_cast<uint8_t>(uiValue >> 8),
                                 static_cast<uint8_t>(uiValue >> 16), static_cast<uint8_t>(uiValue >> 24)};
    Write(aucBytes, 4);
}

bool KelSafeOutputFile::Commit()
{
    if (!m_pFile)
        return false;
    bool bGood = !m_bFailed && std::fflush(m_pFile) == 0 && !std::ferror(m_pFile);
    bGood = (std::fclose(m_pFile) == 0) && bGood;
    m_pFile = nullptr;
    if (bGood)
    {
        std::error_code Error;
        std::filesystem::rename(m_sTemporary, m_sTarget, Error);
        bGood = !Error;
    }
    if (!bGood)
        std::remove(m_sTemporary.c_str());
    m_sTemporary.clear();
    return bGood;
}

void KelSafeOutputFile::Discard()
{
    if (m_pFile)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_sTemporary.empty())
    {
        std::remove(m_sTemporary.c_str());
        m_sTemporary.clear();
    }
}
