// The catalogue as constant data: the same symbols as the filler enters, the
// table that begins with it compile after compile, the keys of the name
// index made at build time and at run time, and the literals whose names are
// made only when asked for.

#include "kelcataloguesymbols.h"
#include "keldatasegment.h"
#include "kelfunctionfiller.h"
#include "kelnamekey.h"
#include "kelprogram.h"
#include "kelscriptcompiler.h"
#include "kelsymboltable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{
// One line per symbol from pFirst on: everything a compile reads of it.
std::vector<std::string> Describe(const KelSymbol* pFirst)
{
    std::vector<std::string> Lines;
    for (const KelSymbol* pSymbol = pFirst; pSymbol; pSymbol = pSymbol->GetNext())
    {
        std::string sLine = std::string(pSymbol->GetName()) + "/" + std::to_string(pSymbol->GetNameLength()) +
                            " kind " + std::to_string(pSymbol->GetType()) + " value " +
                            std::to_string(pSymbol->GetValue()) + " line " + std::to_string(pSymbol->GetLineNumber()) +
                            " text " + (pSymbol->GetText() ? pSymbol->GetText() : "-") + " number " +
                            std::to_string(pSymbol->GetIndex());
        if (const KelFunctionInfo* pInfo = pSymbol->GetFunctionInfo())
        {
            sLine += " id " + std::to_string(pInfo->GetFunctionIdentifier()) + " returns " +
                     std::to_string(pInfo->GetReturnType()) + (pInfo->HasVariableNumberOfArguments() ? " any" : "") +
                     " (";
            for (int i = 0; i < pInfo->GetNumberOfArguments(); ++i)
                sLine.append(i ? " " : "").append(std::to_string(pInfo->GetArgumentType(i)));
            sLine += ")";
        }
        Lines.push_back(sLine);
    }
    return Lines;
}

class KelCatalogueSymbolsTest : public testing::Test
{
protected:
    KelSymbolTable m_Table;
};

TEST_F(KelCatalogueSymbolsTest, SameSymbolsAsTheFill)
{
    KelFunctionFiller Filler(m_Table);
    ASSERT_EQ(Filler.FillSymbolTable(), KelCatalogueSymbols::GetNumberOfFunctions());
    const std::vector<std::string> Filled = Describe(m_Table.GetFirst());
    m_Table.Clear();

    EXPECT_EQ(KelCatalogueSymbols::GetNumberOfFunctions(), 430);
    EXPECT_EQ(KelCatalogueSymbols::GetCount(), 432);
    const std::vector<std::string> Constant = Describe(KelCatalogueSymbols::GetFirst());
    EXPECT_EQ(Constant, Filled);
    ASSERT_EQ(Constant.size(), 432u);
    EXPECT_EQ(Constant[0], "Wait/4 kind 2 value 0 line 0 text - number 0 id 1 returns 3 (4)");
    EXPECT_EQ(Constant[431], "Player/6 kind 11 value 0 line 0 text - number 431");
    EXPECT_STREQ(KelCatalogueSymbols::GetLast()->GetName(), "Player");
}

