/*
 * Gives a script's warnings: code that compiles but may not do what it seems to say.
 * AnalyzeStatement walks one statement's tree, hands suspicious shapes to the Check methods and
 * records in m_Uses which symbols are read and set. Finish then scans the raw text for an unclosed
 * comment and, in a compile without errors, turns m_Uses into warnings about variables, so it must
 * come after the last AnalyzeStatement. NoteCode stands apart and watches for code sizes and line
 * numbers that outgrow the map. Warnings leave through m_State.ReportWarning, some with fixes
 * expressed as text edits at spans of m_Text, so spans and text must belong to the same source.
 */
#include "kelwarninganalyzer.h"

#include "kelcompilestate.h"
#include "keldatatype.h"
#include "keldiagnostics.h"
#include "kelfunctioninfo.h"
#include "kelsymbol.h"
#include "kelsymboltable.h"
#include "keltreenode.h"

#include <algorithm>
#include <string>

namespace
{
// A value whose type the compile does not know.
constexpr int s_iUnknownType = -1;

// The largest code address and line the map's 16 bits hold.
constexpr int s_iLargestMapValue = 65535;

bool IsArithmetic(int iType)
{
    return iType == NODE_ADD || iType == NODE_SUBTRACT || iType == NODE_MULTIPLY || iType == NODE_DIVIDE;
}

bool IsComparison(int iType)
{
    return iType == NODE_EQUAL || iType == NODE_NOT_EQUAL || iType == NODE_LESS || iType == NODE_LESS_EQUAL ||
           iType == NODE_GREATER || iType == NODE_GREATER_EQUAL;
}

bool IsLogic(int iType)
{
    return iType == NODE_AND || iType == NODE_OR;
}

bool IsLiteral(int iType)
{
    return iType == NODE_INT_CONSTANT || iType == NODE_FLOAT_CONSTANT || iType == NODE_STRING_CONSTANT;
}

// The operators C works out before the other one of their family: * and /
// before + and -, && before ||.
bool IsTight(int iType)
{
    return iType == NODE_MULTIPLY || iType == NODE_DIVIDE || iType == NODE_AND;
}
bool IsLoose(int iType)
{
    return iType == NODE_ADD || iType == NODE_SUBTRACT || iType == NODE_OR;
}
bool IsSameFamily(int iTight, int iLoose)
{
    // Tells arithmetic from logic only because callers have already passed both kinds through
    // IsTight or IsLoose; a comparison given here would count as logic.
    return IsArithmetic(iTight) == IsArithmetic(iLoose);
}

const char* GetOperatorText(int iType)
{
    switch (iType)
    {
    case NODE_ADD:
        return "+";
    case NODE_SUBTRACT:
        return "-";
    case NODE_MULTIPLY:
        return "*";
    case NODE_DIVIDE:
        return "/";
    case NODE_AND:
        return "&&";
    case NODE_OR:
        return "||";
    // The callers below pass only arithmetic and logic operators, so this text is not expected in
    // a message.
    default:
        return "?";
    }
}

// An operand stands without parentheses of its own as the left operand of
// its parent when both begin at one place: parentheses would open before it.
bool IsBareLeftOperand(const KelTreeNode* pOperand, const KelTreeNode& Parent)
{
    return pOperand && pOperand->GetSpan().m_uiBegin == Parent.GetSpan().m_uiBegin;
}

bool IsKnownType(int iType)
{
    // VOID and UNDEFINED are left out, so a call that returns nothing or a name without a value
    // type counts as unknown and raises no type warning.
    return iType == STRING || iType == INT || iType == FLOAT || iType == POINT || iType == CHARACTER ||
           iType == QUATERNION || iType == BOOL;
}

// The parameter types a name or a literal is checked against.
bool IsTestedParameterType(int iType)
{
    return iType == STRING || iType == INT || iType == FLOAT || iType == POINT || iType == CHARACTER;
}

// Whether a value of type iFound does not fit a parameter of type
// iExpected. A truth value is a number: it fits a number.
bool DoesNotFit(int iExpected, int iFound)
{
    // An unknown type on the found side, or an expected type outside the tested ones, counts as
    // fitting: a warning needs two types that are certain and differ.
    if (!IsTestedParameterType(iExpected) || !IsKnownType(iFound) || iFound == iExpected)
        return false;
    // For example, A == B passed for an INT or FLOAT parameter fits, but passed for a STRING
    // parameter it does not.
    return !(iFound == BOOL && (iExpected == INT || iExpected == FLOAT));
}

// What a value is when the script runs, as far as the compile can tell: an
// operation scaling a point by a float is a point, whatever side the point
// stands on; an operation with an operand of unknown type is unknown.
int GetValueType(const KelTreeNode* pNode)
{
    if (!pNode)
        return s_iUnknownType;
    const int iType = pNode->GetNodeType();
    if (IsLiteral(iType) || iType == NODE_NAME || iType == NODE_CALL)
        return IsKnownType(pNode->GetDataType()) ? pNode->GetDataType() : s_iUnknownType;
    if (iType == NODE_NEGATE)
        return GetValueType(pNode->GetChild(0));
    // The result is a truth value whatever the operands are, so they are not looked at, even when
    // their own types are unknown.
    if (IsComparison(iType) || IsLogic(iType) || iType == NODE_NOT)
        return BOOL;
    if (!IsArithmetic(iType))
        return s_iUnknownType;
    // The left operands of a chain, without a call for each.
    std::vector<const KelTreeNode*> Chain;
    const KelTreeNode* pBottom = pNode;
    // Operators of one level group from the left, so a long sum is deep on its left side only.
    // Walking that side in a loop keeps the recursion to right operands, negations and the bottom
    // of the chain; A + B + C + D makes no nested call for its three additions.
    while (pBottom && IsArithmetic(pBottom->GetNodeType()))
    {
        Chain.push_back(pBottom);
        pBottom = pBottom->GetChild(0);
    }
    int iValue = GetValueType(pBottom);
    // Chain was filled from the top down, so it is read backwards to combine operands in the order
    // the script does. With V a point, 2.0 * V * 3.0 starts as FLOAT, becomes POINT with V and
    // stays POINT with 3.0.
    for (auto it = Chain.rbegin(); it != Chain.rend(); ++it)
    {
        const int iRight = GetValueType((*it)->GetChild(1));
        // The operator itself plays no part, only the two types. Equal types keep their type,
        // except two truth values, and an INT with a FLOAT gives unknown. Once unknown, the value
        // stays unknown up to the top of the chain.
        if (!IsKnownType(iValue) || !IsKnownType(iRight))
            iValue = s_iUnknownType;
        else if ((iValue == POINT && iRight == FLOAT) || (iValue == FLOAT && iRight == POINT))
            iValue = POINT;
        else if (iValue != iRight || iValue == BOOL)
            iValue = s_iUnknownType;
    }
    return iValue;
}

// Whether every node of the tree under pRoot passes Test; Pending is room
// for the walk.
template <typename TTest>
bool AllNodes(const KelTreeNode* pRoot, TTest Test, std::vector<const KelTreeNode*>& Pending)
{
    // Pending belongs to the caller so its storage is reused between walks; whatever it held
    // before is dropped. Its explicit stack also lets a very deep tree be walked without
    // recursion.
    Pending.clear();
    Pending.push_back(pRoot);
    while (!Pending.empty())
    {
        const KelTreeNode* pNode = Pending.back();
        Pending.pop_back();
        // A missing child is passed over and does not make the test fail.
        if (!pNode)
            continue;
        if (!Test(*pNode))
            return false;
        for (int i = 0; i < pNode->GetNumberOfChildren(); ++i)
            Pending.push_back(pNode->GetChild(i));
    }
    return true;
}

std::string Quote(std::string_view Text)
{
    std::string sQuoted;
    sQuoted.reserve(Text.size() + 2);
    sQuoted.append(1, '\'').append(Text).append(1, '\'');
    return sQuoted;
}
}

