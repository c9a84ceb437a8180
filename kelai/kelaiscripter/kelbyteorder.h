#ifndef KELBYTEORDER_H
#define KELBYTEORDER_H

#include <cstdint>
#include <cstdio>

// Every stored integer of the program image classes is little-endian and is
// moved byte by byte, so the files are the same on every host whatever its
// byte order, word size or structure padding.
class KelByteOrder
{
public:
    static void StoreUInt32(uint8_t* pucDestination, uint32_t uiValue)
    {
        pucDestination[0] = static_cast<uint8_t>(uiValue);
        pucDestination[1] = static_cast<uint8_t>(uiValue >> 8);
        pucDestination[2] = static_cast<uint8_t>(uiValue >> 16);
        pucDestination[3] = static_cast<uint8_t>(uiValue >> 24);
    }

    static uint32_t FetchUInt32(const uint8_t* pucSource)
    {
        return static_cast<uint32_t>(pucSource[0]) | (static_cast<uint32_t>(pucSource[1]) << 8) |
               (static_cast<uint32_t>(pucSource[2]) << 16) | (static_cast<uint32_t>(pucSource[3]) << 24);
    }

    static int32_t FetchInt32(const uint8_t* pucSource)
    {
        return static_cast<int32_t>(FetchUInt32(pucSource));
    }

    // Write errors are not reported here: the owner of the stream checks
    // ferror() once when it has written everything.
    static void WriteUInt32(FILE* pFile, uint32_t uiValue)
    {
        uint8_t aucBytes[4];
        StoreUInt32(aucBytes, uiValue);
        std::fwrite(aucBytes, 1, sizeof(aucBytes), pFile);
    }

    static void WriteInt32(FILE* pFile, int32_t iValue)
    {
        WriteUInt32(pFile, static_cast<uint32_t>(iValue));
    }
};

#endif
