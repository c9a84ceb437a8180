#ifndef KELSEMANTICTESTUTIL_H
#define KELSEMANTICTESTUTIL_H

// Helpers for the unit tests of symbols, tree nodes and argument collectors:
// diagnostics captured at a known file and line, and hand-made function
// symbols with any signature.

#include "kelarena.h"
#include "kelcompilestate.h"
#include "keldiagnostics.h"
#include "kelflextobisonpasser.h"
#include "kelfunctioninfo.h"
#include "kelsymbol.h"
#include "keltreenode.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// A compile state of its own for the nodes and collectors a test builds:
// its diagnostics are reported for "unit.kel" at line 7. Releases the nodes
// built meanwhile.
class KelDiagnosticsCapture
{
public:
    static constexpr int m_ciLine = 7;

    KelDiagnosticsCapture() : m_State(m_Arena)
    {
        m_State.m_szSourceFilename = "unit.kel";
        m_State.m_iLineNumber = m_ciLine;
    }
    ~KelDiagnosticsCapture() { KelTreeNode::DeleteAll(m_State); }
    KelDiagnosticsCapture(const KelDiagnosticsCapture&) = delete;
    KelDiagnosticsCapture& operator=(const KelDiagnosticsCapture&) = delete;

    KelCompileState& State() { return m_State; }

    // The lines KelCompiler prints for the diagnostics reported since the
    // last call.
    std::string Take()
    {
        std::string sOutput;
        for (const KelReportedError& Error : m_State.m_ReportedErrors)
            sOutput += FormatErrorLine(m_State.m_szSourceFilename, Error.m_iLine, Error.m_iCode, Error.m_sMessage);
        m_State.m_ReportedErrors.clear();
        return sOutput;
    }
    // The places of the diagnostics reported since the last call (Take
    // leaves them).
    std::vector<KelTextSpan> TakeSpans()
    {
        std::vector<KelTextSpan> Spans;
        for (const KelReportedError& Error : m_State.m_ReportedErrors)
            Spans.push_back(Error.m_Span);
        return Spans;
    }

private:
    KelArena m_Arena;
    KelCompileState m_State;
};

// A node as the parser builds one, for a phrase at no particular place.
template <class... Children>
KelTreeNode* Node(KelCompileState& State, int iNodeType, Children... pChildren)
{
    return KelTreeNode::Create(State, KelTextSpan{}, iNodeType, pChildren...);
}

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
inline KelTreeNode* MakeCall(KelCompileState& State, KelSymbol* pFunction,
                             const std::vector<KelTreeNode*>& Arguments = {})
{
    KelFlexToBisonPasser Passer;
    Passer.SetSymbol(pFunction);
    Passer.ClearArguments();
    for (KelTreeNode* pArgument : Arguments)
        Passer.AddArgument(State, pArgument, {});
    return KelTreeNode::Create(State, {}, NODE_CALL, Passer);
}

// A node of kind NODE_NAME, NODE_STRING_CONSTANT, ... with its symbol attached
// and evaluated again, as the parser does it.
inline KelTreeNode* MakeNodeWithSymbol(KelCompileState& State, int iNodeType, KelSymbol* pSymbol)
{
    KelTreeNode* pNode = Node(State, iNodeType);
    pNode->SetNodeSymbol(pSymbol);
    pNode->EvaluateType(State, {});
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
    KelTreeNode* Value(KelCompileState& State, int iType) const
    {
        return MakeCall(State, m_Functions.at(static_cast<size_t>(iType)).get());
    }

private:
    std::vector<std::unique_ptr<KelSymbol>> m_Functions;
};

#endif
