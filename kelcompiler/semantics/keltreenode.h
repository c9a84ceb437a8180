#ifndef KELTREENODE_H
#define KELTREENODE_H

#include "kelarena.h"
#include "kelcheck.h"
#include "kelcompilestate.h"
#include "keldatatype.h"
#include "kelsymbol.h"
#include "keltextspan.h"

#include <cstdint>
#include <new>

class KelFlexToBisonPasser;

// Node kinds. 13 and 27 are not used.
enum KelNodeType : int
{
    NODE_SEQUENCE = 0,
    NODE_EMPTY = 1,
    NODE_EXPRESSION_STATEMENT = 2,
    NODE_PRINT = 3,
    NODE_INPUT = 4,
    NODE_IF = 5,
    NODE_IF_ELSE = 6,
    NODE_ERROR_STATEMENT = 7,
    NODE_EQUAL = 8,
    NODE_ASSIGN = 9,
    NODE_ADD = 10,
    NODE_NAME = 11,
    NODE_STRING_CONSTANT = 12,
    NODE_INT_CONSTANT = 14,
    NODE_FLOAT_CONSTANT = 15,
    NODE_CALL = 16,
    NODE_SUBTRACT = 17,
    NODE_DIVIDE = 18,
    NODE_MULTIPLY = 19,
    NODE_WHILE = 20,
    NODE_LESS = 21,
    NODE_LESS_EQUAL = 22,
    NODE_GREATER = 23,
    NODE_GREATER_EQUAL = 24,
    NODE_NOT_EQUAL = 25,
    NODE_NEGATE = 26,
    NODE_NOT = 28,
    NODE_AND = 29,
    NODE_OR = 30,
};

// One node of the syntax tree. A node works out the data type of its value
// and checks its operands the moment it is built, so type errors are reported
// in the order the parser builds the nodes. Each is built for a compile
// (its KelCompileState): it takes the compile's line and reports its type
// errors into the compile's diagnostics, at Span, the phrase it stands for.
//
// Nodes live in the compile's syntax-tree arena and are released all at once
// with DeleteAll(); a tree of any depth is torn down without a walk.
class KelTreeNode
{
public:
    // The most children a node holds: a call keeps at most this many
    // arguments.
    static constexpr int m_ciMaxChildren = 10;

    // Every node but a call is evaluated as soon as its children are in
    // place. Inline, like CreateWithSymbol below.
    static KelTreeNode* Create(KelCompileState& State, KelTextSpan Span, int iNodeType)
    {
        return Allocate(State, iNodeType, 0)->Evaluated(State, Span);
    }
    static KelTreeNode* Create(KelCompileState& State, KelTextSpan Span, int iNodeType, KelTreeNode* pChild0)
    {
        KelTreeNode* pNode = Allocate(State, iNodeType, 1);
        pNode->Children()[0] = pChild0;
        return pNode->Evaluated(State, Span);
    }
    static KelTreeNode* Create(KelCompileState& State, KelTextSpan Span, int iNodeType, KelTreeNode* pChild0,
                               KelTreeNode* pChild1)
    {
        KelTreeNode* pNode = Allocate(State, iNodeType, 2);
        pNode->Children()[0] = pChild0;
        pNode->Children()[1] = pChild1;
        return pNode->Evaluated(State, Span);
    }
    static KelTreeNode* Create(KelCompileState& State, KelTextSpan Span, int iNodeType, KelTreeNode* pChild0,
                               KelTreeNode* pChild1, KelTreeNode* pChild2)
    {
        KelTreeNode* pNode = Allocate(State, iNodeType, 3);
        pNode->Children()[0] = pChild0;
        pNode->Children()[1] = pChild1;
        pNode->Children()[2] = pChild2;
        return pNode->Evaluated(State, Span);
    }
    // A call node from the collector of its arguments.
    static KelTreeNode* Create(KelCompileState& State, KelTextSpan Span, int iNodeType,
                               const KelFlexToBisonPasser& Passer);
    // A node that names a symbol (a name, a literal, an assignment's
    // target, an input's variable), with its one child or none, evaluated
    // once the symbol is in place.
    //
    // Inline, like the evaluation of the kinds that check nothing: the
    // parser builds these nodes by the thousand with the kind a constant of
    // its rule, so the choice of the kind's type rule costs nothing there.
    static KelTreeNode* CreateWithSymbol(KelCompileState& State, KelTextSpan Span, int iNodeType,
                                         KelSymbol* pSymbol, KelTreeNode* pChild);