TEST_F(KelCatalogueSymbolsTest, ATableBeginsWithItCompileAfterCompile)
{
    m_Table.BeginWithCatalogue();
    EXPECT_TRUE(m_Table.BeginsWithCatalogue());
    EXPECT_EQ(m_Table.GetCount(), 432);
    EXPECT_EQ(m_Table.GetFirst(), KelCatalogueSymbols::GetFirst());
    // Every name of the catalogue finds its own symbol.
    for (const KelSymbol* pSymbol = m_Table.GetFirst(); pSymbol; pSymbol = m_Table.GetNext(pSymbol))
        EXPECT_EQ(m_Table.Find(pSymbol->GetName()), pSymbol) << pSymbol->GetName();
    EXPECT_EQ(m_Table.Find("wait"), nullptr);
    EXPECT_EQ(m_Table.Find("D_Prin"), nullptr);

    // The script's names come after "Player"; a catalogue name is taken.
    const uint64_t uiGeneration = m_Table.GetGeneration();
    KelSymbol* pX = m_Table.DeclareNewIdentifier(SYMBOL_INT_VARIABLE, "x");
    ASSERT_NE(pX, nullptr);
    EXPECT_EQ(pX->GetIndex(), 432);
    EXPECT_EQ(m_Table.GetNext(KelCatalogueSymbols::GetLast()), pX);
    // The catalogue itself is shared and stays as it was.
    EXPECT_EQ(KelCatalogueSymbols::GetLast()->GetNext(), nullptr);
    EXPECT_EQ(m_Table.DeclareNewIdentifier(SYMBOL_INT_VARIABLE, "D_Print"), nullptr);
    EXPECT_EQ(m_Table.DeclareNewIdentifier(SYMBOL_INT_VARIABLE, "Me"), nullptr);
    m_Table.AddLiteral(SYMBOL_INT_CONSTANT, 1, 5u, nullptr, 2);
    EXPECT_EQ(m_Table.GetCount(), 434);

    // The next compile begins the same way, with nothing of the last.
    m_Table.BeginWithCatalogue();
    EXPECT_EQ(m_Table.GetGeneration(), uiGeneration);
    EXPECT_EQ(m_Table.GetCount(), 432);
    EXPECT_EQ(m_Table.GetLast(), KelCatalogueSymbols::GetLast());
    EXPECT_EQ(m_Table.GetLast()->GetNext(), nullptr);
    EXPECT_EQ(m_Table.Find("x"), nullptr);
    ASSERT_NE(m_Table.DeclareNewIdentifier(SYMBOL_FLOAT_VARIABLE, "x"), nullptr);
    EXPECT_EQ(m_Table.Find("x")->GetType(), SYMBOL_FLOAT_VARIABLE);

    // Keeping fewer than the catalogue drops the names past the cut; the
    // catalogue is whole again for the next table that begins with it.
    m_Table.KeepFirst(132);
    EXPECT_FALSE(m_Table.BeginsWithCatalogue());
    EXPECT_EQ(m_Table.GetCount(), 132);
    EXPECT_STREQ(m_Table.GetLast()->GetName(), "ChooseDeathAnimation");
    EXPECT_EQ(m_Table.Find("D_Print"), nullptr);
    EXPECT_NE(m_Table.Find("Wait"), nullptr);
    ASSERT_NE(m_Table.DeclareNewIdentifier(SYMBOL_INT_VARIABLE, "D_Print"), nullptr);
    EXPECT_EQ(m_Table.Find("D_Print")->GetIndex(), 132);
    m_Table.BeginWithCatalogue();
    EXPECT_TRUE(m_Table.BeginsWithCatalogue());
    EXPECT_EQ(Describe(m_Table.GetFirst()).size(), 432u);
    EXPECT_EQ(m_Table.Find("D_Print")->GetType(), SYMBOL_FUNCTION);
    m_Table.AssignIndices();
    EXPECT_EQ(m_Table.Find("Player")->GetIndex(), 431);
}

