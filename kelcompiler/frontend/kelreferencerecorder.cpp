#include "kelreferencerecorder.h"

#include "kelflextobisonpasser.h"

#include <algorithm>

KelReferenceRecorder* g_pReferenceRecorder = nullptr;

void KelReferenceRecorder::AddReference(const KelSymbol* pSymbol, const KelTextSpan& Span, bool bDeclaration)
{
    if (pSymbol)
        m_References.push_back({pSymbol, Span, bDeclaration});
}

void KelReferenceRecorder::AddCall(const KelFlexToBisonPasser& Passer, const KelTextSpan& Name,
                                   const KelTextSpan& OpenParenthesis, const KelTextSpan& CloseParenthesis)
{
    KelCall& Call = m_Calls.emplace_back();
    Call.m_pFunction = Passer.GetSymbol();
    Call.m_Name = Name;
    Call.m_OpenParenthesis = OpenParenthesis;
    Call.m_CloseParenthesis = CloseParenthesis;
    const int iArguments = std::min(Passer.GetNumberOfArgumentsUsed(), KelFlexToBisonPasser::m_ciMaxNumberOfArguments);
    for (int i = 0; i < iArguments; ++i)
        Call.m_Arguments.push_back(Passer.GetArgumentSpan(i));
}