    // Releases every node the compile has built so far.
    static void DeleteAll(KelCompileState& State);

    void SetNodeSymbol(KelSymbol* pSymbol)
    {
        KEL_CHECK(m_iNodeType != NODE_CALL);
        m_pNodeSymbol = pSymbol;
    }
    // Always inline where a node is built: with the kind a constant there,
    // only the kind's own rule is left of it.
    [[gnu::always_inline]] void EvaluateType(KelCompileState& State, KelTextSpan Span);
    void CheckFunctionArguments(KelCompileState& State, KelTextSpan Span) const;

    static const char* GetDataTypeName(int iDataType);

    int GetNodeType() const { return m_iNodeType; }
    KelSymbol* GetNodeSymbol() const { return m_iNodeType == NODE_CALL ? nullptr : m_pNodeSymbol; }
    // The same for a node its caller knows is not a call (a name, a
    // literal, an assignment), without the look at the kind.
    KelSymbol* GetNonCallSymbol() const { return m_pNodeSymbol; }
    int GetNumberOfChildren() const { return m_iNumberOfChildren; }
    KelTreeNode* GetChild(int i) const { return (i >= 0 && i < m_iNumberOfChildren) ? Children()[i] : nullptr; }
    int GetDataType() const { return m_iDataType; }
    int GetNumberOfArgumentsSupplied() const { return m_iNumberOfArgumentsSupplied; }
    int GetLineNumber() const { return m_iLineNumber; }
    // The phrase the node stands for: an operation from its first operand to
    // its last, without the parentheses around it; an if or a while its
    // condition.
    KelTextSpan GetSpan() const { return m_Span; }
    KelSymbol* GetFunctionSymbol() const { return m_iNodeType == NODE_CALL ? m_pFunctionSymbol : nullptr; }

private:
    KelTreeNode(int iNodeType, int iNumberOfChildren, int iLineNumber)
        : m_iNodeType(static_cast<int16_t>(iNodeType)), m_iNumberOfChildren(static_cast<int16_t>(iNumberOfChildren)),
          m_iLineNumber(iLineNumber), m_pNodeSymbol(nullptr)
    {
    }
    // The m_iNumberOfChildren child pointers, right behind the node.
    KelTreeNode** Children() { return reinterpret_cast<KelTreeNode**>(this + 1); }
    KelTreeNode* const* Children() const { return reinterpret_cast<KelTreeNode* const*>(this + 1); }
    // A node with room for its child pointers right behind it, in one piece
    // of the arena; the caller fills them in (Children).
    [[gnu::always_inline]] static KelTreeNode* Allocate(KelCompileState& State, int iNodeType, int iNumberOfChildren);
    [[gnu::always_inline]] KelTreeNode* Evaluated(KelCompileState& State, KelTextSpan Span)
    {
        m_Span = Span;
        EvaluateType(State, Span);
        return this;
    }

    // The data type a name has in an expression, by the kind of its symbol.
    static constexpr int GetDataTypeOfSymbolKind(int iSymbolKind);
    // The kinds whose type rule checks operands or reads a signature.
    void EvaluateCheckedType(KelCompileState& State, KelTextSpan Span);
    void EvaluateCall(KelCompileState& State, KelTextSpan Span);
    void CheckArithmetic(KelCompileState& State, KelTextSpan Span) const;
    void CheckAssignment(KelCompileState& State, KelTextSpan Span) const;
    void CheckArgumentCount(KelCompileState& State, KelTextSpan Span, const KelFunctionInfo& Info) const;

    // Kept small: a long script has millions of nodes.
    int16_t m_iNodeType;
    int16_t m_iDataType = VOID;
    int16_t m_iNumberOfChildren;
    int16_t m_iNumberOfArgumentsSupplied = 0;
    int m_iLineNumber;
    KelTextSpan m_Span;
    // A call's function symbol in place of the node symbol, which a call
    // never has: the kind tells which one the node holds.
    union
    {
        KelSymbol* m_pNodeSymbol;
        KelSymbol* m_pFunctionSymbol;
    };
    // The child pointers follow in the same piece of the arena (Children).
};