// The perfect hash finds every name of the catalogue in one slot, and a name
// that is not the catalogue's in none: names one byte shorter or longer, with
// one byte changed (at the start, in the eight bytes of the key, past them),
// and an upper-case or lower-case twin. A variant that happens to be another
// name of the catalogue ("Random" of "RandomInt") must find that one.
TEST(KelCataloguePerfectHash, FindsEachNameAndNoOther)
{
    std::vector<std::string> Names;
    for (const KelSymbol* pSymbol = KelCatalogueSymbols::GetFirst(); pSymbol; pSymbol = pSymbol->GetNext())
        Names.emplace_back(pSymbol->GetName());
    ASSERT_EQ(Names.size(), 432u);
    const auto Lookup = [](const std::string& sName) {
        // A copy of exactly the name's size: the address sanitizer catches a
        // read past its end.
        auto pCopy = std::make_unique<char[]>(sName.size());
        std::memcpy(pCopy.get(), sName.data(), sName.size());
        const std::string_view Name(pCopy.get(), sName.size());
        return KelCatalogueSymbols::Find(KelNameKey::Make(Name), Name);
    };
    const auto Expected = [&Names](const std::string& sName) -> const KelSymbol* {
        for (size_t i = 0; i < Names.size(); ++i)
            if (Names[i] == sName)
                return KelCatalogueSymbols::GetFirst() + i;
        return nullptr;
    };
    size_t uiVariants = 0;
    for (size_t i = 0; i < Names.size(); ++i)
    {
        const std::string& sName = Names[i];
        EXPECT_EQ(Lookup(sName), KelCatalogueSymbols::GetFirst() + i) << sName;
        std::vector<std::string> Variants = {sName.substr(0, sName.size() - 1), sName + "x", "x" + sName,
                                             sName.substr(1)};
        for (const size_t uiAt : {size_t{0}, size_t{3}, size_t{7}, size_t{8}, sName.size() - 1})
            if (uiAt < sName.size())
            {
                std::string sChanged = sName;
                sChanged[uiAt] = static_cast<char>(sChanged[uiAt] ^ 0x20); // the other case, or another sign
                Variants.push_back(sChanged);
                sChanged[uiAt] = static_cast<char>(sChanged[uiAt] ^ 0x21);
                Variants.push_back(sChanged);
            }
        for (const std::string& sVariant : Variants)
        {
            EXPECT_EQ(Lookup(sVariant), Expected(sVariant)) << sName << " -> " << sVariant;
            ++uiVariants;
        }
    }
    EXPECT_GT(uiVariants, 4000u);
    EXPECT_EQ(Lookup(""), nullptr);
    EXPECT_EQ(Lookup("D_Prin"), nullptr);
    EXPECT_EQ(Lookup("wait"), nullptr);
    EXPECT_EQ(Lookup("me"), nullptr);
    EXPECT_STREQ(Lookup("Me")->GetName(), "Me");
}

// The data segment of a table that begins with the catalogue takes the
// functions' atoms from constant data; they must be the atoms the symbols
// themselves give, as for a table the filler filled.
TEST_F(KelCatalogueSymbolsTest, DataSegmentSameAsFromTheFilledSymbols)
{
    const auto Atoms = [](const KelProgram& Program) {
        std::vector<std::string> Lines;
        const KelVMDataTable& Data = Program.m_DataTable;
        for (int32_t i = 0; i < Data.m_iDataSize; ++i)
            Lines.push_back(std::to_string(Data.GetAtomAt(i)->m_Type) + " " +
                            (KelVMAtom::IsPointerType(Data.GetAtomAt(i)->m_Type)
                                 ? std::string("block")
                                 : std::to_string(Data.GetAtomAt(i)->GetRawBits())));
        return Lines;
    };
    KelFunctionFiller Filler(m_Table);
    Filler.FillSymbolTable();
    ASSERT_FALSE(m_Table.BeginsWithCatalogue());
    KelProgram Filled;
    MakeDataSegment(Filled, m_Table);
    m_Table.Clear();
    m_Table.BeginWithCatalogue();
    m_Table.DeclareNewIdentifier(SYMBOL_INT_VARIABLE, "x");
    KelProgram Constant;
    MakeDataSegment(Constant, m_Table);

    const std::vector<std::string> FilledAtoms = Atoms(Filled), ConstantAtoms = Atoms(Constant);
    ASSERT_EQ(FilledAtoms.size(), 432u);
    ASSERT_EQ(ConstantAtoms.size(), 433u);
    EXPECT_EQ(std::vector<std::string>(ConstantAtoms.begin(), ConstantAtoms.begin() + 432), FilledAtoms);
    // Wait is function 1 (kind 6), the last function has its row's
    // identifier; Me and Player are characters (kind 5), x an int (kind 2).
    EXPECT_EQ(ConstantAtoms[0], "6 1");
    EXPECT_EQ(ConstantAtoms[429], "6 " + std::to_string(KelCatalogueSymbols::GetFunctionIdentifiers()[429]));
    EXPECT_EQ(ConstantAtoms[430], "5 block");
    EXPECT_EQ(ConstantAtoms[431], "5 block");
    EXPECT_EQ(ConstantAtoms[432], "2 0");
    EXPECT_STREQ(KelCatalogueSymbols::GetFirstAfterFunctions()->GetName(), "Me");
    for (int i = 0; i < KelCatalogueSymbols::GetNumberOfFunctions(); ++i)
        EXPECT_EQ(KelCatalogueSymbols::GetFunctionIdentifiers()[i],
                  (KelCatalogueSymbols::GetFirst() + i)->GetFunctionInfo()->GetFunctionIdentifier());
}

