#include "kelreferencerecorder.h"

#include "kelflextobisonpasser.h"

#include <algorithm>

void KelReferenceRecorder::AddReference(const KelSymbol* pSymbol, const KelTextSpan& Span, bool bDeclaration)
{
    if (pSymbol)
        m_References.push_back({pSymbol, Span, bDeclaration});
}

void KelReferenceRecorder::AddCall(const KelFlexToBisonPasser& Passer, const KelTextSpan& Name,
                                   const KelTextSpan& OpenParenthesis, const KelTextSpan& CloseParenthesis)
{
    const int iArguments =
        std::max(0, std::min(Passer.GetNumberOfArgumentsUsed(), KelFlexToBisonPasser::m_ciMaxNumberOfArguments));
    m_Calls.push_back({Passer.GetSymbol(), Name, OpenParenthesis, CloseParenthesis,
                       static_cast<uint32_t>(m_Arguments.size()), static_cast<uint32_t>(iArguments)});
    for (int i = 0; i < iArguments; ++i)
        m_Arguments.push_back(Passer.GetArgumentSpan(i));
}

void KelReferenceRecorder::Reserve(size_t uiScannedSize)
{
    // About what a dense script has (a name every six bytes, a call every
    // 32, an argument every 16); the vectors grow past that if they must,
    // and room never written costs no memory.
    m_References.reserve(uiScannedSize / 6);
    m_Calls.reserve(uiScannedSize / 32);
    m_Arguments.reserve(uiScannedSize / 16);
}
