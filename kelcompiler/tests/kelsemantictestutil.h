#ifndef KELSEMANTICTESTUTIL_H
#define KELSEMANTICTESTUTIL_H

// Helpers for the unit tests of symbols, tree nodes and argument collectors:
// diagnostics captured at a known file and line, and hand-made function
// symbols with any signature.

#include "kelcompiler.h"
#include "keldiagnostics.h"
#include "kelprinttext.h"
#include "kelflextobisonpasser.h"
#include "kelfunctioninfo.h"
#include "kelsymbol.h"
#include "keltreenode.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// While it lives, diagnostics are collected instead of printed, reported for
// "unit.kel" at line 7. Releases the nodes built meanwhile.
class KelDiagnosticsCapture
{
public:
    static constexpr int m_ciLine = 7;

    KelDiagnosticsCapture()
    {
        g_szSourceFilename = "unit.kel";
        g_iLineNumber = m_ciLine;
        g_iErrorCount = 0;
        SetPrintTextCapture(&m_sOutput);
        SetReportedErrorListener([](const std::string& sLine) { PrintText(sLine); });
    }
    ~KelDiagnosticsCapture()
    {
        SetPrintTextCapture(nullptr);
        SetReportedErrorListener(nullptr);
        KelTreeNode::DeleteAll();
        g_szSourceFilename.clear();
        g_iLineNumber = 1;
        g_iErrorCount = 0;
    }
    KelDiagnosticsCapture(const KelDiagnosticsCapture&) = delete;
    KelDiagnosticsCapture& operator=(const KelDiagnosticsCapture&) = delete;

    // The diagnostics printed since the last call.
    std::string Take()
    {
        std::string sOutput;
        sOutput.swap(m_sOutput);
        return sOutput;
    }

private:
    std::string m_sOutput;
};

// The line a diagnostic with that code and message prints under the capture.
inline std::string Diagnostic(int iCode, const std::string& sMessage)
{
    char szCode[8];
    std::snprintf(szCode, sizeof szCode, "%.4i", iCode);
    return "unit.kel(" + std::to_string(KelDiagnosticsCapture::m_ciLine) + ") : error C" + szCode + ": " + sMessage;
}

// A function symbol with the given signature, as the catalogue filler makes
// them.
inline std::unique_ptr<KelSymbol> MakeFunction(const char* pName, int iReturnType, const std::vector<int>& Parameters,
                                               bool bVariable = false)
{
    auto pSymbol = std::make_unique<KelSymbol>(pName, SYMBOL_FUNCTION, 0u, 0);
    auto pInfo = std::make_unique<KelFunctionInfo>();
    pInfo->SetReturnType(iReturnType);
    pInfo->SetNumberOfArguments(static_cast<int>(Parameters.size()));
    int iPosition = 0;
    for (int iType : Parameters)
        pInfo->SetArgumentType(iPosition++, iType);
    if (bVariable)
        pInfo->SetVariableNumberOfArguments();
    pSymbol->SetFunctionInfo(std::move(pInfo));
    return pSymbol;
}

// A call node of the function with these arguments, collected as the parser
// collects them.
inline KelTreeNode* MakeCall(KelSymbol* pFunction, const std::vector<KelTreeNode*>& Arguments = {})
{
    KelFlexToBisonPasser Passer;
    Passer.SetSymbol(pFunction);
    Passer.ClearArguments();
    for (KelTreeNode* pArgument : Arguments)
        Passer.AddArgument(pArgument, {});
    return KelTreeNode::Create(NODE_CALL, Passer);
}

// A node of kind NODE_NAME, NODE_STRING_CONSTANT, ... with its symbol attached
// and evaluated again, as the parser does it.
inline KelTreeNode* MakeNodeWithSymbol(int iNodeType, KelSymbol* pSymbol)
{
    KelTreeNode* pNode = KelTreeNode::Create(iNodeType);
    pNode->SetNodeSymbol(pSymbol);
    pNode->EvaluateType();
    return pNode;
}

// Functions without arguments returning each data type: their calls are
// operands of any type.
class KelTypedValues
{
public:
    KelTypedValues()
    {
        for (int iType = UNDEFINED; iType <= QUATERNION; ++iType)
            m_Functions.push_back(MakeFunction(KelTreeNode::GetDataTypeName(iType), iType, {}));
    }
    // A new node whose data type is iType.
    KelTreeNode* Value(int iType) const { return MakeCall(m_Functions.at(static_cast<size_t>(iType)).get()); }

private:
    std::vector<std::unique_ptr<KelSymbol>> m_Functions;
};

#endif