std::string_view KelWarningAnalyzer::TextOf(const KelTextSpan& Span) const
{
    // Tested in this order, the two conditions keep the length below from wrapping and the start
    // inside the text; a span that does not lie in the text gives an empty view.
    if (Span.m_uiBegin > Span.m_uiEnd || Span.m_uiEnd > m_Text.size())
        return {};
    return m_Text.substr(Span.m_uiBegin, Span.m_uiEnd - Span.m_uiBegin);
}

// Steps left from uiBegin over blanks and opening parentheses and returns the place of the
// outermost one reached, or uiBegin when there is none. In "a + ( b" with b at 6, it passes the
// blank at 5, notes the parenthesis at 4, passes the blank at 3 wait.
uint32_t KelWarningAnalyzer::OuterBegin(uint32_t uiBegin) const
{
    uint32_t uiOuter = uiBegin;
    for (uint32_t ui = std::min<size_t>(uiBegin, m_Text.size()); ui > 0; --ui)
    {
        const char c = m_Text[ui - 1];
        if (c == '(')
            uiOuter = ui - 1;
        else if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            break;
    }
    // Blanks passed after the last parenthesis do not count: only a parenthesis moves uiOuter, so
    // the result is the start of a parenthesis or uiBegin itself.
    return uiOuter;
}