// A compile after a test filled the table itself, and a compile after a
// compile, find the same names.
TEST_F(KelCatalogueSymbolsTest, CompilesAfterAFillAndAfterEachOther)
{
    KelFunctionFiller Filler(m_Table);
    Filler.FillSymbolTable();
    KelCompileInput Input;
    Input.m_sSourceName = "t.kel";
    Input.m_Source = "int x;\nx = 1;\n";
    EXPECT_TRUE(KelScriptCompiler::Compile(Input).Succeeded());
    Input.m_Source = "x = 2;\n"; // the last compile's x is gone
    const KelCompileOutput Output = KelScriptCompiler::Compile(Input);
    EXPECT_FALSE(Output.Succeeded());
    ASSERT_EQ(Output.m_Diagnostics.size(), 1u);
    EXPECT_EQ(Output.m_Diagnostics[0].m_sMessage, "'x' : undeclared identifier");
}

// A name copied into a block of exactly its size: a read past the end is
// caught by the address sanitizer.
KelNameKey RunTimeKey(const std::string& sName)
{
    auto pCopy = std::make_unique<char[]>(sName.size());
    std::memcpy(pCopy.get(), sName.data(), sName.size());
    return KelNameKey::Make(std::string_view(pCopy.get(), sName.size()));
}

TEST(KelNameKey, SameAtBuildTimeAndAtRunTime)
{
    // The names at the edges of the ways a key is made: empty, one to three
    // bytes, four to seven, eight, past eight, two words and one more byte.
    static constexpr KelNameKey s_aBuilt[] = {
        KelNameKey::Make(""),
        KelNameKey::Make("a"),
        KelNameKey::Make("ab"),
        KelNameKey::Make("abc"),
        KelNameKey::Make("abcd"),
        KelNameKey::Make("abcde"),
        KelNameKey::Make("abcdefg"),
        KelNameKey::Make("abcdefgh"),
        KelNameKey::Make("abcdefghi"),
        KelNameKey::Make("D_SetGlobalFloatArrayEntry"),
        KelNameKey::Make("abcdefghijklmnop"),
        KelNameKey::Make("abcdefghijklmnopq"),
    };
    const char* const apNames[] = {"",         "a",        "ab",
                                   "abc",      "abcd",     "abcde",
                                   "abcdefg",  "abcdefgh", "abcdefghi",
                                   "D_SetGlobalFloatArrayEntry", "abcdefghijklmnop", "abcdefghijklmnopq"};
    static_assert(std::size(s_aBuilt) == std::size(apNames));
    for (size_t i = 0; i < std::size(apNames); ++i)
        EXPECT_EQ(RunTimeKey(apNames[i]), s_aBuilt[i]) << apNames[i];

    // The prefix holds the first bytes, the first one lowest.
    EXPECT_EQ(s_aBuilt[3].m_uiPrefix, 0x636261u);
    EXPECT_EQ(s_aBuilt[6].m_uiPrefix, 0x67666564636261u);
    EXPECT_EQ(s_aBuilt[8].m_uiPrefix, 0x6867666564636261u);
    EXPECT_EQ(s_aBuilt[9].GetLength(), 26u);
}

TEST(KelNameKey, InATextSameAsAlone)
{
    // Names of none to ten bytes after none to nine others, in a block of
    // exactly the text's size: the bytes before a name do not reach its key,
    // and none outside the block is read.
    const std::string sLetters = "abcdefghij";
    for (size_t uiLength = 0; uiLength <= sLetters.size(); ++uiLength)
        for (size_t uiBefore = 0; uiBefore <= 9; ++uiBefore)
        {
            const std::string sName = sLetters.substr(0, uiLength);
            const std::string sText = std::string(uiBefore, 'z') + sName;
            auto pText = std::make_unique<char[]>(sText.size());
            std::memcpy(pText.get(), sText.data(), sText.size());
            EXPECT_EQ(KelNameKey::MakeInText(std::string_view(pText.get() + uiBefore, uiLength), uiBefore),
                      RunTimeKey(sName))
                << sText;
        }
}

