#ifndef KELNODESHAPES_H
#define KELNODESHAPES_H

#include "kelinstructionset.h"
#include "keltreenode.h"

#include <cstdint>
#include <utility>

namespace KelNodeShapes
{
// What the translation of a node kind looks like, for the shortcuts that
// make a node's code without the walk's stack.
enum class KelShape : uint8_t
{
    OTHER,      // translated on the walk's stack
    LEAF,       // a name or a constant: its PUSH
    BINARY,     // [0] [1] and the operator
    ONE_CHILD,  // [0] and the node's one instruction
    CALL,       // the arguments, PUSH of the function, CALL
};

struct KelShapeTable
{
    KelShape m_aShape[256] = {};
    uint8_t m_aucOwnCode[256] = {};
    constexpr KelShapeTable()
    {
        for (const int iType : {NODE_NAME, NODE_STRING_CONSTANT, NODE_INT_CONSTANT, NODE_FLOAT_CONSTANT})
            m_aShape[iType] = KelShape::LEAF;
        const std::pair<int, int> aBinary[] = {
            {NODE_ADD, INSTR_ADD},         {NODE_SUBTRACT, INSTR_SUBTRACT},   {NODE_DIVIDE, INSTR_DIVIDE},
            {NODE_MULTIPLY, INSTR_MULTIPLY}, {NODE_LESS, INSTR_LESS},         {NODE_LESS_EQUAL, INSTR_LESS_EQUAL},
            {NODE_GREATER, INSTR_GREATER}, {NODE_GREATER_EQUAL, INSTR_GREATER_EQUAL},
            {NODE_NOT_EQUAL, INSTR_NOT_EQUAL}, {NODE_EQUAL, INSTR_EQUAL}, {NODE_AND, INSTR_AND},
            {NODE_OR, INSTR_OR}};
        for (const auto& [iType, iCode] : aBinary)
        {
            m_aShape[iType] = KelShape::BINARY;
            m_aucOwnCode[iType] = static_cast<uint8_t>(iCode);
        }
        const std::pair<int, int> aOneChild[] = {{NODE_EXPRESSION_STATEMENT, INSTR_DISCARD},
                                                 {NODE_PRINT, INSTR_PRINT},
                                                 {NODE_ASSIGN, INSTR_ASSIGN},
                                                 {NODE_NEGATE, INSTR_NEGATE},
                                                 {NODE_NOT, INSTR_NOT}};
        for (const auto& [iType, iCode] : aOneChild)
        {
            m_aShape[iType] = KelShape::ONE_CHILD;
            m_aucOwnCode[iType] = static_cast<uint8_t>(iCode);
        }
        m_aShape[NODE_CALL] = KelShape::CALL;
    }
};
inline constexpr KelShapeTable g_Shapes;
}

#endif
