#include "kelsymbol.h"

#include "kelcheck.h"

#include <charconv>
#include <cstring>
#include <string>

KelSymbol::KelSymbol(const char* pName, int iType, uint32_t uiValue, int iLineNumber)
    : KelSymbol(pName, iType, static_cast<const char*>(nullptr), iLineNumber)
{
    m_Value = uiValue;
}

KelSymbol::KelSymbol(const char* pName, int iType, const char* pText, int iLineNumber)
    : m_iType(iType), m_iLineNumber(iLineNumber)
{
    // Held here until it is complete: a constructor that throws runs no
    // destructor.
    auto pDetails = std::make_unique<KelSymbolDetails>();
    // The name and the text in one block, each with its terminating zero.
    const size_t uiNameLength = pName ? std::strlen(pName) : 0;
    const size_t uiTextLength = pText ? std::strlen(pText) : 0;
    if (pName || pText)
    {
        pDetails->m_pOwnedStrings = std::make_unique_for_overwrite<char[]>(uiNameLength + uiTextLength + 2);
        char* pStored = pDetails->m_pOwnedStrings.get();
        if (pName)
        {
            std::memcpy(pStored, pName, uiNameLength + 1);
            pDetails->m_pName = pStored;
            pDetails->m_uiNameLength = static_cast<uint32_t>(uiNameLength);
            pStored += uiNameLength + 1;
        }
        if (pText)
        {
            std::memcpy(pStored, pText, uiTextLength + 1);
            pDetails->m_pText = pStored;
        }
    }
    m_pDetails = pDetails.release();
    m_bOwnsDetails = true;
}

KelSymbol::~KelSymbol()
{
    // The table's own symbols and the catalogue's are never destroyed one by
    // one; a literal has no details.
    if (m_bOwnsDetails)
        delete m_pDetails;
}

void KelSymbol::SetFunctionInfo(std::unique_ptr<KelFunctionInfo> pFunctionInfo)
{
    // Only a symbol that owns what it points at can take a signature over;
    // the table's own and the catalogue's are freed without a destructor.
    KEL_CHECK(m_bOwnsDetails && "KelSymbol::SetFunctionInfo");
    m_pDetails->m_pOwnedFunctionInfo = std::move(pFunctionInfo);
    m_pDetails->m_pFunctionInfo = m_pDetails->m_pOwnedFunctionInfo.get();
}

void KelSymbol::SetDeclaration(const KelTextSpan& Span)
{
    KEL_CHECK(!m_uiConstantNumber && "KelSymbol::SetDeclaration");
    m_pDetails->m_Declaration = Span;
}

std::string KelSymbol::GetNameText() const
{
    if (!m_uiConstantNumber)
        return m_pDetails->m_pName ? std::string(m_pDetails->m_pName, m_pDetails->m_uiNameLength) : std::string();
    std::string sName =
        m_iType == SYMBOL_INT_CONSTANT ? "intconst" : m_iType == SYMBOL_FLOAT_CONSTANT ? "fltconst" : "strconst";
    char szNumber[16];
    const auto Result = std::to_chars(szNumber, szNumber + sizeof szNumber, m_uiConstantNumber);
    sName.append(szNumber, Result.ptr);
    return sName;
}
