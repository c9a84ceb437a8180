#ifndef KELFUNCTIONINFO_H
#define KELFUNCTIONINFO_H

#include "kelcataloguerow.h"
#include "kelcheck.h"
#include "keldatatype.h"

#include <memory>

// The signature of one built-in function: owned by its function symbol, or
// constant data beside the catalogue's symbols.
class KelFunctionInfo
{
public:
    KelFunctionInfo() = default;
    // The signature of a catalogue row as the filler enters it: the typed
    // positions up to the first without a name, UNDEFINED after them.
    explicit constexpr KelFunctionInfo(const KelCatalogueRow& Row);
    KelFunctionInfo(const KelFunctionInfo&) = delete;
    KelFunctionInfo& operator=(const KelFunctionInfo&) = delete;

    // Creates the argument type array once: n positions, all UNDEFINED.
    void SetNumberOfArguments(int iNumberOfArguments);
    void SetArgumentType(int iPosition, int iType);
    void SetFunctionIdentifier(int iIdentifier) { m_iFunctionIdentifier = iIdentifier; }
    void SetReturnType(int iReturnType) { m_iReturnType = iReturnType; }
    void SetVariableNumberOfArguments() { m_bVariableNumberOfArguments = true; }

    int GetNumberOfArguments() const { return m_iNumberOfArguments; }
    // Inline: every argument of every call is checked against its type.
    int GetArgumentType(int iPosition) const
    {
        KEL_CHECK(iPosition >= 0 && iPosition < m_iNumberOfArguments);
        return (m_pHeapParameters ? m_pHeapParameters.get() : m_aiInlineParameters)[iPosition];
    }
    int GetReturnType() const { return m_iReturnType; }
    int GetFunctionIdentifier() const { return m_iFunctionIdentifier; }
    bool HasVariableNumberOfArguments() const { return m_bVariableNumberOfArguments; }

private:
    bool m_bVariableNumberOfArguments = false;
    bool m_bParametersCreated = false;
    int m_iNumberOfArguments = 0;
    int m_iFunctionIdentifier = 0;
    int m_iReturnType = VOID;
    // The argument types: in m_aiInlineParameters for the catalogue's at
    // most eight arguments, in m_pHeapParameters beyond.
    int m_aiInlineParameters[g_ciMaxCatalogueArguments] = {};
    std::unique_ptr<int[]> m_pHeapParameters;
};

constexpr KelFunctionInfo::KelFunctionInfo(const KelCatalogueRow& Row)
    : m_bVariableNumberOfArguments(Row.m_bVariableNumberOfArguments), m_bParametersCreated(true),
      m_iNumberOfArguments(Row.m_iNumberOfArguments), m_iFunctionIdentifier(Row.m_iIdentifier),
      m_iReturnType(Row.m_iReturnType)
{
    for (int i = 0; i < Row.m_iNumberOfArguments && i < g_ciMaxCatalogueArguments && Row.m_Arguments[i].m_pName; ++i)
        m_aiInlineParameters[i] = Row.m_Arguments[i].m_iType;
}

#endif
