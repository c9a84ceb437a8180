#ifndef KELCHARACTERRECORD_H
#define KELCHARACTERRECORD_H

#include <cstdint>

class KelStream;

// The value of a character atom. The compiler only ever makes unset records;
// the runtime binds them to a character of the game. Stored as 24 bytes: a
// 4-byte value, 16 bytes of name and another 4-byte value.
class KelCharacterRecord
{
public:
    static constexpr int32_t m_ciStoredSize = 24;
    static constexpr int32_t m_ciNameSize = 16;

    KelCharacterRecord();

    // Back to the unset state: both values -1, the name bytes a zero byte
    // followed by "UnsetCharacter" and its terminating zero.
    void SetUnset();

    // The 24 stored bytes, little-endian.
    void StoreBytes(uint8_t* pucDestination) const;
    void FetchBytes(const uint8_t* pucSource);

    // Three transfers of 4, 16 and 4 bytes; the result is the sum of the
    // counts, so 24 means success. Load changes the record only when all 24
    // bytes arrived, and stops at the first short transfer.
    int32_t Save(KelStream& Stream) const;
    int32_t Load(KelStream& Stream);

    int32_t m_iCharacterId;
    char m_acName[m_ciNameSize];
    int32_t m_iInstanceId;
};

#endif
