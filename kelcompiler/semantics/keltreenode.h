#ifndef KELTREENODE_H
#define KELTREENODE_H

#include "keldatatype.h"

#include <cstdint>

class KelArena;
class KelFlexToBisonPasser;
class KelSymbol;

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
// in the order the parser builds the nodes.
//
// Nodes live in the syntax-tree arena (g_SyntaxTreeArena) and are released
// all at once with DeleteAll(); a tree of any depth is torn down without a
// walk.
class KelTreeNode
{
public:
    // The most children a node holds: a call keeps at most this many
    // arguments.
    static constexpr int m_ciMaxChildren = 10;

    static KelTreeNode* Create(int iNodeType);
    static KelTreeNode* Create(int iNodeType, KelTreeNode* pChild0);
    static KelTreeNode* Create(int iNodeType, KelTreeNode* pChild0, KelTreeNode* pChild1);
    static KelTreeNode* Create(int iNodeType, KelTreeNode* pChild0, KelTreeNode* pChild1, KelTreeNode* pChild2);
    // A call node from the collector of its arguments.
    static KelTreeNode* Create(int iNodeType, const KelFlexToBisonPasser& Passer);
    // A node that names a symbol (a name, a literal, an assignment's
    // target, an input's variable), with its one child or none, evaluated
    // once the symbol is in place.
    static KelTreeNode* CreateWithSymbol(int iNodeType, KelSymbol* pSymbol, KelTreeNode* pChild);

    // Releases every node built so far.
    static void DeleteAll();

    void SetNodeSymbol(KelSymbol* pSymbol);
    void EvaluateType();
    void CheckFunctionArguments() const;

    static const char* GetDataTypeName(int iDataType);

    int GetNodeType() const { return m_iNodeType; }
    KelSymbol* GetNodeSymbol() const { return m_iNodeType == NODE_CALL ? nullptr : m_pNodeSymbol; }
    int GetNumberOfChildren() const { return m_iNumberOfChildren; }
    KelTreeNode* GetChild(int i) const { return (i >= 0 && i < m_iNumberOfChildren) ? m_pChildren[i] : nullptr; }
    int GetDataType() const { return m_iDataType; }
    int GetNumberOfArgumentsSupplied() const { return m_iNumberOfArgumentsSupplied; }
    int GetLineNumber() const { return m_iLineNumber; }
    KelSymbol* GetFunctionSymbol() const { return m_iNodeType == NODE_CALL ? m_pFunctionSymbol : nullptr; }

private:
    KelTreeNode(int iNodeType, KelTreeNode** pChildren, int iNumberOfChildren);
    static KelTreeNode* Make(int iNodeType, KelTreeNode* const* pChildren, int iNumberOfChildren);
    // Make, then EvaluateType: every node but a call, whose function symbol
    // must be in place before it is evaluated.
    static KelTreeNode* MakeEvaluated(int iNodeType, KelTreeNode* const* pChildren, int iNumberOfChildren);

    void CheckArithmetic() const;
    void CheckAssignment() const;

    // Kept small: a long script has millions of nodes.
    int16_t m_iNodeType;
    int16_t m_iDataType = VOID;
    int16_t m_iNumberOfChildren;
    int16_t m_iNumberOfArgumentsSupplied = 0;
    int m_iLineNumber;
    // A call's function symbol in place of the node symbol, which a call
    // never has: the kind tells which one the node holds.
    union
    {
        KelSymbol* m_pNodeSymbol;
        KelSymbol* m_pFunctionSymbol;
    };
    KelTreeNode** m_pChildren; // m_iNumberOfChildren entries, right behind the node
};

extern KelArena g_SyntaxTreeArena;

#endif
