// The built-in catalogue checked against an independent statement of the
// table: counts per return type and per argument count, the identifiers that
// belong to no function, and the rows the table singles out.

#include "kelcataloguerow.h"
#include "kelfunctionfiller.h"
#include "kelsymboltable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// Joins the AI rows and the driver rows into one list and checks it as plain data: identifiers,
// tallies, signatures and descriptions. The last test then fills a symbol table from the catalogue
// and checks where rows land. The helpers share no state; each test builds its own list, and a row
// found by name points into that list, so the list has to stay alive while the row is used.
std::vector<KelCatalogueRow> AllRows()
{
    std::vector<KelCatalogueRow> Rows(GetAIFunctionRows().begin(), GetAIFunctionRows().end());
    Rows.insert(Rows.end(), GetDriverFunctionRows().begin(), GetDriverFunctionRows().end());
    return Rows;
}

// The result points into Rows and stays valid only while that vector lives unchanged. The match is
// exact, case included, and nullptr means that no row has the name.
const KelCatalogueRow* FindRow(const std::vector<KelCatalogueRow>& Rows, const char* pName)
{
    for (const KelCatalogueRow& Row : Rows)
        if (std::strcmp(Row.m_pName, pName) == 0)
            return &Row;
    return nullptr;
}

// The argument positions that carry a type and a name.
int NamedArguments(const KelCatalogueRow& Row)
{
    int iNamed = 0;
    // The bound is tested before the array is read, so a row with all its positions named stops at
    // g_ciMaxCatalogueArguments. Counting ends at the first position without a name, whatever
    // number of arguments the row declares.
    while (iNamed < g_ciMaxCatalogueArguments && Row.m_Arguments[iNamed].m_pName)
        ++iNamed;
    return iNamed;
}

TEST(KelCatalogue, BlocksHoldTheirRowsAndIdentifiers)
{
    ASSERT_EQ(GetAIFunctionRows().size(), 132u);
    ASSERT_EQ(GetDriverFunctionRows().size(), 298u);

    // A set drops duplicates, but 132 rows that yield the 132 different numbers from 1 to 132
    // leave no room for one.
    std::set<int> AIIdentifiers;
    for (const KelCatalogueRow& Row : GetAIFunctionRows())
    {
        // strncmp gives 0 for a name that starts with "D_". AI names must not have the prefix, and
        // the driver names below must.
        EXPECT_NE(std::strncmp(Row.m_pName, "D_", 2), 0) << Row.m_pName;
        AIIdentifiers.insert(Row.m_iIdentifier);
    }
    std::set<int> ExpectedAI;
    for (int i = 1; i <= 132; ++i)
        ExpectedAI.insert(i);
    EXPECT_EQ(AIIdentifiers, ExpectedAI);

    // 134 to 455 without the numbers that belong to no function.
    std::set<int> Unused = {188, 387, 442, 443, 444, 445};
    for (int i = 192; i <= 195; ++i)
        Unused.insert(i);
    for (int i = 197; i <= 210; ++i)
        Unused.insert(i);
    // 134 to 455 is 322 numbers; 6 single ones, 4 from 192 to 195 and 14 from 197 to 210 are left
    // out, which leaves 298, the number of driver rows.
    std::set<int> ExpectedDriver;
    for (int i = 134; i <= 455; ++i)
        if (!Unused.count(i))
            ExpectedDriver.insert(i);
    // A multiset keeps repeated identifiers, so its size can show a duplicate that the comparison
    // as a set would hide.
    std::multiset<int> DriverIdentifiers;
    for (const KelCatalogueRow& Row : GetDriverFunctionRows())
    {
        EXPECT_EQ(std::strncmp(Row.m_pName, "D_", 2), 0) << Row.m_pName;
        DriverIdentifiers.insert(Row.m_iIdentifier);
    }
    EXPECT_EQ(std::set<int>(DriverIdentifiers.begin(), DriverIdentifiers.end()), ExpectedDriver);
    EXPECT_EQ(DriverIdentifiers.size(), ExpectedDriver.size()) << "an identifier occurs twice";
}

