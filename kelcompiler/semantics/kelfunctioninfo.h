#ifndef KELFUNCTIONINFO_H
#define KELFUNCTIONINFO_H

#include "keldatatype.h"

#include <memory>

// The signature of one built-in function, owned by its function symbol.
class KelFunctionInfo
{
public:
    KelFunctionInfo() = default;
    KelFunctionInfo(const KelFunctionInfo&) = delete;
    KelFunctionInfo& operator=(const KelFunctionInfo&) = delete;

    // Creates the argument type array once: n positions, all UNDEFINED.
    void SetNumberOfArguments(int iNumberOfArguments);
    void SetArgumentType(int iPosition, int iType);
    void SetFunctionIdentifier(int iIdentifier) { m_iFunctionIdentifier = iIdentifier; }
    void SetReturnType(int iReturnType) { m_iReturnType = iReturnType; }
    void SetVariableNumberOfArguments() { m_bVariableNumberOfArguments = true; }

    int GetNumberOfArguments() const { return m_iNumberOfArguments; }
    int GetArgumentType(int iPosition) const;
    int GetReturnType() const { return m_iReturnType; }
    int GetFunctionIdentifier() const { return m_iFunctionIdentifier; }
    bool HasVariableNumberOfArguments() const { return m_bVariableNumberOfArguments; }

private:
    bool m_bVariableNumberOfArguments = false;
    int m_iNumberOfArguments = 0;
    int m_iFunctionIdentifier = 0;
    int m_iReturnType = VOID;
    // The argument types: in m_aiInlineParameters for the catalogue's at
    // most eight arguments, on the heap beyond.
    int* m_pParameters = nullptr;
    int m_aiInlineParameters[8] = {};
    std::unique_ptr<int[]> m_pHeapParameters;
    bool m_bParametersCreated = false;
};

#endif
