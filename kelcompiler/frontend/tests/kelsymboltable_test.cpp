// The symbol table: order of entry and numbering, exact lookup, refused
// names, and the literal constants that are numbered like every symbol but
// never found by name. The last tests read the table the parser leaves
// behind for a small script.

#include "kelsymboltable.h"

#include "keltestcontext.h"
#include "keldiagnostics.h"
#include "kelflextobisonpasserstack.h"
#include "kelfrontend.h"
#include "kelscannedsource.h"
#include "kelfunctionfiller.h"
#include "keltreenode.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::unique_ptr<KelSymbol> Variable(const char* pName, int iKind = SYMBOL_INT_VARIABLE)
{
    return std::make_unique<KelSymbol>(pName, iKind, 0u, 0);
}

std::vector<std::string> NamesInOrder(const KelSymbolTable& Table)
{
    std::vector<std::string> Names;
    for (const KelSymbol* pSymbol = Table.GetFirst(); pSymbol; pSymbol = pSymbol->GetNext())
        Names.push_back(pSymbol->GetName());
    return Names;
}

TEST(KelSymbolTable, OrderOfEntryIsTheNumbering)
{
    KelSymbolTable Table;
    EXPECT_EQ(Table.GetFirst(), nullptr);
    EXPECT_EQ(Table.GetLast(), nullptr);
    EXPECT_EQ(Table.GetCount(), 0);

    // Variables, constants and declarations interleaved keep their order.
    auto pA = Variable("a");
    ASSERT_TRUE(Table.Add(pA));
    EXPECT_EQ(pA, nullptr); // taken over
    Table.AddConstant(std::make_unique<KelSymbol>("intconst1", SYMBOL_INT_CONSTANT, 5u, 3));
    Table.DeclareNewIdentifier(SYMBOL_STRING_VARIABLE, "b");
    Table.AddConstant(std::make_unique<KelSymbol>("strconst2", SYMBOL_STRING_CONSTANT, "text", 4));
    auto pC = Variable("c", SYMBOL_POINT_VARIABLE);
    ASSERT_TRUE(Table.Add(pC));

    EXPECT_EQ(NamesInOrder(Table), (std::vector<std::string>{"a", "intconst1", "b", "strconst2", "c"}));
    EXPECT_EQ(Table.GetCount(), 5);
    EXPECT_STREQ(Table.GetLast()->GetName(), "c");
    EXPECT_EQ(Table.GetLast()->GetNext(), nullptr);
    Table.AssignIndices();
    int iExpected = 0;
    for (const KelSymbol* pSymbol = Table.GetFirst(); pSymbol; pSymbol = pSymbol->GetNext())
        EXPECT_EQ(pSymbol->GetIndex(), iExpected++) << pSymbol->GetName();

    // After Clear the next symbol is the first again and numbering restarts.
    Table.Clear();
    EXPECT_EQ(Table.GetCount(), 0);
    EXPECT_EQ(Table.GetFirst(), nullptr);
    EXPECT_EQ(Table.GetLast(), nullptr);
    EXPECT_EQ(Table.Find("a"), nullptr);
    auto pD = Variable("d");
    ASSERT_TRUE(Table.Add(pD));
    Table.AssignIndices();
    EXPECT_EQ(Table.GetFirst(), Table.GetLast());
    EXPECT_EQ(Table.Find("d")->GetIndex(), 0);
}

TEST(KelSymbolTable, FindMatchesExactNamesOnly)
{
    KelSymbolTable Table;
    for (const char* pName : {"Me", "Random", "RandomInt", ""})
    {
        auto pSymbol = Variable(pName);
        ASSERT_TRUE(Table.Add(pSymbol)) << pName;
    }
    struct KelLookup
    {
        const char* m_pName;
        bool m_bFound;
    };
    const KelLookup Lookups[] = {
        {"Me", true},      {"me", false},     {"ME", false},        {"Random", true},
        {"RandomInt", true}, {"Rand", false}, {"RandomIn", false},  {"Random ", false},
        {"", true},        {"Player", false},
    };
    for (const KelLookup& Lookup : Lookups)
    {
        const KelSymbol* pFound = Table.Find(Lookup.m_pName);
        EXPECT_EQ(pFound != nullptr, Lookup.m_bFound) << "'" << Lookup.m_pName << "'";
        if (pFound)
        {
            EXPECT_STREQ(pFound->GetName(), Lookup.m_pName);
        }
    }
    EXPECT_EQ(Table.Find(static_cast<const char*>(nullptr)), nullptr);
}

