#include "kelmanualcreator.h"

#include "keldatatype.h"
#include "keldiagnostics.h"
#include "kelprinttext.h"
#include "kelfunctionfiller.h"
#include "kelmanualentry.h"
#include "kelsymboltable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace
{
// The fixed pieces of both files, exactly as the manual's format states them.
const std::string s_sContentsHeader =
    "<!-- CONTENTS_HEADER --><HTML><BODY BGCOLOR=DDDDEE><A HREF=\"Information.htm\" TARGET=\"main\">Information</A>"
    "<BR><BR><!-- END OF CONTENTS_HEADER -->";
const std::string s_sContentsBlock1 = "<!-- CONTENTS_BLOCK --><A HREF=\"Manual.htm#";
const std::string s_sContentsBlock3 = "\" TARGET=\"main\"><FONT COLOR=000000 SIZE=1>";
const std::string s_sContentsBlock5 = "</FONT></A><BR><!-- END OF CONTENTS_BLOCK -->";
const std::string s_sContentsFooter = "<!-- CONTENTS_FOOTER --></BODY></HTML><!-- END OF CONTENTS_FOOTER -->";

const std::string s_sManualHeader = "<!-- HEADER --><HTML><BODY><TABLE BORDER=0 CELLPADDING=4><!-- END OF HEADER -->";
const std::string s_sManualFooter = "<!-- FOOTER --></TABLE></BODY></HTML><!-- END OF FOOTER -->";

const std::string s_sEntry1 =
    "<!-- BLOCK --><TR><TD BGCOLOR=000000 HEIGHT=5 COLSPAN=2></TD></TR><TR><TD BGCOLOR=DDDDEE HEIGHT=50 COLSPAN=2>"
    "<FONT SIZE=3><B><A ID=\"";
const std::string s_sEntry3 = "\">";
const std::string s_sEntry5 =
    "</A></B></FONT></TD></TR><TR><TD BGCOLOR=DDEEDD COLSPAN=2><FONT COLOR=000000 SIZE=2><B>Description:</B></FONT>"
    "</TD></TR><TR><TD BGCOLOR=F4F4F4 COLSPAN=2><FONT COLOR=000000 SIZE=2>";
const std::string s_sEntry7 =
    "</FONT></TD></TR><!--<TR><TD BGCOLOR=DDEEDD><FONT COLOR=000000 SIZE=2><B>Parameters:</B></FONT></TD></TR>-->"
    "\t<!-- PARAMETER_BLOCKS HERE -->\t<TR><TD BGCOLOR=DDEEDD><FONT SIZE=2><B>Parameter</B></FONT></TD>"
    "<TD BGCOLOR=DDEEDD><FONT SIZE=2><B>Description</B></FONT></TD></TR>";
const std::string s_sEntry9 =
    "<!-- END OF PARAMETER_BLOCKS --></FONT></P><TR><TD BGCOLOR=DDEEDD COLSPAN=2><FONT COLOR=000000 SIZE=2>"
    "<B>Return:</B></FONT></TD></TR><TR><TD BGCOLOR=F4F4F4 COLSPAN=2><FONT COLOR=000000 SIZE=2>";
const std::string s_sEntry11 = "</FONT></TD></TR><TR><TD COLSPAN=2><BR></TD></TR><!-- END OF BLOCK -->";
#if defined(_WIN32)
const std::string s_sLineEnd = "\r\n";
#else
const std::string s_sLineEnd = "\n";
#endif

const std::string s_sParameter1 = "\t<!-- PARAM_BLOCK -->\t<TR>\t<TD BGCOLOR=DDDDEE><FONT COLOR=000000 SIZE=2><B>";
const std::string s_sParameter3 = ":</B></FONT></TD>\t<TD BGCOLOR=EEEEEE><FONT COLOR=000000 SIZE=2>";
const std::string s_sParameter5 = "</FONT></TD>\t</TR>\t<!-- END OF PARAM_BLOCK -->";

const std::string s_sContentsFailure = "KelManualCreator::WriteOutManual : could not write Contents.htm\n";
const std::string s_sManualFailure = "KelManualCreator::WriteOutManual : could not write Manual.htm\n";

std::string ContentsBlock(int k, const std::string& sName)
{
    return s_sContentsBlock1 + std::to_string(k) + s_sContentsBlock3 + sName + s_sContentsBlock5;
}

std::string ParameterRow(const std::string& sName, const std::string& sDescription)
{
    return s_sParameter1 + sName + s_sParameter3 + sDescription + s_sParameter5;
}

std::string EntryBlock(int k, const std::string& sDefinition, const std::string& sDescription,
                       const std::string& sParameterRows, const std::string& sReturnValue)
{
    return s_sEntry1 + std::to_string(k) + s_sEntry3 + sDefinition + s_sEntry5 + sDescription + s_sEntry7 +
           sParameterRows + s_sEntry9 + sReturnValue + s_sEntry11 + s_sLineEnd;
}

std::optional<std::string> ReadFile(const fs::path& Path)
{
    std::ifstream Stream(Path, std::ios::binary);
    if (!Stream)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& Path, const std::string& sText)
{
    std::ofstream Stream(Path, std::ios::binary);
    Stream << sText;
}

// Three functions as the catalogue filler would enter them: one without
// parameters, one with a declared position that has no name, descriptions
// holding "%" signs, a tab, markup and printf conversions.
void FillSmallCatalogue(KelManualCreator& Creator)
{
    Creator.AddEntry("Wait", 1, INT);
    Creator.SetParameterType(0, FLOAT);
    Creator.SetDescriptions("Waits 100% of the time.\tThen it goes on.", "1 when done");
    Creator.SetParameterNameAndDescription(0, "Time", "Seconds, e.g. 1.5");

    Creator.AddEntry("GetArg", 0, VOID);
    Creator.SetDescriptions("<p>Gives the next argument.<br>", nullptr);

    Creator.AddEntry("D_AnimatedUVResetTime", 2, INT);
    Creator.SetParameterType(0, STRING);
    Creator.SetDescriptions("", "%s%n%d");
    Creator.SetParameterNameAndDescription(0, "Dob name", nullptr);
}

// Contents.htm of FillSmallCatalogue. Sorted by the first letters, 'D' (68) <
// 'G' (71) < 'W' (87): 0 D_AnimatedUVResetTime, 1 GetArg, 2 Wait. One line, no
// line break.
std::string SmallCatalogueContents()
{
    return s_sContentsHeader + ContentsBlock(0, "D_AnimatedUVResetTime") + ContentsBlock(1, "GetArg") +
           ContentsBlock(2, "Wait") + s_sContentsFooter;
}

// Manual.htm of FillSmallCatalogue, same numbering. D_AnimatedUVResetTime:
// position 0 is "{s} Dob name" with no description, position 1 was never set,
// so it is "{v} noname" and its name cell reads ":" only; the empty function
// description writes nothing. GetArg: no parameter rows at all, no return
// value text. Wait: "%" and the tab stand unchanged.
std::string SmallCatalogueManual()
{
    return s_sManualHeader +
           EntryBlock(0, "{i} D_AnimatedUVResetTime ({s} Dob name, {v} noname)", "",
                      ParameterRow("Dob name", "") + ParameterRow("", ""), "%s%n%d") +
           EntryBlock(1, "{v} GetArg ()", "<p>Gives the next argument.<br>", "", "") +
           EntryBlock(2, "{i} Wait ({f} Time)", "Waits 100% of the time.\tThen it goes on.",
                      ParameterRow("Time", "Seconds, e.g. 1.5"), "1 when done") +
           s_sManualFooter;
}

// Every test runs in a fresh folder of its own; the old working folder comes
// back afterwards.
class KelManualCreatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_OldFolder = fs::current_path();
#if defined(_WIN32)
        // Tests run in parallel processes: a name std::rand() gave would be
        // the same in each of them.
        std::random_device Random;
        m_Folder = fs::temp_directory_path() / ("kelmanual" + std::to_string(Random()) + std::to_string(Random()));
        ASSERT_TRUE(fs::create_directory(m_Folder));
#else
        std::string sTemplate = (fs::temp_directory_path() / "kelmanualXXXXXX").string();
        ASSERT_NE(mkdtemp(sTemplate.data()), nullptr);
        m_Folder = sTemplate;
#endif
        fs::current_path(m_Folder);
        SetPrintTextCapture(&m_sPrinted);
    }

    void TearDown() override
    {
        SetPrintTextCapture(nullptr);
        fs::current_path(m_OldFolder);
        std::error_code Error;
        fs::remove_all(m_Folder, Error);
    }

    // The names in the test's folder, sorted.
    std::vector<std::string> ListFolder() const
    {
        std::vector<std::string> Names;
        for (const fs::directory_entry& Entry : fs::directory_iterator(m_Folder))
            Names.push_back(Entry.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }

    fs::path m_OldFolder;
    fs::path m_Folder;
    std::string m_sPrinted;
};

