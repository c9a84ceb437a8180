#ifndef KELSYMBOLDETAILS_H
#define KELSYMBOLDETAILS_H

#include "kelfunctioninfo.h"
#include "keltextspan.h"

#include <cstdint>
#include <memory>

// What a named symbol keeps beside the fields every symbol has: its name, a
// text, a signature, where a script variable is declared, and, for a symbol
// made with KelSymbol's public constructors, what it owns. A literal has
// none of it, so the literals of a long script (most of its symbols) are
// records of their own small size.
//
// The catalogue's are constant data beside its symbols; those of the
// variables the table declares live in the table's storage, which frees
// them without a destructor (they own nothing).
struct KelSymbolDetails
{
    const char* m_pName = nullptr;
    const char* m_pText = nullptr;
    KelFunctionInfo* m_pFunctionInfo = nullptr;
    uint32_t m_uiNameLength = 0;
    KelTextSpan m_Declaration;
    // The name and text, one after the other, and the signature, of a
    // symbol made with the public constructors.
    std::unique_ptr<char[]> m_pOwnedStrings;
    std::unique_ptr<KelFunctionInfo> m_pOwnedFunctionInfo;
};

#endif
