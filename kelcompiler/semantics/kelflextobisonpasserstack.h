#ifndef KELFLEXTOBISONPASSERSTACK_H
#define KELFLEXTOBISONPASSERSTACK_H

#include "kelcheck.h"
#include "kelflextobisonpasser.h"

#include <vector>

// One argument collector per call being read: calls nest, and each call
// collects into its own collector, the current one while the call is read.
//
// Up to m_ciMaxPassers calls may be open at once. A call nested deeper is
// reported once, at the call that would open the first list too many; the
// stack still gives it a collector of its own, so nothing is overwritten and
// the parse goes on.
class KelFlexToBisonPasserStack
{
public:
    static constexpr int m_ciMaxPassers = 10;

    KelFlexToBisonPasserStack();

    // Inline, like the finishing: one of each for every call of the script.
    // The list of the call whose name stands at Name; a call nested too
    // deeply is reported into State there.
    void BeginNewArgumentList(KelCompileState& State, const KelTextSpan& Name)
    {
        ++m_iCurrentPasser;
        if (m_iCurrentPasser >= m_ciMaxPassers) [[unlikely]]
            BeginDeepArgumentList(State, Name);
        m_Passers[static_cast<size_t>(m_iCurrentPasser)].ClearArguments();
    }
    void FinishArgumentList()
    {
        --m_iCurrentPasser;
        KEL_CHECK(m_iCurrentPasser >= -1 && "KelFlexToBisonPasserStack::FinishArgumentList");
    }
    // Finishes the list of a call that is complete: it must be the newest.
    void FinishArgumentList(int iPasser)
    {
        KEL_CHECK(iPasser == m_iCurrentPasser && "KelFlexToBisonPasserStack::FinishArgumentList");
        FinishArgumentList();
    }
    KelFlexToBisonPasser& GetCurrentPasser()
    {
        KEL_CHECK(m_iCurrentPasser >= 0 && "KelFlexToBisonPasserStack::GetCurrentPasser");
        return m_Passers[static_cast<size_t>(m_iCurrentPasser)];
    }
    int GetCurrentIndex() const { return m_iCurrentPasser; }
    // The collector of an open list, by the index it had when it was begun.
    // Inline: the parser asks for it at every argument.
    KelFlexToBisonPasser& GetPasser(int iPasser)
    {
        KEL_CHECK(iPasser >= 0 && iPasser <= m_iCurrentPasser && "KelFlexToBisonPasserStack::GetPasser");
        return m_Passers[static_cast<size_t>(iPasser)];
    }

    // Number of lists open now.
    int GetOpenListCount() const { return m_iCurrentPasser + 1; }
    // Closes every list: a new compile starts with none open.
    void Reset() { m_iCurrentPasser = -1; }

private:
    // The list just begun is nested m_ciMaxPassers deep or deeper.
    [[gnu::cold, gnu::noinline]] void BeginDeepArgumentList(KelCompileState& State, const KelTextSpan& Name);

    std::vector<KelFlexToBisonPasser> m_Passers;
    int m_iCurrentPasser = -1;
};

#endif