namespace
{
// A fix that puts parentheses from uiOpen to uiClose, titled with what the
// phrase Span then reads, when that is short.
KelReportedFix MakeParenthesesFix(std::string_view Text, const KelTextSpan& Span, uint32_t uiOpen, uint32_t uiClose,
                                  const char* pPurpose)
{
    KelReportedFix Fix;
    // Both edits cover an empty range, so they insert and replace nothing. Their positions refer
    // to the text before either edit is made.
    Fix.m_Edits.push_back({{uiOpen, uiOpen}, "("});
    Fix.m_Edits.push_back({{uiClose, uiClose}, ")"});
    std::string sPreview;
    // The places must lie in order, inside the phrase and the text, or the lengths below would
    // wrap. When they do not, the preview stays empty and the title is the purpose alone, while
    // the edits are still returned.
    if (Span.m_uiBegin <= uiOpen && uiOpen <= uiClose && uiClose <= Span.m_uiEnd && Span.m_uiEnd <= Text.size())
    {
        sPreview.append(Text.substr(Span.m_uiBegin, uiOpen - Span.m_uiBegin))
            .append("(")
            .append(Text.substr(uiOpen, uiClose - uiOpen))
            .append(")")
            .append(Text.substr(uiClose, Span.m_uiEnd - uiClose));
    }
    Fix.m_sTitle = pPurpose;
    // The limit of 60 counts bytes, the two added parentheses included. A phrase over several
    // lines is not shown either, which keeps the title on one line.
    if (!sPreview.empty() && sPreview.size() <= 60 && sPreview.find_first_of("\n\r") == std::string::npos)
        Fix.m_sTitle += ": " + sPreview;
    return Fix;
}
}

// The reference points into m_Uses and is good only until the next call, which may grow the table
// and move its entries.
inline KelWarningAnalyzer::KelUse& KelWarningAnalyzer::GetUse(const KelSymbol& Symbol)
{
    // A symbol's number is its place in the table, unique in a compile.
    const size_t uiIndex = static_cast<size_t>(std::max(Symbol.GetIndex(), 0));
    // Grows to at least double, so symbols arriving in rising order do not cause a resize each:
    // with 100 entries, index 100 gives max(101, 200) = 200. An empty table asked for index 0 gets
    // max(1, 0) = 1.
    if (uiIndex >= m_Uses.size()) [[unlikely]]
        m_Uses.resize(std::max(uiIndex + 1, 2 * m_Uses.size()));
    return m_Uses[uiIndex];
}