TEST(KelSymbolTable, ATakenNameIsRefusedAndTheFirstSymbolStays)
{
    KelSymbolTable Table;
    auto pFirst = Variable("x", SYMBOL_FLOAT_VARIABLE);
    KelSymbol* pKept = pFirst.get();
    ASSERT_TRUE(Table.Add(pFirst));

    // Add: false, nothing changes, the caller still owns its symbol.
    auto pSecond = Variable("x", SYMBOL_STRING_VARIABLE);
    EXPECT_FALSE(Table.Add(pSecond));
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(Table.GetCount(), 1);
    EXPECT_EQ(Table.GetLast(), pKept);

    // DeclareNewIdentifier: silently nothing; the first kind stays.
    Table.DeclareNewIdentifier(SYMBOL_CHARACTER, "x");
    EXPECT_EQ(Table.GetCount(), 1);
    EXPECT_EQ(Table.Find("x"), pKept);
    EXPECT_EQ(pKept->GetType(), SYMBOL_FLOAT_VARIABLE);

    // No name: nothing declared.
    Table.DeclareNewIdentifier(SYMBOL_INT_VARIABLE, nullptr);
    EXPECT_EQ(Table.GetCount(), 1);

    // A new name is declared with value 0, line 0 and no signature, from a
    // copy of the text it was given.
    char szName[] = "y";
    Table.DeclareNewIdentifier(SYMBOL_QUATERNION_VARIABLE, szName);
    szName[0] = 'z';
    const KelSymbol* pY = Table.Find("y");
    ASSERT_NE(pY, nullptr);
    EXPECT_EQ(pY->GetType(), SYMBOL_QUATERNION_VARIABLE);
    EXPECT_EQ(pY->GetValue(), 0u);
    EXPECT_EQ(pY->GetLineNumber(), 0);
    EXPECT_EQ(pY->GetFunctionInfo(), nullptr);
    EXPECT_EQ(Table.Find("z"), nullptr);
}

// Literal constants are numbered with the rest but a name never finds them:
// a script may declare a variable called like one, before or after it.
TEST(KelSymbolTable, ConstantsAreNeverFoundByName)
{
    KelSymbolTable Table;
    KelSymbol* pConstant = Table.AddConstant(std::make_unique<KelSymbol>("intconst1", SYMBOL_INT_CONSTANT, 7u, 2));
    EXPECT_EQ(Table.Find("intconst1"), nullptr);
    Table.DeclareNewIdentifier(SYMBOL_INT_VARIABLE, "intconst1");
    KelSymbol* pVariable = Table.Find("intconst1");
    ASSERT_NE(pVariable, nullptr);
    EXPECT_EQ(pVariable->GetType(), SYMBOL_INT_VARIABLE);
    // A constant named like the variable still enters the table.
    KelSymbol* pLater = Table.AddConstant(std::make_unique<KelSymbol>("intconst1", SYMBOL_INT_CONSTANT, 8u, 3));
    EXPECT_EQ(Table.Find("intconst1"), pVariable);
    EXPECT_EQ(Table.GetCount(), 3);
    Table.AssignIndices();
    EXPECT_EQ(pConstant->GetIndex(), 0);
    EXPECT_EQ(pVariable->GetIndex(), 1);
    EXPECT_EQ(pLater->GetIndex(), 2);
}

TEST(KelSymbol, KeepsCopiesAndValuesByKind)
{
    char szName[] = "name";
    char szText[] = "text";
    KelSymbol StringConstant(szName, SYMBOL_STRING_CONSTANT, szText, 9);
    szName[0] = 'X';
    szText[0] = 'X';
    EXPECT_STREQ(StringConstant.GetName(), "name");
    EXPECT_STREQ(StringConstant.GetText(), "text");
    EXPECT_EQ(StringConstant.GetLineNumber(), 9);
    EXPECT_EQ(StringConstant.GetFunctionInfo(), nullptr);
    EXPECT_EQ(StringConstant.GetNext(), nullptr);

    KelSymbol NoText("s", SYMBOL_STRING_CONSTANT, static_cast<const char*>(nullptr), 1);
    EXPECT_EQ(NoText.GetText(), nullptr);
    KelSymbol NoName(nullptr, SYMBOL_INT_VARIABLE, 0u, 0);
    EXPECT_EQ(NoName.GetName(), nullptr);

    // Numbers are values, never texts.
    KelSymbol IntConstant("i", SYMBOL_INT_CONSTANT, static_cast<uint32_t>(-12), 1);
    EXPECT_EQ(IntConstant.GetIntValue(), -12);
    EXPECT_EQ(IntConstant.GetText(), nullptr);
    KelSymbol FloatConstant("f", SYMBOL_FLOAT_CONSTANT, std::bit_cast<uint32_t>(1.5f), 1);
    EXPECT_EQ(FloatConstant.GetValue(), 0x3FC00000u);

    // A symbol without a name is refused by the table.
    KelSymbolTable Table;
    auto pNameless = std::make_unique<KelSymbol>(nullptr, SYMBOL_INT_VARIABLE, 0u, 0);
    EXPECT_FALSE(Table.Add(pNameless));
    EXPECT_EQ(Table.GetCount(), 0);
}

