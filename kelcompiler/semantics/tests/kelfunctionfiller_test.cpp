// The catalogue fill: 430 function symbols, then "Me" and "Player"; the same
// table with the manual switch on or off; signatures as the catalogue states
// them; names the table refuses.

#include "kelscratchfolder.h"
#include "kelfunctionfiller.h"
#include "kelsymboltable.h"
#include "keltreenode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// One line per symbol in table order: name, kind, value, line and the
// signature, if any.
std::vector<std::string> DescribeTable(const KelSymbolTable& m_Table)
{
    std::vector<std::string> Lines;
    for (const KelSymbol* pSymbol = m_Table.GetFirst(); pSymbol; pSymbol = m_Table.GetNext(pSymbol))
    {
        std::ostringstream Line;
        Line << pSymbol->GetName() << " kind " << pSymbol->GetType() << " value " << pSymbol->GetValue() << " line "
             << pSymbol->GetLineNumber();
        if (const KelFunctionInfo* pInfo = pSymbol->GetFunctionInfo())
        {
            Line << " id " << pInfo->GetFunctionIdentifier() << " returns "
                 << KelTreeNode::GetDataTypeName(pInfo->GetReturnType()) << (pInfo->HasVariableNumberOfArguments() ? " any" : "")
                 << " (";
            for (int i = 0; i < pInfo->GetNumberOfArguments(); ++i)
                Line << (i ? ", " : "") << KelTreeNode::GetDataTypeName(pInfo->GetArgumentType(i));
            Line << ")";
        }
        Lines.push_back(Line.str());
    }
    return Lines;
}

class KelFunctionFillerTest : public testing::Test
{
protected:
    KelSymbolTable m_Table;
};

TEST_F(KelFunctionFillerTest, FillsTheFunctionsThenMeAndPlayerAndWritesNothing)
{
    KelScratchFolder Folder;
    {
        KelFunctionFiller Filler(m_Table);
        EXPECT_EQ(Filler.FillSymbolTable(), 430);
    }
    // The signatures outlive the filler.
    const std::vector<std::string> Table = DescribeTable(m_Table);
    EXPECT_TRUE(std::filesystem::is_empty(Folder.GetPath()));
    ASSERT_EQ(Table.size(), 432u);
    EXPECT_EQ(Table[430], "Me kind 11 value 0 line 0");
    EXPECT_EQ(Table[431], "Player kind 11 value 0 line 0");
}

TEST_F(KelFunctionFillerTest, PositionsAndSignatures)
{
    KelFunctionFiller Filler(m_Table);
    ASSERT_EQ(Filler.FillSymbolTable(), 430);
    const std::vector<std::string> Table = DescribeTable(m_Table);
    ASSERT_EQ(Table.size(), 432u);
    struct KelRow
    {
        size_t m_uiPosition;
        const char* m_pDescription;
    };
    // From the catalogue's rows: position, name, identifier, return type and
    // declared argument types; UNDEFINED where a declared position has no
    // type.
    const KelRow Rows[] = {
        {0, "Wait kind 2 value 0 line 0 id 1 returns INT (FLOAT)"},
        {4, "MoveToPositionEx kind 2 value 0 line 0 id 5 returns INT (CHARACTER, POINT, INT)"},
        {9, "RunScriptEx kind 2 value 0 line 0 id 7 returns INT any (CHARACTER)"},
        {11, "MakeQuaternion kind 2 value 0 line 0 id 13 returns QUATERNION (FLOAT, FLOAT, FLOAT, FLOAT)"},
        {12, "GetLastReturned kind 2 value 0 line 0 id 14 returns INT ()"},
        {44, "RunScript kind 2 value 0 line 0 id 45 returns INT any (STRING)"},
        {45, "GetArg kind 2 value 0 line 0 id 46 returns VOID ()"},
        {67, "SendEventEx kind 2 value 0 line 0 id 68 returns INT any (CHARACTER)"},
        {78, "RunGameScriptEx kind 2 value 0 line 0 id 79 returns INT any (STRING)"},
        {131, "ChooseDeathAnimation kind 2 value 0 line 0 id 132 returns STRING (CHARACTER)"},
        {132, "D_Print kind 2 value 0 line 0 id 134 returns INT (STRING)"},
        {140, "D_DeleteAllGlobals kind 2 value 0 line 0 id 305 returns INT ()"},
        {333, "D_AnimatedUVResetTime kind 2 value 0 line 0 id 358 returns INT (STRING, UNDEFINED)"},
        {334, "D_SetDebugLightBrightness kind 2 value 0 line 0 id 359 returns INT (FLOAT, UNDEFINED)"},
        {346, "D_GetAngleForCameraToFacePoint kind 2 value 0 line 0 id 371 returns QUATERNION (POINT)"},
        {415, "D_MusicPlayOverlayIndex kind 2 value 0 line 0 id 447 returns INT (INT, FLOAT, FLOAT, UNDEFINED)"},
        {429, "D_GetInventoryItem kind 2 value 0 line 0 id 306 returns INT (INT)"},
    };
    for (const KelRow& Row : Rows)
        EXPECT_EQ(Table[Row.m_uiPosition], Row.m_pDescription);

    // Exactly four functions take any arguments.
    std::set<std::string> Variable;
    for (const KelSymbol* pSymbol = m_Table.GetFirst(); pSymbol; pSymbol = m_Table.GetNext(pSymbol))
        if (pSymbol->GetFunctionInfo() && pSymbol->GetFunctionInfo()->HasVariableNumberOfArguments())
            Variable.insert(pSymbol->GetName());
    EXPECT_EQ(Variable, (std::set<std::string>{"RunScriptEx", "RunScript", "SendEventEx", "RunGameScriptEx"}));
}

// A row whose name is taken already is not part of the catalogue and not
// counted; its further calls go to its own symbol, not to the row before.
TEST_F(KelFunctionFillerTest, ARefusedRowLeavesTheOthersAlone)
{
    for (const char* pName : {"Wait", "D_Print"})
        m_Table.DeclareNewIdentifier(SYMBOL_INT_VARIABLE, pName);
    KelFunctionFiller Filler(m_Table);
    // Two symbols before the fill, 428 functions entered.
    EXPECT_EQ(Filler.FillSymbolTable(), 430);
    const std::vector<std::string> Table = DescribeTable(m_Table);
    ASSERT_EQ(Table.size(), 432u);
    EXPECT_EQ(Table[0], "Wait kind 4 value 0 line 0");
    EXPECT_EQ(Table[1], "D_Print kind 4 value 0 line 0");
    // The rows that follow the refused ones, in their own shape.
    EXPECT_EQ(Table[2], "Random kind 2 value 0 line 0 id 2 returns FLOAT (FLOAT, FLOAT)");
    EXPECT_EQ(Table[132], "ChooseDeathAnimation kind 2 value 0 line 0 id 132 returns STRING (CHARACTER)");
    EXPECT_EQ(Table[133], "D_Message kind 2 value 0 line 0 id 135 returns INT (STRING)");
    EXPECT_EQ(Table[430], "Me kind 11 value 0 line 0");
}
}