// Walks the tree with m_Pending as its stack, parents before children. Beside a node stands its
// parent operator when the node is that parent's bare left operand, else null; this is how a node
// knows that it continues a chain already checked from its top.
void KelWarningAnalyzer::AnalyzeStatement(const KelTreeNode& Statement)
{
    m_Pending.clear();
    m_Pending.emplace_back(&Statement, nullptr);
    while (!m_Pending.empty())
    {
        // The pair is copied, not referenced, because pop_back destroys the entry on the next
        // line.
        const auto [pNode, pParentOfBareLeft] = m_Pending.back();
        m_Pending.pop_back();
        const int iType = pNode->GetNodeType();
        // Only the top of a chain is checked, so a chain gives one warning. In A + B * C * D the
        // last '*' is the top; the first '*' is its bare left operand and is skipped here, and
        // CheckGrouping reaches it from above.
        if (IsTight(iType) && !(pParentOfBareLeft && IsTight(pParentOfBareLeft->GetNodeType()) &&
                                IsSameFamily(pParentOfBareLeft->GetNodeType(), iType)))
            CheckGrouping(*pNode);
        // Here && and || form one chain together, unlike the test above, since an assignment on
        // the far left is cut short by either of them.
        if (IsLogic(iType) && !(pParentOfBareLeft && IsLogic(pParentOfBareLeft->GetNodeType())))
            CheckAssignmentInLogic(*pNode);
        switch (iType)
        {
        case NODE_NAME:
            if (const KelSymbol* pSymbol = pNode->GetNodeSymbol())
            {
                KelUse& Use = GetUse(*pSymbol);
                // Nodes are visited from left to right, so the first read kept is the first one in
                // the order of the walk; later reads must not overwrite it.
                if (!Use.m_bRead)
                    Use.m_FirstRead = pNode->GetSpan();
                Use.m_bRead = true;
            }
            break;
        case NODE_ASSIGN:
            // The target is the symbol of the assignment node, not a name node below it, so being
            // assigned does not count as being read.
            if (const KelSymbol* pSymbol = pNode->GetNodeSymbol())
                GetUse(*pSymbol).m_bSet = true;
            break;
        case NODE_INPUT:
            // Meant to read a value, and a use of it; the variable is the
            // writer's to test.
            if (const KelSymbol* pSymbol = pNode->GetNodeSymbol())
            {
                // m_FirstRead is left alone: Finish looks at it only for a variable that is never
                // set, and this one is set.
                KelUse& Use = GetUse(*pSymbol);
                Use.m_bSet = true;
                Use.m_bRead = true;
            }
            break;
        case NODE_NOT:
            CheckNot(*pNode);
            break;
        case NODE_CALL:
            CheckCall(*pNode);
            break;
        case NODE_IF:
        case NODE_IF_ELSE:
            CheckCondition(*pNode, "if");
            break;
        case NODE_WHILE:
            CheckCondition(*pNode, "while");
            break;
        case NODE_EXPRESSION_STATEMENT:
            CheckExpressionStatement(*pNode);
            break;
        default:
            break;
        }
        const bool bOperator = IsArithmetic(iType) || IsLogic(iType) || IsComparison(iType);
        // Pushed from last to first so that the first child is popped first, which keeps warnings
        // and first reads in source order. Missing children are never pushed, so a popped node is
        // never null.
        for (int i = pNode->GetNumberOfChildren() - 1; i >= 0; --i)
            if (const KelTreeNode* pChild = pNode->GetChild(i))
                m_Pending.emplace_back(pChild, bOperator && i == 0 && IsBareLeftOperand(pChild, *pNode) ? pNode
                                                                                                        : nullptr);
    }
}

