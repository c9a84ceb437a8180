#ifndef KELFLEXTOBISONPASSERSTACK_H
#define KELFLEXTOBISONPASSERSTACK_H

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

    void BeginNewArgumentList();
    void FinishArgumentList();
    // Finishes the list of a call that is complete: it must be the newest.
    void FinishArgumentList(int iPasser);
    KelFlexToBisonPasser& GetCurrentPasser();
    int GetCurrentIndex() const { return m_iCurrentPasser; }
    // The collector of an open list, by the index it had when it was begun.
    KelFlexToBisonPasser& GetPasser(int iPasser);

    // Number of lists open now.
    int GetOpenListCount() const { return m_iCurrentPasser + 1; }
    // Closes every list: a new compile starts with none open.
    void Reset() { m_iCurrentPasser = -1; }

private:
    std::vector<KelFlexToBisonPasser> m_Passers;
    int m_iCurrentPasser = -1;
};

// The one collector stack of the process.
extern KelFlexToBisonPasserStack g_PasserStack;

#endif