TEST_F(KelManualCreatorTest, WritesBothFilesExactly)
{
    // An older manual is replaced whole.
    WriteFile("Contents.htm", "old contents, longer than nothing");
    WriteFile("Manual.htm", "old manual");

    auto pCreator = std::make_unique<KelManualCreator>();
    FillSmallCatalogue(*pCreator);
    pCreator->WriteOutManual();

    EXPECT_EQ(ReadFile("Contents.htm"), SmallCatalogueContents());
    EXPECT_EQ(ReadFile("Manual.htm"), SmallCatalogueManual());
    EXPECT_EQ(m_sPrinted, "");
    EXPECT_EQ(ListFolder(), (std::vector<std::string>{"Contents.htm", "Manual.htm"}));
}

TEST_F(KelManualCreatorTest, NoEntriesWritesNoFile)
{
    KelManualCreator Creator;
    Creator.WriteOutManual();
    EXPECT_TRUE(ListFolder().empty());

    WriteFile("Contents.htm", "old contents");
    WriteFile("Manual.htm", "old manual");
    Creator.WriteOutManual();
    EXPECT_EQ(ReadFile("Contents.htm"), "old contents");
    EXPECT_EQ(ReadFile("Manual.htm"), "old manual");
    EXPECT_EQ(m_sPrinted, "");
}