// Looks for a looser operator at the far left of a chain of tighter ones. For "a + b * c", Top is
// '*' and its bare left operand is '+', so the script computes (a + b) * c. The fixes offered are
// "a + (b * c)", which changes the result, and "(a + b) * c", which spells out the present one.
void KelWarningAnalyzer::CheckGrouping(const KelTreeNode& Top)
{
    // Down the chain of operators of Top's level that stand bare on the
    // left of each other, to the first operand of the chain.
    const KelTreeNode* pTight = &Top;
    for (;;)
    {
        const KelTreeNode* pLeft = pTight->GetChild(0);
        if (!pLeft || !IsTight(pLeft->GetNodeType()) || !IsSameFamily(pLeft->GetNodeType(), Top.GetNodeType()) ||
            !IsBareLeftOperand(pLeft, *pTight))
            break;
        pTight = pLeft;
    }
    const KelTreeNode* pLoose = pTight->GetChild(0);
    // In "(a + b) * c" the '+' begins after the parenthesis and '*' before it, so the writer's own
    // grouping ends the check here. The second operand is needed because the first fix opens its
    // parenthesis there.
    if (!pLoose || !IsLoose(pLoose->GetNodeType()) || !IsSameFamily(Top.GetNodeType(), pLoose->GetNodeType()) ||
        !IsBareLeftOperand(pLoose, *pTight) || !pLoose->GetChild(1))
        return;
    const bool bArithmetic = IsArithmetic(Top.GetNodeType());
    std::string sMessage = Quote(GetOperatorText(pLoose->GetNodeType())) + " is worked out before " +
                           Quote(GetOperatorText(pTight->GetNodeType())) + ": " +
                           (bArithmetic ? "+ - * / share one level" : "&& and || share one level") +
                           " and group from the left";
    const KelTextSpan Span = Top.GetSpan();
    std::vector<KelReportedFix> Fixes;
    // Opens before any parentheses around the second operand and closes at the end of the whole
    // chain: "a + b / c * d" becomes "a + (b / c * d)", although the message names only '+' and
    // '/', where the two levels meet.
    Fixes.push_back(MakeParenthesesFix(m_Text, Span, OuterBegin(pLoose->GetChild(1)->GetSpan().m_uiBegin),
                                       Span.m_uiEnd, bArithmetic ? "Work out * and / first, as C does"
                                                                 : "Work out && first, as C does"));
    Fixes.push_back(MakeParenthesesFix(m_Text, Span, pLoose->GetSpan().m_uiBegin, pLoose->GetSpan().m_uiEnd,
                                       "Keep what it does"));
    m_State.ReportWarning(std::move(sMessage), WARNING_PRECEDENCE, Span, nullptr, std::move(Fixes));
}

// Finds an assignment that is the bare first operand of a chain of && and ||. "a = b && c" is
// built as (a = b) && c, so a receives b alone; the fixes are "a = (b && c)" and "(a = b) && c".
void KelWarningAnalyzer::CheckAssignmentInLogic(const KelTreeNode& Top)
{
    const KelTreeNode* pLogic = &Top;
    for (;;)
    {
        const KelTreeNode* pLeft = pLogic->GetChild(0);
        if (!pLeft || !IsLogic(pLeft->GetNodeType()) || !IsBareLeftOperand(pLeft, *pLogic))
            break;
        pLogic = pLeft;
    }
    // pLogic is now the lowest operator of the chain, the one that directly follows the assigned
    // value, and so the one the message names.
    const KelTreeNode* pAssign = pLogic->GetChild(0);
    if (!pAssign || pAssign->GetNodeType() != NODE_ASSIGN || !IsBareLeftOperand(pAssign, *pLogic) ||
        !pAssign->GetChild(0))
        return;
    std::string sMessage = "the assignment is worked out before " + Quote(GetOperatorText(pLogic->GetNodeType())) +
                           ": only the value up to " + Quote(GetOperatorText(pLogic->GetNodeType())) +
                           " is assigned";
    const KelTextSpan Span = Top.GetSpan();
    std::vector<KelReportedFix> Fixes;
    Fixes.push_back(MakeParenthesesFix(m_Text, Span, OuterBegin(pAssign->GetChild(0)->GetSpan().m_uiBegin),
                                       Span.m_uiEnd, "Assign the whole value"));
    Fixes.push_back(MakeParenthesesFix(m_Text, Span, pAssign->GetSpan().m_uiBegin, pAssign->GetSpan().m_uiEnd,
                                       "Keep what it does"));
    m_State.ReportWarning(std::move(sMessage), WARNING_PRECEDENCE, Span, nullptr, std::move(Fixes));
}

