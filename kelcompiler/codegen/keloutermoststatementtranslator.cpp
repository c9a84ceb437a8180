#include "keloutermoststatementtranslator.h"

#include "kelcheck.h"
#include "kelcompiler.h"
#include "kelintinstr.h"

bool KelOutermostStatementTranslator::CanSucceed()
{
    if (g_iErrorCount != 0 || g_pPendingIdentifier)
        m_bAbandoned = true;
    return !m_bAbandoned;
}

void KelOutermostStatementTranslator::BeginScript(const KelTreeNode* pEmptyStatement)
{
    KEL_CHECK(!m_pHead && "KelOutermostStatementTranslator::BeginScript");
    m_pHead = m_Translator.Translate(pEmptyStatement, m_Arena, m_pTail);
}

void KelOutermostStatementTranslator::AddStatement(const KelTreeNode* pStatement, int iSequenceLine)
{
    KEL_CHECK(m_pHead && "KelOutermostStatementTranslator::AddStatement");
    if (!CanSucceed())
        return;
    KelIntInstr* pFirst = m_Translator.Translate(pStatement, m_Arena, m_pTail);
    pFirst->SetOrigLineNumber(iSequenceLine);
    m_pHead->SetOrigLineNumber(iSequenceLine);
}