constexpr int KelTreeNode::GetDataTypeOfSymbolKind(int iSymbolKind)
{
    switch (iSymbolKind)
    {
    case SYMBOL_STRING_VARIABLE:
    case SYMBOL_STRING_CONSTANT:
        return STRING;
    case SYMBOL_INT_CONSTANT:
    case SYMBOL_INT_VARIABLE:
    case 5:
    case 6:
        return INT;
    case SYMBOL_FLOAT_CONSTANT:
    case SYMBOL_FLOAT_VARIABLE:
        return FLOAT;
    case SYMBOL_POINT_VARIABLE:
        return POINT;
    case SYMBOL_CHARACTER:
        return CHARACTER;
    case SYMBOL_QUATERNION_VARIABLE:
        return QUATERNION;
    default: // functions, waypoints, objects
        return VOID;
    }
}

inline KelTreeNode* KelTreeNode::Allocate(KelCompileState& State, int iNodeType, int iNumberOfChildren)
{
    static_assert(sizeof(KelTreeNode) % alignof(KelTreeNode*) == 0);
    void* pMemory = State.m_SyntaxTreeArena.Allocate(sizeof(KelTreeNode) + sizeof(KelTreeNode*) * iNumberOfChildren,
                                                     alignof(KelTreeNode));
    return new (pMemory) KelTreeNode(iNodeType, iNumberOfChildren, State.m_iLineNumber);
}

inline void KelTreeNode::EvaluateType(KelCompileState& State, KelTextSpan Span)
{
    // The node's own data type, then the checks of its kind. Names and
    // literals, the most nodes of every statement, check nothing.
    switch (m_iNodeType)
    {
    case NODE_NAME:
        m_iDataType = static_cast<int16_t>(m_pNodeSymbol ? GetDataTypeOfSymbolKind(m_pNodeSymbol->GetType()) : VOID);
        return;
    case NODE_STRING_CONSTANT:
        m_iDataType = STRING;
        return;
    case NODE_INT_CONSTANT:
        m_iDataType = INT;
        return;
    case NODE_FLOAT_CONSTANT:
        m_iDataType = FLOAT;
        return;
    case NODE_EQUAL:
    case NODE_LESS:
    case NODE_LESS_EQUAL:
    case NODE_GREATER:
    case NODE_GREATER_EQUAL:
    case NODE_NOT_EQUAL:
        // Operands of one type pass: the common case checked here, the rest
        // (and its reports) by EvaluateCheckedType.
        if (m_iNumberOfChildren == 2 && Children()[0] && Children()[1] &&
            Children()[0]->m_iDataType == Children()[1]->m_iDataType)
        {
            m_iDataType = BOOL;
            return;
        }
        EvaluateCheckedType(State, Span);
        return;
    case NODE_ADD:
    case NODE_SUBTRACT:
    case NODE_DIVIDE:
    case NODE_MULTIPLY:
        // Two ints, two floats or two points pass.
        if (m_iNumberOfChildren == 2 && Children()[0] && Children()[1])
        {
            const int iLeft = Children()[0]->m_iDataType;
            if (iLeft == Children()[1]->m_iDataType && (iLeft == INT || iLeft == FLOAT || iLeft == POINT))
            {
                m_iDataType = static_cast<int16_t>(iLeft);
                return;
            }
        }
        EvaluateCheckedType(State, Span);
        return;
    case NODE_ASSIGN:
        // An int or a float into an int or float variable, a string into a
        // string variable.
        if (m_pNodeSymbol && m_iNumberOfChildren == 1 && Children()[0])
        {
            const int iValue = Children()[0]->m_iDataType;
            const int iKind = m_pNodeSymbol->GetType();
            if (((iKind == SYMBOL_INT_VARIABLE || iKind == SYMBOL_FLOAT_VARIABLE) && (iValue == INT || iValue == FLOAT)) ||
                (iKind == SYMBOL_STRING_VARIABLE && iValue == STRING))
            {
                m_iDataType = UNDEFINED;
                return;
            }
        }
        EvaluateCheckedType(State, Span);
        return;
    case NODE_CALL:
    case NODE_IF:
    case NODE_IF_ELSE:
        EvaluateCheckedType(State, Span);
        return;
    default:
        m_iDataType = UNDEFINED;
        return;
    }
}

inline KelTreeNode* KelTreeNode::CreateWithSymbol(KelCompileState& State, KelTextSpan Span, int iNodeType,
                                                  KelSymbol* pSymbol, KelTreeNode* pChild)
{
    KelTreeNode* pNode = Allocate(State, iNodeType, pChild ? 1 : 0);
    if (pChild)
        pNode->Children()[0] = pChild;
    pNode->SetNodeSymbol(pSymbol);
    return pNode->Evaluated(State, Span);
}

#endif