// For "!a + b" the operand of '!' is the whole sum and both end at one place, so the warning
// offers "!(a + b)". Once those parentheses are written the two ends differ and the warning goes
// away.
void KelWarningAnalyzer::CheckNot(const KelTreeNode& Not)
{
    const KelTreeNode* pOperand = Not.GetChild(0);
    // Parentheses around the operand would end after it.
    if (!pOperand || !IsArithmetic(pOperand->GetNodeType()) ||
        pOperand->GetSpan().m_uiEnd != Not.GetSpan().m_uiEnd)
        return;
    // Only the parentheses that keep the meaning: "(!A) + 1", which C
    // means, is refused here (a value after '!' has no type for '+').
    const KelTextSpan Span = Not.GetSpan();
    std::vector<KelReportedFix> Fixes;
    Fixes.push_back(MakeParenthesesFix(m_Text, Span, pOperand->GetSpan().m_uiBegin, pOperand->GetSpan().m_uiEnd,
                                       "Keep what it does"));
    m_State.ReportWarning("'!' applies to the whole of the arithmetic after it, not to its first value",
                          WARNING_PRECEDENCE, Span, nullptr, std::move(Fixes));
}

// Follows one of two paths. With a fixed parameter list, only arguments that are operations are
// examined. With a variable one, missing declared arguments and the types of all the supplied ones
// that have a declaration are examined.
void KelWarningAnalyzer::CheckCall(const KelTreeNode& Call)
{
    const KelSymbol* pFunction = Call.GetFunctionSymbol();
    const KelFunctionInfo* pInfo = pFunction ? pFunction->GetFunctionInfo() : nullptr;
    if (!pInfo)
        return;
    const int iDeclared = pInfo->GetNumberOfArguments();
    const int iSupplied = Call.GetNumberOfArgumentsSupplied();
    const std::string sName = pFunction->GetName() ? pFunction->GetName() : "";
    if (!pInfo->HasVariableNumberOfArguments())
    {
        // The collector checks names, literals and calls; operations are
        // left to this.
        for (int i = 0; i < std::min(iDeclared, iSupplied); ++i)
        {
            const KelTreeNode* pArgument = Call.GetChild(i);
            // The child can be null even below the supplied count, since a call node keeps no more
            // than m_ciMaxChildren arguments.
            if (!pArgument || IsLiteral(pArgument->GetNodeType()) || pArgument->GetNodeType() == NODE_NAME ||
                pArgument->GetNodeType() == NODE_CALL)
                continue;
            const int iExpected = pInfo->GetArgumentType(i);
            // Uses the type worked out from the operands, not the node's own data type. For an INT
            // parameter, X * 2.0 with X a float gives FLOAT and is reported; X < 2.0 gives BOOL,
            // which fits.
            const int iFound = GetValueType(pArgument);
            if (DoesNotFit(iExpected, iFound))
                m_State.ReportWarning("function argument " + std::to_string(i) + " is an operation of type " +
                                          KelTreeNode::GetDataTypeName(iFound) + ", expected " +
                                          KelTreeNode::GetDataTypeName(iExpected),
                                      WARNING_ARGUMENT_TYPE, pArgument->GetSpan(), pFunction);
        }
        return;
    }
    // A function that takes any number of arguments: none is checked, but
    // the first ones are declared.
    const char* pUnchecked = "; the arguments of a function that takes any number of them are not checked";
    // Reports the first missing argument with a tested type and stops, so one call gives at most
    // one such warning. With three declared and one supplied, the search starts at argument 1 and
    // goes on to 2 only if 1 has no tested type.
    for (int i = iSupplied; i < iDeclared; ++i)
        if (IsTestedParameterType(pInfo->GetArgumentType(i)))
        {
            m_State.ReportWarning(Quote(sName) + " is called without argument " + std::to_string(i) + ", declared " +
                                      KelTreeNode::GetDataTypeName(pInfo->GetArgumentType(i)) + pUnchecked,
                                  WARNING_UNCHECKED_ARGUMENTS, Call.GetSpan(), pFunction);
            break;
        }
    for (int i = 0; i < std::min(iDeclared, iSupplied); ++i)
    {
        const KelTreeNode* pArgument = Call.GetChild(i);
        const int iExpected = pInfo->GetArgumentType(i);
        const int iFound = GetValueType(pArgument);
        // Names, literals and calls are included here, unlike on the path above. A null argument
        // has an unknown type, and the test for it also guards the GetSpan call.
        if (pArgument && DoesNotFit(iExpected, iFound))
            m_State.ReportWarning("function argument " + std::to_string(i) + " is " +
                                      KelTreeNode::GetDataTypeName(iFound) + ", but " + Quote(sName) + " declares " +
                                      KelTreeNode::GetDataTypeName(iExpected) + " there" + pUnchecked,
                                  WARNING_UNCHECKED_ARGUMENTS, pArgument->GetSpan(), pFunction);
    }
}