// The table the parser leaves for a script: the catalogue, "Me", "Player",
// then variables and literals in source order.
class KelParsedTableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        KelFunctionFiller Filler(m_Context->m_SymbolTable);
        ASSERT_EQ(Filler.FillSymbolTable(), 430);
    }

    void Parse(const std::string& sSource)
    {
        {
            KelScannedSource Source(*m_Context, sSource);
            EXPECT_EQ(ParseScript(*m_Context), 0);
        }
        m_sOutput += m_Context.TakePrinted();
    }

    // The symbols after "Player": name, kind, line.
    std::vector<std::string> ScriptSymbols()
    {
        std::vector<std::string> Symbols;
        const KelSymbol* pSymbol = m_Context->m_SymbolTable.Find("Player");
        EXPECT_NE(pSymbol, nullptr);
        for (pSymbol = pSymbol ? pSymbol->GetNext() : nullptr; pSymbol; pSymbol = pSymbol->GetNext())
            Symbols.push_back(pSymbol->GetNameText() + " " + std::to_string(pSymbol->GetType()) + " " +
                              std::to_string(pSymbol->GetLineNumber()));
        return Symbols;
    }

    KelTestContext m_Context{"script.kel"};
    std::string m_sOutput;
};

TEST_F(KelParsedTableTest, VariablesAndLiteralsFollowPlayerInSourceOrder)
{
    // One counter numbers the three kinds of literal; equal literals are two
    // symbols; declared variables have line 0, literals their line.
    Parse("int n;\n"
          "n = 5 + 5;\n"
          "string s;\n"
          "s = \"a\";\n"
          "float f;\n"
          "f = 1.5;\n");
    EXPECT_EQ(m_sOutput, "");
    EXPECT_EQ(ScriptSymbols(), (std::vector<std::string>{"n 4 0", "intconst1 3 2", "intconst2 3 2", "s 0 0",
                                                         "strconst3 1 4", "f 8 0", "fltconst4 7 6"}));
    m_Context->m_SymbolTable.AssignIndices();
    EXPECT_EQ(m_Context->m_SymbolTable.Find("Player")->GetIndex(), 431);
    EXPECT_EQ(m_Context->m_SymbolTable.Find("n")->GetIndex(), 432);
    EXPECT_EQ(m_Context->m_SymbolTable.Find("f")->GetIndex(), 437);
    EXPECT_EQ(m_Context->m_SymbolTable.GetLast()->GetIndex(), 438);
    EXPECT_EQ(m_Context->m_SymbolTable.GetCount(), 439);
}

TEST_F(KelParsedTableTest, AVariableMayBeNamedLikeALiteral)
{
    // 7 becomes intconst1; the variable intconst1 is declared beside it, and
    // the next literal, named intconst2, beside the variable intconst2.
    Parse("int a;\n"
          "a = 7;\n"
          "int intconst1;\n"
          "int intconst2;\n"
          "intconst1 = 8;\n");
    EXPECT_EQ(m_sOutput, "");
    EXPECT_EQ(ScriptSymbols(), (std::vector<std::string>{"a 4 0", "intconst1 3 2", "intconst1 4 0", "intconst2 4 0",
                                                         "intconst2 3 5"}));
    EXPECT_EQ(m_Context->m_SymbolTable.Find("intconst1")->GetType(), SYMBOL_INT_VARIABLE);
    EXPECT_EQ(m_Context->m_SymbolTable.Find("intconst2")->GetType(), SYMBOL_INT_VARIABLE);
}
}
