#ifndef KELIMAGEFAULT_H
#define KELIMAGEFAULT_H

#include <cstdint>
#include <string>

// Where a program image stops being one, as the loader found it first: the
// byte offset in the image, what stands there ("atom 431"; empty for the
// header), and what is wrong ("code size -1 is negative").
struct KelImageFault
{
    uint64_t m_uiOffset = 0;
    std::string m_sPlace;
    std::string m_sReason;

    // Sets the fault (when one is wanted) and gives false, for "return Fault(...)".
    static bool Set(KelImageFault* pFault, uint64_t uiOffset, std::string sReason, std::string sPlace = {})
    {
        if (pFault)
        {
            pFault->m_uiOffset = uiOffset;
            pFault->m_sPlace = std::move(sPlace);
            pFault->m_sReason = std::move(sReason);
        }
        return false;
    }
};

#endif