// Names entered in some order and the order the manual must list them in.
struct OrderCase
{
    const char* m_pLabel;
    std::vector<std::string> m_Entered;
    std::vector<std::string> m_Expected;
};

// ASCII: 'C' (67) < 'D' (68); in "D_..." against "De...", '_' (95) < 'e' (101);
// a name that begins with another comes after it ("FireWeapon" first); then
// "FireWeaponAt" + 'C' (67) < 'L' (76); "Random" before "RandomInt".
const std::vector<std::string> s_CatalogueNamesSorted = {
    "CreateCharacter", "D_AnimatedUVResetTime", "DeactivateCharacter", "FireWeapon",
    "FireWeaponAtCharacter", "FireWeaponAtLocation", "Random", "RandomInt"};

const OrderCase s_OrderCases[] = {
    {"Scrambled",
     {"RandomInt", "FireWeaponAtLocation", "Random", "DeactivateCharacter", "FireWeapon", "D_AnimatedUVResetTime",
      "CreateCharacter", "FireWeaponAtCharacter"},
     s_CatalogueNamesSorted},
    {"Reversed",
     {"RandomInt", "Random", "FireWeaponAtLocation", "FireWeaponAtCharacter", "FireWeapon", "DeactivateCharacter",
      "D_AnimatedUVResetTime", "CreateCharacter"},
     s_CatalogueNamesSorted},
    {"AlreadySorted", s_CatalogueNamesSorted, s_CatalogueNamesSorted},
    // Characters count as signed 8-bit values: 0xE9 is -23, below every ASCII
    // letter; 'Z' (90) < '_' (95) < 'a' (97).
    {"SignedCharacters", {"a", "_x", "Zeta", "\xE9tat"}, {"\xE9tat", "Zeta", "_x", "a"}},
};

// The (number, text) pairs between each occurrence of sBefore and the next
// sMiddle / sEnd: link number and name in Contents.htm, anchor number and
// definition line in Manual.htm.
std::vector<std::pair<std::string, std::string>> ExtractNumbered(const std::string& sText, const std::string& sBefore,
                                                                 const std::string& sMiddle,
                                                                 const std::string& sEnd)
{
    std::vector<std::pair<std::string, std::string>> Found;
    size_t uiAt = 0;
    while ((uiAt = sText.find(sBefore, uiAt)) != std::string::npos)
    {
        uiAt += sBefore.size();
        const size_t uiMiddle = sText.find(sMiddle, uiAt);
        const size_t uiEnd = sText.find(sEnd, uiMiddle);
        if (uiMiddle == std::string::npos || uiEnd == std::string::npos)
            break;
        Found.emplace_back(sText.substr(uiAt, uiMiddle - uiAt),
                           sText.substr(uiMiddle + sMiddle.size(), uiEnd - uiMiddle - sMiddle.size()));
        uiAt = uiEnd;
    }
    return Found;
}