TEST(KelNameKey, NamesThatDifferAnywhereDiffer)
{
    // Pairs that share a length and differ in one byte: first, middle, last
    // of short and long names.
    const char* const apPairs[][2] = {
        {"a", "b"},           {"ab", "ac"},           {"abcde", "abXde"},       {"abcdefgh", "abcdefgX"},
        {"abcdefghi", "abcdefghX"}, {"abcdefghijklmnopqr", "abcdefghiXklmnopqr"},
        {"abcdefghijklmnopqr", "abcdefghijklmnopqX"},
    };
    for (const auto& Pair : apPairs)
    {
        const size_t uiLength = std::strlen(Pair[0]);
        const KelNameKey A = RunTimeKey(Pair[0]);
        const KelNameKey B = RunTimeKey(Pair[1]);
        EXPECT_FALSE(A == B && KelNameKey::HaveEqualTails(Pair[0], Pair[1], uiLength)) << Pair[0] << " " << Pair[1];
    }
    EXPECT_TRUE(KelNameKey::HaveEqualTails("abcdefghijklmnopqr", "abcdefghijklmnopqr", 18));
    // A name and the same bytes one longer.
    EXPECT_NE(RunTimeKey(std::string("ab", 2)), RunTimeKey(std::string("ab\0", 3)));
}

TEST(KelSymbolTable, ManyNamesAndLiteralsInItsOwnStorage)
{
    KelSymbolTable Table;
    std::vector<std::string> Names;
    for (int i = 0; i < 20000; ++i)
        Names.push_back((i % 3 == 0 ? "long_variable_name_" : "v") + std::to_string(i));
    for (const std::string& sName : Names)
        ASSERT_NE(Table.DeclareNewIdentifier(SYMBOL_INT_VARIABLE, sName.c_str()), nullptr);
    KelSymbol* pText = Table.AddLiteral(SYMBOL_STRING_CONSTANT, 7, 0u, "some text", 3);
    KelSymbol* pFloat = Table.AddLiteral(SYMBOL_FLOAT_CONSTANT, 12, 0x3FC00000u, nullptr, 4);
    KelSymbol* pInt = Table.AddLiteral(SYMBOL_INT_CONSTANT, 123456789, 5u, nullptr, 5);
    EXPECT_EQ(Table.GetCount(), 20003);
    for (size_t i = 0; i < Names.size(); ++i)
    {
        const KelSymbol* pFound = Table.Find(Names[i]);
        ASSERT_NE(pFound, nullptr) << Names[i];
        EXPECT_EQ(pFound->GetIndex(), static_cast<int>(i));
        EXPECT_EQ(Table.Find(Names[i] + "x"), nullptr);
    }
    EXPECT_EQ(Table.Find("v1x"), nullptr);
    EXPECT_EQ(Table.Find("long_variable_name_1"), nullptr); // 1 is a short one

    // Literals: a copy of the text, the generated name of kind and number,
    // never found by it.
    EXPECT_STREQ(pText->GetText(), "some text");
    EXPECT_EQ(pText->GetNameText(), "strconst7");
    EXPECT_EQ(pText->GetName(), nullptr); // spelt, not stored
    EXPECT_EQ(pFloat->GetNameText(), "fltconst12");
    EXPECT_EQ(pFloat->GetValue(), 0x3FC00000u);
    EXPECT_EQ(pFloat->GetText(), nullptr);
    EXPECT_EQ(pInt->GetNameText(), "intconst123456789");
    EXPECT_EQ(pInt->GetLineNumber(), 5);
    EXPECT_EQ(Table.Find("intconst123456789"), nullptr);
    EXPECT_EQ(pInt->GetIndex(), 20002);

    // Kept down to a few: the rest are gone, those kept still found.
    Table.KeepFirst(3);
    EXPECT_EQ(Table.GetCount(), 3);
    EXPECT_NE(Table.Find("long_variable_name_0"), nullptr);
    EXPECT_NE(Table.Find("v2"), nullptr);
    EXPECT_EQ(Table.Find("long_variable_name_3"), nullptr);
    EXPECT_EQ(Table.GetLast()->GetNext(), nullptr);
}
}
