/*
 * Turns a character record into a fixed 24-byte form and back, and moves that form through a
 * stream. StoreBytes and FetchBytes mirror each other, with the fields at offsets 0, 4 and 20, so
 * a change of layout has to be made in both. Save and Load pass through a local buffer and these
 * two methods.
 */
#include "kelcharacterrecord.h"

#include "kelbyteorder.h"
#include "kelstream.h"

#include <cstring>

namespace
{
// One zero byte, then "UnsetCharacter" with its terminating zero: 16 bytes.
const char s_acUnsetName[KelCharacterRecord::m_ciNameSize] = {'\0', 'U', 'n', 's', 'e', 't', 'C', 'h',
                                                              'a',  'r', 'a', 'c', 't', 'e', 'r', '\0'};
}

KelCharacterRecord::KelCharacterRecord()
{
    SetUnset();
}

void KelCharacterRecord::SetUnset()
{
    m_iCharacterId = -1;
    std::memcpy(m_acName, s_acUnsetName, sizeof(m_acName));
    m_iInstanceId = -1;
}

void KelCharacterRecord::StoreBytes(uint8_t* pucDestination) const
{
    KelByteOrder::StoreUInt32(pucDestination, static_cast<uint32_t>(m_iCharacterId));
    std::memcpy(pucDestination + 4, m_acName, sizeof(m_acName));
    KelByteOrder::StoreUInt32(pucDestination + 4 + m_ciNameSize, static_cast<uint32_t>(m_iInstanceId));
}

void KelCharacterRecord::FetchBytes(const uint8_t* pucSource)
{
    m_iCharacterId = KelByteOrder::FetchInt32(pucSource);
    std::memcpy(m_acName, pucSource + 4, sizeof(m_acName));
    m_iInstanceId = KelByteOrder::FetchInt32(pucSource + 4 + m_ciNameSize);
}

int32_t KelCharacterRecord::Save(KelStream& Stream) const
{
    uint8_t aucBytes[m_ciStoredSize];
    StoreBytes(aucBytes);
    // A short write does not stop the ones after it, so only the sum tells success: moves of 4, 10
    // and 4 bytes give 18.
    int32_t iMoved = Stream.Write(aucBytes, 4);
    iMoved += Stream.Write(aucBytes + 4, m_ciNameSize);
    iMoved += Stream.Write(aucBytes + 4 + m_ciNameSize, 4);
    return iMoved;
}

int32_t KelCharacterRecord::Load(KelStream& Stream)
{
    uint8_t aucBytes[m_ciStoredSize];
    const int32_t aiPieces[3] = {4, m_ciNameSize, 4};
    int32_t iMoved = 0;
    for (int32_t iPiece : aiPieces)
    {
        const int32_t iRead = Stream.Read(aucBytes + iMoved, iPiece);
        // If 10 of the 16 name bytes arrive, the result is 4 + 10 = 14; a negative count adds
        // nothing.
        if (iRead != iPiece)
        {
            // A stream that claims more than it was asked for is as broken
            // as one that ran dry; neither may move the count past 24.
            return iMoved + (iRead > 0 && iRead < iPiece ? iRead : 0);
        }
        iMoved += iRead;
    }
    FetchBytes(aucBytes);
    return iMoved;
}
