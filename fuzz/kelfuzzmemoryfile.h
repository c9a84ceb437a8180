#ifndef KELFUZZMEMORYFILE_H
#define KELFUZZMEMORYFILE_H

#include <cstdint>
#include <cstdio>
#include <vector>

// A FILE* for the writers that take one, whose bytes end up in memory.
class KelFuzzMemoryFile
{
public:
    KelFuzzMemoryFile();
    ~KelFuzzMemoryFile();
    KelFuzzMemoryFile(const KelFuzzMemoryFile&) = delete;
    KelFuzzMemoryFile& operator=(const KelFuzzMemoryFile&) = delete;

    FILE* GetStream() const { return m_pFile; }

    // Closes the stream and returns every byte written to it.
    std::vector<uint8_t> TakeBytes();

private:
    FILE* m_pFile = nullptr;
#if !defined(_WIN32)
    char* m_pBuffer = nullptr;
    size_t m_uiSize = 0;
#endif
};

#endif
