#include "kelfuzzmemoryfile.h"

#include "kelfuzzcheck.h"

#include <cstdlib>

KelFuzzMemoryFile::KelFuzzMemoryFile()
{
#if !defined(_WIN32)
    m_pFile = open_memstream(&m_pBuffer, &m_uiSize);
#else
    m_pFile = std::tmpfile();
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
