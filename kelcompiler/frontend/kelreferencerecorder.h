#ifndef KELREFERENCERECORDER_H
#define KELREFERENCERECORDER_H

#include "keltextspan.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class KelFlexToBisonPasser;
class KelSymbol;

// The declarations and uses of names and the calls the parser reads, for a
// compile that collects the script's symbols. Points at symbols of the
// running compile; the compile turns them into its output before it ends.
class KelReferenceRecorder
{
public:
    struct KelReference
    {
        const KelSymbol* m_pSymbol;
        KelTextSpan m_Span;
        bool m_bDeclaration;
    };
    struct KelCall
    {
        const KelSymbol* m_pFunction;
        KelTextSpan m_Name;
        KelTextSpan m_OpenParenthesis;
        KelTextSpan m_CloseParenthesis;
        // The call's argument spans in GetArguments(): one list for all calls,
        // not a block of its own for each.
        uint32_t m_uiFirstArgument;
        uint32_t m_uiNumberOfArguments;
    };

    // Room for the references and calls of a script of that many bytes, as
    // far as a guess can tell.
    void Reserve(size_t uiScannedSize);

    void AddReference(const KelSymbol* pSymbol, const KelTextSpan& Span, bool bDeclaration);
    // A call whose ")" was just read, with the arguments its collector holds.
    void AddCall(const KelFlexToBisonPasser& Passer, const KelTextSpan& Name, const KelTextSpan& OpenParenthesis,
                 const KelTextSpan& CloseParenthesis);

    const std::vector<KelReference>& GetReferences() const { return m_References; }
    const std::vector<KelCall>& GetCalls() const { return m_Calls; }
    const std::vector<KelTextSpan>& GetArguments() const { return m_Arguments; }

private:
    std::vector<KelReference> m_References;
    std::vector<KelCall> m_Calls;
    std::vector<KelTextSpan> m_Arguments;
};

#endif
