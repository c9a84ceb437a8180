#ifndef KELQUICKFIX_H
#define KELQUICKFIX_H

#include <cstdint>
#include <string>
#include <vector>

// One change of a document's text: the bytes [m_uiBegin, m_uiEnd) give way
// to m_sNewText (an insertion when both are the same).
struct KelTextEdit
{
    uint32_t m_uiBegin = 0;
    uint32_t m_uiEnd = 0;
    std::string m_sNewText;
};

// A fix of one diagnostic as the client offers it: a title for the menu
// ("Change 'Dealy' to 'Delay'") and the edits that make it. The preferred
// fix of a diagnostic is the one an editor may apply at a keystroke.
struct KelQuickFix
{
    std::string m_sTitle;
    std::vector<KelTextEdit> m_Edits;
    bool m_bPreferred = false;
};

#endif