void KelWarningAnalyzer::CheckCondition(const KelTreeNode& Statement, const char* pStatement)
{
    const KelTreeNode* pCondition = Statement.GetChild(0);
    if (!pCondition)
        return;
    const std::string sStatement = std::string(pStatement) + " statement: ";
    if (Statement.GetNodeType() == NODE_WHILE)
    {
        // What an if refuses (C0005).
        const int iType = pCondition->GetDataType();
        // The iType in this block is the data type of the condition's value; the iType after it is
        // the node kind. The two use different enumerations and must not be mixed.
        if (iType == POINT || iType == STRING || iType == QUATERNION)
            m_State.ReportWarning(sStatement + "the condition is a " + KelTreeNode::GetDataTypeName(iType) +
                                      ", which an if refuses; a while does not test it",
                                  WARNING_CONDITION_TYPE, pCondition->GetSpan());
    }
    // A literal alone (while (1), if (0)) is written so on purpose.
    const int iType = pCondition->GetNodeType();
    // A negated literal such as -1 is a NODE_NEGATE over a literal, so it needs its own test to
    // count as a literal alone.
    const bool bLiteral = IsLiteral(iType) || (iType == NODE_NEGATE && pCondition->GetChild(0) &&
                                               IsLiteral(pCondition->GetChild(0)->GetNodeType()));
    if (bLiteral)
        return;
    // One name, call or assignment anywhere in the condition is enough to make it not constant. So
    // "1 + 1 == 2" and "!0" are reported, and "A == A" is not.
    const bool bConstant = AllNodes(pCondition, [](const KelTreeNode& Node) {
        const int iNode = Node.GetNodeType();
        return IsLiteral(iNode) || IsArithmetic(iNode) || IsComparison(iNode) || IsLogic(iNode) ||
               iNode == NODE_NOT || iNode == NODE_NEGATE;
    }, m_Walk);
    if (bConstant)
        m_State.ReportWarning(sStatement + "the condition uses no variable and no call: it is the same on every run",
                              WARNING_CONSTANT_CONDITION, pCondition->GetSpan());
}

void KelWarningAnalyzer::CheckExpressionStatement(const KelTreeNode& Statement)
{
    // A call or an assignment does something; an undeclared name is an
    // error of its own.
    const bool bNoEffect = AllNodes(Statement.GetChild(0), [](const KelTreeNode& Node) {
        const int iNode = Node.GetNodeType();
        // The whole tree must be free of effects: "A == B" is reported, while "A + F(1)" is not,
        // because the call inside it may do something.
        return iNode != NODE_CALL && iNode != NODE_ASSIGN && !(iNode == NODE_NAME && !Node.GetNodeSymbol());
    }, m_Walk);
    if (!bNoEffect)
        return;
    KelReportedFix Remove;
    Remove.m_sTitle = "Remove the statement";
    Remove.m_Edits.push_back({Statement.GetSpan(), ""});
    std::vector<KelReportedFix> Fixes;
    Fixes.push_back(std::move(Remove));
    m_State.ReportWarning("statement has no effect: its value is worked out and thrown away", WARNING_NO_EFFECT,
                          Statement.GetSpan(), nullptr, std::move(Fixes));
}

void KelWarningAnalyzer::NoteCode(const KelTreeNode& Statement, int iCodeBefore, int iCodeAfter, int iLine)
{
    // Addresses 0 to 65535 cover 65,536 bytes, hence the + 1: code that ends at exactly 65,536
    // still fits. A statement taking the size from 65,530 to 65,540 is reported; one that starts
    // past the limit is not, so the warning falls on the statement that crosses it.
    if (!m_bCodeSizeReported && iCodeAfter > s_iLargestMapValue + 1 && iCodeBefore <= s_iLargestMapValue + 1)
    {
        m_bCodeSizeReported = true;
        m_State.ReportWarning("the code passes 65,535 bytes here: the map records only the lowest 16 bits of the "
                              "addresses from here on, so debugging tools place this code wrongly",
                              WARNING_CODE_SIZE, Statement.GetSpan());
    }
    if (!m_bLineReported && iLine > s_iLargestMapValue)
    {
        m_bLineReported = true;
        m_State.ReportWarning("line " + std::to_string(iLine) +
                                  " is past 65,535: the map records only the lowest 16 bits of the lines from here on",
                              WARNING_CODE_SIZE, Statement.GetSpan());
    }
}

