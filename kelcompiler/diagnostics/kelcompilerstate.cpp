#include "kelcompiler.h"

std::string g_szSourceFilename;
int g_iLineNumber = 1;
int g_iErrorCount = 0;
int g_iConstantCounter = 0;
KelTreeNode* g_pSyntaxTreeRoot = nullptr;
std::unique_ptr<std::string> g_pPendingIdentifier;
KelOutermostStatementTranslator* g_pOutermostStatementTranslator = nullptr;
KelTextSpan g_FaultSpan;
const KelSymbol* g_pFaultSubject = nullptr;
KelTextSpan g_PendingIdentifierSpan;
std::vector<KelReportedError> g_ReportedErrors;
