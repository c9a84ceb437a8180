#include "kelfuzzmemoryfile.h"

#include "kelfuzzcheck.h"

#include <cstdlib>

#if defined(_WIN32)
#include <filesystem>
#include <random>
#include <string>
#endif

KelFuzzMemoryFile::KelFuzzMemoryFile()
{
#if !defined(_WIN32)
    m_pFile = open_memstream(&m_pBuffer, &m_uiSize);
#else
    // Not std::tmpfile(): the Windows C library makes its file in the root
    // folder of the current drive, and replays that run side by side failed
    // to get one. A name of our own in the temporary folder, created
    // exclusively ("x") and removed when it is closed ("D").
    std::random_device Random;
    const std::filesystem::path Folder = std::filesystem::temp_directory_path();
    for (int iAttempt = 0; iAttempt < 100 && !m_pFile; ++iAttempt)
    {
        const std::string sName =
            (Folder / ("kelfuzz" + std::to_string(Random()) + std::to_string(Random()) + ".tmp")).string();
        m_pFile = std::fopen(sName.c_str(), "w+bxD");
    }
#endif
    KEL_FUZZ_CHECK(m_pFile && "a memory file could be opened");
}

KelFuzzMemoryFile::~KelFuzzMemoryFile()
{
    if (m_pFile)
        std::fclose(m_pFile);
#if !defined(_WIN32)
    std::free(m_pBuffer);
#endif
}

std::vector<uint8_t> KelFuzzMemoryFile::TakeBytes()
{
    KEL_FUZZ_CHECK(m_pFile && "the memory file is open");
    std::vector<uint8_t> Bytes;
#if !defined(_WIN32)
    KEL_FUZZ_CHECK(std::fclose(m_pFile) == 0);
    m_pFile = nullptr;
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(m_pBuffer);
    Bytes.assign(pBytes, pBytes + m_uiSize);
#else
    KEL_FUZZ_CHECK(std::fflush(m_pFile) == 0 && std::fseek(m_pFile, 0, SEEK_SET) == 0);
    int iByte;
    while ((iByte = std::fgetc(m_pFile)) != EOF)
        Bytes.push_back(static_cast<uint8_t>(iByte));
    std::fclose(m_pFile);
    m_pFile = nullptr;
#endif
    return Bytes;
}