TEST_F(KelManualCreatorTest, SortsByNameAndNumbersLinksAndBlocksAlike)
{
    for (const OrderCase& Case : s_OrderCases)
    {
        SCOPED_TRACE(Case.m_pLabel);
        auto pCreator = std::make_unique<KelManualCreator>();
        for (const std::string& sName : Case.m_Entered)
        {
            pCreator->AddEntry(sName.c_str(), 0, VOID);
            pCreator->SetDescriptions(nullptr, nullptr);
        }
        pCreator->WriteOutManual();

        const std::string sContents = ReadFile("Contents.htm").value_or("");
        const std::string sManual = ReadFile("Manual.htm").value_or("");
        const auto Links = ExtractNumbered(sContents, s_sContentsBlock1, s_sContentsBlock3, s_sContentsBlock5);
        const auto Anchors = ExtractNumbered(sManual, s_sEntry1, s_sEntry3, s_sEntry5);
        ASSERT_EQ(Links.size(), Case.m_Expected.size());
        ASSERT_EQ(Anchors.size(), Case.m_Expected.size());
        for (size_t k = 0; k < Case.m_Expected.size(); ++k)
        {
            // Link k and anchor k both carry k and name the k-th function.
            EXPECT_EQ(Links[k].first, std::to_string(k));
            EXPECT_EQ(Links[k].second, Case.m_Expected[k]);
            EXPECT_EQ(Anchors[k].first, std::to_string(k));
            EXPECT_EQ(Anchors[k].second, "{v} " + Case.m_Expected[k] + " ()");
        }
        // One line per function, the footer after the last line end.
        size_t uiLines = 0;
        for (size_t uiAt = 0; (uiAt = sManual.find(s_sLineEnd, uiAt)) != std::string::npos; uiAt += s_sLineEnd.size())
            ++uiLines;
        EXPECT_EQ(uiLines, Case.m_Expected.size());
        EXPECT_TRUE(sManual.ends_with(s_sLineEnd + s_sManualFooter));
    }
}

TEST_F(KelManualCreatorTest, WholeCatalogue)
{
    // The manual as a compile with the manual switch writes it.
    {
        KelManualCreator Creator;
        Creator.AddCatalogue();
        Creator.WriteOutManual();
    }

    const std::string sContents = ReadFile("Contents.htm").value_or("");
    const std::string sManual = ReadFile("Manual.htm").value_or("");
    const auto Links = ExtractNumbered(sContents, s_sContentsBlock1, s_sContentsBlock3, s_sContentsBlock5);
    const auto Anchors = ExtractNumbered(sManual, s_sEntry1, s_sEntry3, s_sEntry5);
    ASSERT_EQ(Links.size(), 430u);
    ASSERT_EQ(Anchors.size(), 430u);

    // Index on one line between header and footer; one line per function.
    EXPECT_TRUE(sContents.starts_with(s_sContentsHeader + s_sContentsBlock1 + "0" + s_sContentsBlock3));
    EXPECT_TRUE(sContents.ends_with(s_sContentsBlock5 + s_sContentsFooter));
    EXPECT_EQ(sContents.find('\n'), std::string::npos);
    EXPECT_EQ(std::count(sManual.begin(), sManual.end(), '\n'), 430);
    EXPECT_TRUE(sManual.starts_with(s_sManualHeader + s_sEntry1 + "0" + s_sEntry3));
    EXPECT_TRUE(sManual.ends_with(s_sLineEnd + s_sManualFooter));

    // ASCII order: "ActivateCharacter" ('c' 99) before "AddCharacter" ('d' 100);
    // "Wait" comes last, no name begins with a letter after 'W'.
    EXPECT_EQ(Links[0].second, "ActivateCharacter");
    EXPECT_EQ(Links[1].second, "AddCharacter");
    EXPECT_EQ(Links[429].second, "Wait");

    const std::pair<std::string, std::string> Definitions[] = {
        {"Wait", "{i} Wait ({f} Time)"},
        {"GetArg", "{v} GetArg ()"},
        {"D_AnimatedUVResetTime", "{i} D_AnimatedUVResetTime ({s} Dob name, {v} noname)"},
        {"RunScript", "{i} RunScript ({s} ScriptName)"},
    };
    std::vector<std::pair<std::string, std::string>> Found;
    for (size_t k = 0; k < Links.size(); ++k)
    {
        // Link k and anchor k: the same number, the same function.
        ASSERT_EQ(Links[k].first, std::to_string(k));
        ASSERT_EQ(Anchors[k].first, std::to_string(k));
        const std::string& sName = Links[k].second;
        EXPECT_NE(Anchors[k].second.find(" " + sName + " ("), std::string::npos) << sName;
        for (const auto& Definition : Definitions)
            if (sName == Definition.first)
                Found.emplace_back(sName, Anchors[k].second);
        // Every neighbour pair in the manual's order: strictly ascending in
        // plain signed-character order, the shorter name first.
        if (k > 0)
        {
            const std::string& sPrevious = Links[k - 1].second;
            EXPECT_TRUE(std::lexicographical_compare(
                sPrevious.begin(), sPrevious.end(), sName.begin(), sName.end(),
                [](char cFirst, char cSecond)
                { return static_cast<signed char>(cFirst) < static_cast<signed char>(cSecond); }))
                << sPrevious << " / " << sName;
        }
    }
    EXPECT_EQ(Found.size(), std::size(Definitions));
    for (const auto& Definition : Definitions)
        EXPECT_NE(std::find(Found.begin(), Found.end(), Definition), Found.end()) << Definition.second;
}

