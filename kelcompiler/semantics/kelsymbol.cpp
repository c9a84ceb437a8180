#include "kelsymbol.h"

KelSymbol::KelSymbol(const char* pName, int iType, uint32_t uiValue, int iLineNumber)
    : m_iType(iType), m_Value(uiValue), m_iLineNumber(iLineNumber)
{
    if (pName)
    {
        m_sName = pName;
        m_bHasName = true;
    }
}

KelSymbol::KelSymbol(const char* pName, int iType, const char* pText, int iLineNumber)
    : KelSymbol(pName, iType, 0u, iLineNumber)
{
    if (pText)
    {
        m_sText = pText;
        m_bHasText = true;
    }
}