TEST(KelCatalogue, CountsPerReturnTypeAndArgumentCount)
{
    // operator[] starts a missing key at 0, so both maps hold just the keys that occur. Comparing
    // whole maps therefore also fails on a return type or an argument count that is not expected
    // at all.
    std::map<int, int> ReturnTypes;
    std::map<int, int> ArgumentCounts;
    std::set<std::string> Names;
    for (const KelCatalogueRow& Row : AllRows())
    {
        ++ReturnTypes[Row.m_iReturnType];
        ++ArgumentCounts[Row.m_iNumberOfArguments];
        // Names have to be unique across both blocks, since the symbol table finds a function by
        // name alone.
        EXPECT_TRUE(Names.insert(Row.m_pName).second) << "twice: " << Row.m_pName;
    }
    // These counts add up to 430, as do the argument counts below (132 AI rows and 298 driver
    // rows). A new row changes one entry in each map.
    const std::map<int, int> ExpectedReturnTypes = {{INT, 329},  {FLOAT, 38},    {VOID, 24},      {POINT, 19},
                                                    {STRING, 16}, {CHARACTER, 2}, {QUATERNION, 2}};
    EXPECT_EQ(ReturnTypes, ExpectedReturnTypes);
    const std::map<int, int> ExpectedArgumentCounts = {{0, 47}, {1, 140}, {2, 151}, {3, 57}, {4, 16},
                                                       {5, 12}, {6, 1},   {7, 5},   {8, 1}};
    EXPECT_EQ(ArgumentCounts, ExpectedArgumentCounts);
}

TEST(KelCatalogue, ArgumentTypesAndTheRowsThatStandOut)
{
    const std::vector<KelCatalogueRow> Rows = AllRows();
    const std::set<int> UsedArgumentTypes = {STRING, INT, FLOAT, CHARACTER, POINT, QUATERNION};
    std::set<std::string> Variable;
    std::set<std::string> WithUntypedPosition;
    for (const KelCatalogueRow& Row : Rows)
    {
        const int iNamed = NamedArguments(Row);
        for (int i = 0; i < iNamed; ++i)
            EXPECT_TRUE(UsedArgumentTypes.count(Row.m_Arguments[i].m_iType)) << Row.m_pName << " position " << i;
        if (Row.m_bVariableNumberOfArguments)
            Variable.insert(Row.m_pName);
        // A declared count may exceed the named positions by exactly one. D_MusicPlayOverlayIndex
        // declares 4 arguments and names 3, so 3 + 1 = 4 passes and the row is collected.
        if (iNamed != Row.m_iNumberOfArguments)
        {
            EXPECT_EQ(iNamed + 1, Row.m_iNumberOfArguments) << Row.m_pName;
            WithUntypedPosition.insert(Row.m_pName);
        }
    }
    EXPECT_EQ(Variable, (std::set<std::string>{"RunScriptEx", "RunScript", "SendEventEx", "RunGameScriptEx"}));
    EXPECT_EQ(WithUntypedPosition, (std::set<std::string>{"D_AnimatedUVResetTime", "D_SetDebugLightBrightness",
                                                           "D_MusicPlayOverlayIndex"}));
    for (const char* pName : {"RunScriptEx", "RunScript", "SendEventEx", "RunGameScriptEx"})
        EXPECT_EQ(FindRow(Rows, pName)->m_iNumberOfArguments, 1) << pName;

    // Parameter names stand as they are, blanks and repeats included.
    EXPECT_STREQ(FindRow(Rows, "AddCharacter")->m_Arguments[0].m_pName, "AI Name");
    EXPECT_STREQ(FindRow(Rows, "FireWeaponAtCharacter")->m_Arguments[6].m_pName, "Time to fire for or Rounds fired");
    EXPECT_STREQ(FindRow(Rows, "D_AnimatedTextureSettings")->m_Arguments[0].m_pName, "Dob name");
    // Both parameters carry the same name, so a parameter is identified by its position and not by
    // its name.
    for (const char* pName : {"PointAtCharacter", "GetDistanceFromCharacterToCharacter"})
    {
        const KelCatalogueRow* pRow = FindRow(Rows, pName);
        EXPECT_STREQ(pRow->m_Arguments[0].m_pName, "Character");
        EXPECT_STREQ(pRow->m_Arguments[1].m_pName, "Character");
    }
    const KelCatalogueRow* pGetArg = FindRow(Rows, "GetArg");
    EXPECT_EQ(pGetArg->m_iReturnType, VOID);
    EXPECT_EQ(pGetArg->m_iNumberOfArguments, 0);
}