TEST(KelManualCreatorOrder, CompareEntriesByNameAndItsRefinement)
{
    struct CompareCase
    {
        const char* m_pFirst;
        const char* m_pSecond;
        int m_iCompare;  // sign of CompareEntriesByName
        bool m_bBefore;  // IsEntryBeforeByName
    };
    const CompareCase Cases[] = {
        {"Random", "RandomInt", 0, true},
        {"RandomInt", "Random", 0, false},
        {"FireWeapon", "FireWeaponAtLocation", 0, true},
        {"FireWeaponAtCharacter", "FireWeaponAtLocation", -1, true},
        {"FireWeaponAtLocation", "FireWeaponAtCharacter", 1, false},
        {"D_AnimatedUVResetTime", "DeactivateCharacter", -1, true},
        {"CreateCharacter", "D_AnimatedUVResetTime", -1, true},
        {"\xE9tat", "Zeta", -1, true},
        {"Wait", "Wait", 0, false},
    };
    for (const CompareCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.m_pFirst) + " / " + Case.m_pSecond);
        KelManualEntry First;
        KelManualEntry Second;
        First.SetName(Case.m_pFirst);
        Second.SetName(Case.m_pSecond);
        const int iCompare = KelManualCreator::CompareEntriesByName(First, Second);
        EXPECT_EQ((iCompare > 0) - (iCompare < 0), Case.m_iCompare);
        EXPECT_EQ(KelManualCreator::IsEntryBeforeByName(First, Second), Case.m_bBefore);
    }
}

TEST(KelManualEntry, DefinitionLines)
{
    struct Parameter
    {
        int m_iType;
        const char* m_pName; // null: the position gets no name
    };
    struct DefinitionCase
    {
        const char* m_pName;
        int m_iReturnType;
        int m_iNumberOfParameters;
        std::vector<Parameter> m_Parameters; // types set from position 0 on
        const char* m_pExpected;
    };
    const DefinitionCase Cases[] = {
        {"Wait", INT, 1, {{FLOAT, "Time"}}, "{i} Wait ({f} Time)"},
        {"GetArg", VOID, 0, {}, "{v} GetArg ()"},
        // Position 1 is declared but never typed or named.
        {"D_AnimatedUVResetTime", INT, 2, {{STRING, "Dob name"}}, "{i} D_AnimatedUVResetTime ({s} Dob name, {v} noname)"},
        {"RunScript", INT, 1, {{STRING, "ScriptName"}}, "{i} RunScript ({s} ScriptName)"},
        // Every data type code once, as the return type's table gives them.
        {"AllTypes", QUATERNION, 11,
         {{UNDEFINED, "a"}, {VOID, "b"}, {STRING, "c"}, {INT, "d"}, {FLOAT, "e"}, {BOOL, "f"}, {POINT, "g"},
          {WAYPOINT, "h"}, {CHARACTER, "i"}, {OBJECT, "j"}, {QUATERNION, "k"}},
         "{q} AllTypes ({v} a, {v} b, {s} c, {i} d, {f} e, {b} f, {p} g, {w} h, {c} i, {o} j, {q} k)"},
        {"TypedButNameless", UNDEFINED, 2, {{BOOL, nullptr}, {CHARACTER, "Who"}}, "{v} TypedButNameless ({b} noname, {c} Who)"},
    };
    for (const DefinitionCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pName);
        KelManualEntry Entry;
        Entry.SetName(Case.m_pName);
        Entry.SetNumberOfParameters(Case.m_iNumberOfParameters);
        Entry.SetReturnType(Case.m_iReturnType);
        for (size_t i = 0; i < Case.m_Parameters.size(); ++i)
        {
            Entry.GetParameter(static_cast<int>(i)).SetType(Case.m_Parameters[i].m_iType);
            if (Case.m_Parameters[i].m_pName)
                Entry.GetParameter(static_cast<int>(i)).SetNameAndDescription(Case.m_Parameters[i].m_pName, nullptr);
        }
        EXPECT_EQ(Entry.CreateFunctionDefinitionString(), Case.m_pExpected);
    }
}

