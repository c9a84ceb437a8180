/*
 * Appends each outermost statement's instructions to one list, which BeginScript must start before
 * AddStatement is called; an error or a pending identifier is remembered in m_bAbandoned.
 */
#include "kelscriptcodegenerator.h"

#include "kelcheck.h"
#include "kelcompiler.h"
#include "kelintinstr.h"

bool KelScriptCodeGenerator::CanSucceed()
{
    if (g_iErrorCount != 0 || g_pPendingIdentifier)
        m_bAbandoned = true;
    return !m_bAbandoned;
}

void KelScriptCodeGenerator::BeginScript(const KelTreeNode* pEmptyStatement)
{
    KEL_CHECK(!m_pHead && "KelScriptCodeGenerator::BeginScript");
    m_pHead = KelIntInstr::GenIntCode(pEmptyStatement, m_Arena, m_pTail);
}

void KelScriptCodeGenerator::AddStatement(const KelTreeNode* pStatement, int iSequenceLine)
{
    KEL_CHECK(m_pHead && "KelScriptCodeGenerator::AddStatement");
    if (!CanSucceed())
        return;
    KelIntInstr* pFirst = KelIntInstr::GenIntCode(pStatement, m_Arena, m_pTail);
    pFirst->SetOrigLineNumber(iSequenceLine);
    m_pHead->SetOrigLineNumber(iSequenceLine);
}