TEST(KelCatalogue, EveryFunctionAndParameterIsDocumented)
{
    for (const KelCatalogueRow& Row : AllRows())
    {
        // ASSERT leaves the test at once, which keeps strlen and strstr below from reading a null
        // description.
        ASSERT_NE(Row.m_pDescription, nullptr) << Row.m_pName;
        EXPECT_GT(std::strlen(Row.m_pDescription), 10u) << Row.m_pName;
        EXPECT_EQ(std::strstr(Row.m_pDescription, "TODO"), nullptr) << Row.m_pName;
        // The return value description may be null, so it is tested before strcmp. Rows with this
        // exact text are still declared INT, not VOID.
        if (Row.m_pReturnValueDescription && std::strcmp(Row.m_pReturnValueDescription, "No return value") == 0)
        {
            EXPECT_EQ(Row.m_iReturnType, INT) << Row.m_pName;
        }
        for (int i = 0; i < NamedArguments(Row); ++i)
        {
            ASSERT_NE(Row.m_Arguments[i].m_pDescription, nullptr) << Row.m_pName << " position " << i;
            EXPECT_GT(std::strlen(Row.m_Arguments[i].m_pDescription), 3u) << Row.m_pName << " position " << i;
        }
    }
}

// Positions in the symbol table after the fill are the numbers byte code
// calls the functions by.
TEST(KelCatalogue, FillPutsTheRowsAtTheirPositions)
{
    KelSymbolTable Table;
    KelFunctionFiller Filler(Table);
    // The count leaves out "Me" and "Player", which the fill puts behind the functions at 430 and
    // 431.
    ASSERT_EQ(Filler.FillSymbolTable(), 430);
    Table.AssignIndices();
    struct Position
    {
        int m_iIndex;
        const char* m_pName;
        int m_iIdentifier;
    };
    // Positions follow the order of the rows, not the identifiers: AI rows take 0 to 131, so the
    // first driver row stands at 132. D_DeleteAllGlobals and D_GetInventoryItem have neighbouring
    // identifiers, 305 and 306, but stand at 140 and 429.
    const Position Expected[] = {
        {0, "Wait", 1},           {9, "RunScriptEx", 7},          {131, "ChooseDeathAnimation", 132},
        {132, "D_Print", 134},    {140, "D_DeleteAllGlobals", 305}, {429, "D_GetInventoryItem", 306},
    };
    for (const Position& Row : Expected)
    {
        const KelSymbol* pSymbol = Table.Find(Row.m_pName);
        ASSERT_NE(pSymbol, nullptr) << Row.m_pName;
        EXPECT_EQ(pSymbol->GetIndex(), Row.m_iIndex) << Row.m_pName;
        EXPECT_EQ(pSymbol->GetFunctionInfo()->GetFunctionIdentifier(), Row.m_iIdentifier) << Row.m_pName;
    }
    EXPECT_EQ(Table.Find("Me")->GetIndex(), 430);
    EXPECT_EQ(Table.Find("Player")->GetIndex(), 431);
}
}