TEST(KelManualCreatorDeathTest, AtMost999Entries)
{
    auto pCreator = std::make_unique<KelManualCreator>();
    for (int i = 0; i < KelManualCreator::m_ciMaxFuncs - 1; ++i)
        pCreator->AddEntry(std::string("F").append(std::to_string(i)).c_str(), 0, VOID);
    EXPECT_DEATH(pCreator->AddEntry("OneTooMany", 0, VOID), "m_iNumEntries < m_ciMaxFuncs");
}

#if !defined(_WIN32)
TEST_F(KelManualCreatorTest, UnwritableFolderReportsAndWritesNothing)
{
    // A folder that no longer exists takes no new file, not even from root.
    const fs::path Gone = m_Folder / "gone";
    fs::create_directory(Gone);
    fs::current_path(Gone);
    fs::remove(Gone);

    auto pCreator = std::make_unique<KelManualCreator>();
    FillSmallCatalogue(*pCreator);
    pCreator->WriteOutManual();

    // One line for Contents.htm; Manual.htm is then not attempted.
    EXPECT_EQ(m_sPrinted, s_sContentsFailure);
    fs::current_path(m_Folder);
    EXPECT_TRUE(ListFolder().empty());
}

TEST_F(KelManualCreatorTest, FailedWriteKeepsOlderFiles)
{
    WriteFile("Contents.htm", "old contents");
    WriteFile("Manual.htm", "old manual");

    // No file may grow past 0 bytes: every write of the manual fails, as on a
    // full disk.
    rlimit OldLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &OldLimit), 0);
    rlimit NoFileSize = OldLimit;
    NoFileSize.rlim_cur = 0;
    auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &NoFileSize), 0);

    auto pCreator = std::make_unique<KelManualCreator>();
    FillSmallCatalogue(*pCreator);
    pCreator->WriteOutManual();

    setrlimit(RLIMIT_FSIZE, &OldLimit);
    std::signal(SIGXFSZ, OldHandler);

    EXPECT_EQ(m_sPrinted, s_sContentsFailure);
    EXPECT_EQ(ReadFile("Contents.htm"), "old contents");
    EXPECT_EQ(ReadFile("Manual.htm"), "old manual");
    EXPECT_EQ(ListFolder(), (std::vector<std::string>{"Contents.htm", "Manual.htm"}));
}
#endif

TEST_F(KelManualCreatorTest, ContentsNotWritableLeavesManualAlone)
{
    // A folder of the name stands where Contents.htm would go.
    fs::create_directory("Contents.htm");
    WriteFile("Manual.htm", "old manual");

    auto pCreator = std::make_unique<KelManualCreator>();
    FillSmallCatalogue(*pCreator);
    pCreator->WriteOutManual();

    EXPECT_EQ(m_sPrinted, s_sContentsFailure);
    EXPECT_TRUE(fs::is_directory("Contents.htm"));
    EXPECT_TRUE(fs::is_empty("Contents.htm"));
    EXPECT_EQ(ReadFile("Manual.htm"), "old manual");
    EXPECT_EQ(ListFolder(), (std::vector<std::string>{"Contents.htm", "Manual.htm"}));
}

// The two files are replaced together or not at all: a Manual.htm that
// cannot be written keeps Contents.htm from being written too.
TEST_F(KelManualCreatorTest, ManualNotWritableWritesNeither)
{
    fs::create_directory("Manual.htm");

    auto pCreator = std::make_unique<KelManualCreator>();
    FillSmallCatalogue(*pCreator);
    pCreator->WriteOutManual();

    EXPECT_EQ(m_sPrinted, s_sManualFailure);
    EXPECT_FALSE(ReadFile("Contents.htm").has_value());
    EXPECT_TRUE(fs::is_directory("Manual.htm"));
    EXPECT_TRUE(fs::is_empty("Manual.htm"));
    EXPECT_EQ(ListFolder(), (std::vector<std::string>{"Manual.htm"}));
}
}