void KelWarningAnalyzer::CheckComments()
{
    // The scanner's rules, where they tell a comment: a string from a quote
    // to the next one with no NUL between (else the quote is a byte of its
    // own), "//" to the line's end, "/*" to the first "*/" after it.
    const size_t uiSize = m_Text.size();
    size_t ui = 0;
    while (ui < uiSize)
    {
        // Only a quote or a slash can begin what counts here.
        while (ui < uiSize && m_Text[ui] != '"' && m_Text[ui] != '/')
            ++ui;
        if (ui == uiSize)
            return;
        const char c = m_Text[ui];
        if (c == '"')
        {
            const size_t uiClose = m_Text.find_first_of(std::string_view("\"\0", 2), ui + 1);
            ui = uiClose != std::string_view::npos && m_Text[uiClose] == '"' ? uiClose + 1 : ui + 1;
        }
        else if (c == '/' && ui + 1 < uiSize && m_Text[ui + 1] == '/')
        {
            const size_t uiEnd = m_Text.find('\n', ui + 2);
            // A line comment on the last line may have no newline after it, and then the scan is
            // over.
            ui = uiEnd == std::string_view::npos ? uiSize : uiEnd + 1;
        }
        else if (c == '/' && ui + 1 < uiSize && m_Text[ui + 1] == '*')
        {
            const size_t uiEnd = m_Text.find("*/", ui + 2);
            if (uiEnd == std::string_view::npos)
            {
                // The span covers just the two characters that open the comment, not the rest of
                // the file.
                const uint32_t uiBegin = static_cast<uint32_t>(ui);
                m_State.ReportWarning("this comment runs to the end of the file: no '*/' closes it, and nothing "
                                      "after its '/*' is compiled",
                                      WARNING_UNTERMINATED_COMMENT, {uiBegin, uiBegin + 2});
                return;
            }
            ui = uiEnd + 2;
        }
        else
            ++ui;
    }
}

void KelWarningAnalyzer::Finish(const KelSymbolTable& Table)
{
    // Comes before the test for errors, so an unclosed comment is reported even in a compile that
    // failed.
    CheckComments();
    if (m_State.m_iErrorCount != 0)
        return;
    for (const KelSymbol* pSymbol = Table.GetFirst(); pSymbol; pSymbol = Table.GetNext(pSymbol))
    {
        // The script's own variables: declared in it.
        if (pSymbol->GetType() == SYMBOL_FUNCTION || pSymbol->GetDeclaration().m_uiEnd == 0 || !pSymbol->GetName())
            continue;
        // Taken as a copy, because GetUse may move the entries. A variable that no statement
        // mentions may have no entry until this call makes one.
        const KelUse Use = GetUse(*pSymbol);
        const std::string sName = Quote(pSymbol->GetName());
        // A variable both read and set falls through all three cases and gets no warning. The last
        // case points at the first read rather than the declaration, and m_FirstRead is filled
        // there because only a name node can have marked the variable as read without setting it.
        if (!Use.m_bRead && !Use.m_bSet)
            m_State.ReportWarning(sName + " is declared but never used", WARNING_UNUSED_VARIABLE,
                                  pSymbol->GetDeclaration(), pSymbol);
        else if (!Use.m_bRead)
            m_State.ReportWarning(sName + " is set but never read", WARNING_UNUSED_VARIABLE, pSymbol->GetDeclaration(),
                                  pSymbol);
        else if (!Use.m_bSet)
            m_State.ReportWarning(sName + " is read but never set: it keeps the value it starts with",
                                  WARNING_UNSET_VARIABLE, Use.m_FirstRead, pSymbol);
    }
}
