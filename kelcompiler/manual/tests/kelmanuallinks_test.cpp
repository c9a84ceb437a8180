// The link check of a manual folder: every link, frame source and in-page
// reference of the six pages reaches a file and an anchor that exist. The
// folder is written by the real program, kelmanualpages.
#include "kelhtmlscan.h"
#include "kelmanualpagestestutil.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const char* const s_apPages[] = {"index.htm",       "Contents.htm",   "Manual.htm",
                                 "Information.htm", "reference.html", "guide.html"};

// Links that leave the manual's folder are checked against the installed
// layout: the manual is installed as share/doc/kelscripttools/manual/, and
// such a link must reach a file that the project installs beside it, named
// here with the source file it is installed from. Since the guide is a page
// of the folder, no link leaves it.
const char s_szInstalledManualFolder[] = "share/doc/kelscripttools/manual";
const std::map<std::string, std::string> s_InstalledFromSource = {};

struct KelLink
{
    std::string m_sPage;  // the page the link is in
    std::string m_sTag;   // the tag and attribute, for messages: "a href"
    std::string m_sValue; // as written, references decoded
};

struct KelPage
{
    std::multiset<std::string> m_Ids; // ids, and names of <a> elements
    std::vector<KelLink> m_Links;
    std::vector<KelLink> m_Targets;      // target attributes
    std::vector<KelLink> m_InPageRefs;   // for, data-for and data-count-of attributes
    std::set<std::string> m_FrameNames;  // names of <frame> elements
};

std::string PercentDecoded(const std::string& sText)
{
    std::string sDecoded;
    for (size_t i = 0; i < sText.size(); ++i)
    {
        if (sText[i] == '%' && i + 2 < sText.size() && std::isxdigit(static_cast<unsigned char>(sText[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(sText[i + 2])))
        {
            sDecoded += static_cast<char>(std::stoi(sText.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
        {
            sDecoded += sText[i];
        }
    }
    return sDecoded;
}

bool HasScheme(const std::string& sLink)
{
    const size_t uiColon = sLink.find(':');
    if (uiColon == std::string::npos || uiColon == 0)
        return false;
    for (size_t i = 0; i < uiColon; ++i)
    {
        const char c = sLink[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

KelPage ReadPage(const std::string& sName, const std::string& sHtml)
{
    // Which attributes of which elements load or link to another place.
    static const std::map<std::string, std::set<std::string>> s_LinkAttributes = {
        {"a", {"href"}},      {"area", {"href"}},   {"link", {"href"}},   {"base", {"href"}},
        {"frame", {"src"}},   {"iframe", {"src"}},  {"img", {"src"}},     {"script", {"src"}},
        {"form", {"action"}}, {"object", {"data"}}, {"source", {"src"}},  {"embed", {"src"}},
    };
    KelPage Page;
    for (const KelHtmlTag& Tag : ScanHtmlTags(sHtml))
    {
        for (const auto& [sAttribute, sValue] : Tag.m_Attributes)
        {
            const auto Link = s_LinkAttributes.find(Tag.m_sName);
            if (Link != s_LinkAttributes.end() && Link->second.count(sAttribute))
                Page.m_Links.push_back({sName, Tag.m_sName + " " + sAttribute, sValue});
            else if (sAttribute == "src" || sAttribute == "href")
                ADD_FAILURE() << sName << ": " << Tag.m_sName << " " << sAttribute << "=\"" << sValue << "\"";
            if (sAttribute == "id" || (sAttribute == "name" && Tag.m_sName == "a"))
                Page.m_Ids.insert(sValue);
            if (sAttribute == "name" && Tag.m_sName == "frame")
                Page.m_FrameNames.insert(sValue);
            if (sAttribute == "target")
                Page.m_Targets.push_back({sName, Tag.m_sName + " target", sValue});
            if (sAttribute == "for" || sAttribute == "data-for" || sAttribute == "data-count-of")
                Page.m_InPageRefs.push_back({sName, Tag.m_sName + " " + sAttribute, sValue});
        }
    }
    return Page;
}

class KelManualLinksTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pFolder = std::make_unique<KelPagesScratchFolder>();
        const KelRunResult Result = RunManualPages(s_pFolder->GetPath());
        ASSERT_EQ(Result.m_iStatus, 0) << Result.m_sOutput;
        for (const char* pName : s_apPages)
            s_Pages[pName] = ReadPage(pName, ReadWholeFile(s_pFolder->GetPath() / pName));
    }
    static void TearDownTestSuite()
    {
        s_Pages.clear();
        s_pFolder.reset();
    }

    // Checks one link of a page: within the folder against the written
    // files, out of it against the installed layout.
    static void CheckLink(const KelLink& Link)
    {
        const std::string sWhere = Link.m_sPage + ": " + Link.m_sTag + "=\"" + Link.m_sValue + "\"";
        ASSERT_FALSE(Link.m_sValue.empty()) << sWhere;
        // An offline manual refers to nothing on a network, nor to a script.
        ASSERT_FALSE(HasScheme(Link.m_sValue)) << sWhere;
        ASSERT_FALSE(Link.m_sValue.starts_with("//")) << sWhere;
        ASSERT_EQ(Link.m_sValue.find('?'), std::string::npos) << sWhere;

        const size_t uiHash = Link.m_sValue.find('#');
        const std::string sPath = PercentDecoded(Link.m_sValue.substr(0, uiHash));
        const std::string sFragment =
            uiHash == std::string::npos ? std::string() : PercentDecoded(Link.m_sValue.substr(uiHash + 1));
        const fs::path Relative = fs::path(sPath).lexically_normal();
        if (!Relative.empty() && *Relative.begin() == "..")
        {
            const std::string sInstalled =
                (fs::path(s_szInstalledManualFolder) / Relative).lexically_normal().generic_string();
            const auto Installed = s_InstalledFromSource.find(sInstalled);
            ASSERT_NE(Installed, s_InstalledFromSource.end())
                << sWhere << " leaves the manual's folder for " << sInstalled << ", which nothing installs";
            EXPECT_TRUE(fs::is_regular_file(fs::path(KEL_SOURCE_DIR) / Installed->second))
                << sWhere << ": " << sInstalled << " is installed from " << Installed->second << ", which is missing";
            EXPECT_TRUE(sFragment.empty()) << sWhere;
            return;
        }
        const std::string sTargetPage = sPath.empty() ? Link.m_sPage : Relative.generic_string();
        ASSERT_TRUE(fs::is_regular_file(s_pFolder->GetPath() / sTargetPage)) << sWhere;
        if (uiHash == std::string::npos)
            return;
        const auto Target = s_Pages.find(sTargetPage);
        ASSERT_NE(Target, s_Pages.end()) << sWhere << ": an anchor in a file that is no page of the manual";
        EXPECT_EQ(Target->second.m_Ids.count(sFragment), 1u) << sWhere << ": no anchor of that name";
    }

    static inline std::unique_ptr<KelPagesScratchFolder> s_pFolder;
    static inline std::map<std::string, KelPage> s_Pages;
};

// Every link reaches a file, and every anchor exists in it.
TEST_F(KelManualLinksTest, EveryLinkReachesAFileAndAnAnchor)
{
    for (const auto& [sName, Page] : s_Pages)
        for (const KelLink& Link : Page.m_Links)
            CheckLink(Link);

    // The check saw the links there are: Contents.htm's Information link and
    // one per function, the two frames, the reference page's link of each
    // function to itself.
    EXPECT_EQ(s_Pages["Contents.htm"].m_Links.size(), 431u);
    EXPECT_EQ(s_Pages["Manual.htm"].m_Links.size(), 0u);
    size_t uiFrames = 0;
    for (const KelLink& Link : s_Pages["index.htm"].m_Links)
        uiFrames += Link.m_sTag == "frame src" ? 1 : 0;
    EXPECT_EQ(uiFrames, 2u);
    EXPECT_GT(s_Pages["reference.html"].m_Links.size(), 430u);
    EXPECT_GT(s_Pages["Information.htm"].m_Links.size(), 4u);
    // The guide's contents list and its cross references, and the bar's two
    // links to the manual.
    EXPECT_GT(s_Pages["guide.html"].m_Links.size(), 60u);
}

// An anchor names one place: no id occurs twice in a page.
TEST_F(KelManualLinksTest, AnchorsAreUnique)
{
    for (const auto& [sName, Page] : s_Pages)
        for (const std::string& sId : Page.m_Ids)
            EXPECT_EQ(Page.m_Ids.count(sId), 1u) << sName << ": id \"" << sId << "\"";
    EXPECT_EQ(s_Pages["Manual.htm"].m_Ids.size(), 430u);
    EXPECT_EQ(s_Pages["Contents.htm"].m_Ids.size(), 0u);
}

// A link that names a frame names one of index.htm's, or leaves the frames
// (_top); the index's links all open in "main".
TEST_F(KelManualLinksTest, TargetsNameFramesOfTheFrameSet)
{
    const std::set<std::string>& Frames = s_Pages["index.htm"].m_FrameNames;
    EXPECT_EQ(Frames, (std::set<std::string>{"contents", "main"}));
    for (const auto& [sName, Page] : s_Pages)
        for (const KelLink& Target : Page.m_Targets)
            EXPECT_TRUE(Target.m_sValue == "_top" || Frames.count(Target.m_sValue))
                << sName << ": " << Target.m_sTag << "=\"" << Target.m_sValue << "\"";
    size_t uiToMain = 0;
    for (const KelLink& Target : s_Pages["Contents.htm"].m_Targets)
        uiToMain += Target.m_sValue == "main" ? 1 : 0;
    EXPECT_EQ(uiToMain, 431u);
}

// The references inside a page (a label's input, the elements the filter
// hides with a group) name elements of that page.
TEST_F(KelManualLinksTest, InPageReferencesNameElementsOfThePage)
{
    for (const auto& [sName, Page] : s_Pages)
        for (const KelLink& Reference : Page.m_InPageRefs)
            EXPECT_EQ(Page.m_Ids.count(Reference.m_sValue), 1u)
                << sName << ": " << Reference.m_sTag << "=\"" << Reference.m_sValue << "\"";
    EXPECT_GT(s_Pages["reference.html"].m_InPageRefs.size(), 2u);
}

// No link leaves the folder: the guide is a page of it, so a folder that
// kelc --manual wrote anywhere works as the installed one does.
TEST_F(KelManualLinksTest, NoLinkLeavesTheFolder)
{
    std::set<std::string> Outside;
    for (const auto& [sName, Page] : s_Pages)
        for (const KelLink& Link : Page.m_Links)
            if (Link.m_sValue.starts_with(".."))
                Outside.insert(sName + " " + Link.m_sValue);
    EXPECT_EQ(Outside, std::set<std::string>{});
    // Information.htm and reference.html lead to the guide, the guide back
    // to the manual.
    const auto LinksTo = [](const KelPage& Page, const std::string& sTarget)
    {
        for (const KelLink& Link : Page.m_Links)
            if (Link.m_sValue == sTarget)
                return true;
        return false;
    };
    EXPECT_TRUE(LinksTo(s_Pages["Information.htm"], "guide.html"));
    EXPECT_TRUE(LinksTo(s_Pages["reference.html"], "guide.html"));
    EXPECT_TRUE(LinksTo(s_Pages["guide.html"], "index.htm"));
    EXPECT_TRUE(LinksTo(s_Pages["guide.html"], "reference.html"));
}
}
