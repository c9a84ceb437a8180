/*
 * Reads HTML leniently in a single forward pass, so that tests can look at tags, attributes and
 * element contents without building a tree. ScanHtmlTags moves one index through the page and
 * records each start tag with its offset, passing attribute values through DecodeHtmlText, which
 * turns numeric references into UTF-8 bytes. The lookup by id scans the page for the tag and hands
 * it to the other GetElementContent, which goes back to the raw page at that offset. The functions
 * share no state, so a tag's offset has meaning only together with the page it was scanned from.
 */
#include "kelhtmlscan.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace
{
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Position of Needle in Html at or after uiFrom, compared without regard to
// case; npos when it is not there.
size_t FindNoCase(std::string_view Html, std::string_view Needle, size_t uiFrom)
{
    // An iterator beyond the end may not even be formed, so a start past the text counts as not
    // found.
    if (uiFrom > Html.size())
        return std::string_view::npos;
    const auto At = std::search(Html.begin() + static_cast<std::ptrdiff_t>(uiFrom), Html.end(), Needle.begin(),
                                Needle.end(),
                                [](char a, char b)
                                {
                                    return std::tolower(static_cast<unsigned char>(a)) ==
                                           std::tolower(static_cast<unsigned char>(b));
                                });
    return At == Html.end() ? std::string_view::npos : static_cast<size_t>(At - Html.begin());
}

// Appends one code point as one to four bytes: the lead byte carries the top bits, each following
// byte six more. For 0x2014 the parts are 2, 0 and 0x14, which gives E2 80 94, the same bytes as
// "mdash" in the table below.
void AppendUtf8(std::string& sText, unsigned long ulCode)
{
    if (ulCode < 0x80)
    {
        sText += static_cast<char>(ulCode);
    }
    else if (ulCode < 0x800)
    {
        sText += static_cast<char>(0xC0 | (ulCode >> 6));
        sText += static_cast<char>(0x80 | (ulCode & 0x3F));
    }
    else if (ulCode < 0x10000)
    {
        sText += static_cast<char>(0xE0 | (ulCode >> 12));
        sText += static_cast<char>(0x80 | ((ulCode >> 6) & 0x3F));
        sText += static_cast<char>(0x80 | (ulCode & 0x3F));
    }
    else
    {
        sText += static_cast<char>(0xF0 | (ulCode >> 18));
        sText += static_cast<char>(0x80 | ((ulCode >> 12) & 0x3F));
        sText += static_cast<char>(0x80 | ((ulCode >> 6) & 0x3F));
        sText += static_cast<char>(0x80 | (ulCode & 0x3F));
    }
}
}

std::string DecodeHtmlText(std::string_view Text)
{
    // Names are compared with regard to case, and a name that is not listed here stays in the text
    // as written.
    static const std::pair<std::string_view, std::string_view> s_Named[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"},
        {"nbsp", "\xC2\xA0"}, {"middot", "\xC2\xB7"}, {"mdash", "\xE2\x80\x94"},
        {"ldquo", "\xE2\x80\x9C"}, {"rdquo", "\xE2\x80\x9D"},
    };
    std::string sText;
    for (size_t i = 0; i < Text.size(); ++i)
    {
        // A reference needs its ";" at most 10 characters after the "&", so a lone ampersand in
        // prose is not paired with a distant semicolon.
        const size_t uiEnd = Text[i] == '&' ? Text.find(';', i) : std::string_view::npos;
        if (uiEnd == std::string_view::npos || uiEnd - i > 10)
        {
            sText += Text[i];
            continue;
        }
        const std::string_view Reference = Text.substr(i + 1, uiEnd - i - 1);
        bool bDecoded = false;
        if (Reference.size() > 1 && Reference[0] == '#')
        {
            const std::string sNumber(Reference.substr(1));
            char* pEnd = nullptr;
            const bool bHex = sNumber[0] == 'x' || sNumber[0] == 'X';
            const unsigned long ulCode = std::strtoul(sNumber.c_str() + (bHex ? 1 : 0), &pEnd, bHex ? 16 : 10);
            // The digits must reach the end of the reference: "&#39;" gives an apostrophe, while
            // "&#3z;" stays text.
            if (pEnd && *pEnd == '\0')
            {
                AppendUtf8(sText, ulCode);
                bDecoded = true;
            }
        }
        for (const auto& [Name, Value] : s_Named)
        {
            if (!bDecoded && Reference == Name)
            {
                sText += Value;
                bDecoded = true;
            }
        }
        // Only the "&" is copied and the scan goes on right behind it, so a reference inside the
        // rejected stretch is still found: "&a&lt;" gives "&a<".
        if (!bDecoded)
        {
            sText += Text[i];
            continue;
        }
        // Continues behind the ";" without reading the decoded text again, so "&amp;lt;" gives
        // "&lt;" and not "<".
        i = uiEnd;
    }
    return sText;
}

std::vector<KelHtmlTag> ScanHtmlTags(std::string_view Html)
{
    std::vector<KelHtmlTag> Tags;
    size_t i = 0;
    while ((i = Html.find('<', i)) != std::string_view::npos)
    {
        const size_t uiStart = i;
        // Must be tested before the "<!" case below, which would end a comment at the first ">"
        // inside it. An unclosed comment swallows the rest of the page.
        if (Html.substr(i, 4) == "<!--")
        {
            const size_t uiEnd = Html.find("-->", i + 4);
            i = uiEnd == std::string_view::npos ? Html.size() : uiEnd + 3;
            continue;
        }
        if (i + 1 < Html.size() && (Html[i + 1] == '!' || Html[i + 1] == '?' || Html[i + 1] == '/'))
        {
            const size_t uiEnd = Html.find('>', i);
            i = uiEnd == std::string_view::npos ? Html.size() : uiEnd + 1;
            continue;
        }
        ++i;
        if (i >= Html.size() || !std::isalpha(static_cast<unsigned char>(Html[i])))
            continue; // a "<" in text

        KelHtmlTag Tag;
        Tag.m_uiOffset = uiStart;
        while (i < Html.size() && !IsSpace(Html[i]) && Html[i] != '>' && Html[i] != '/')
            Tag.m_sName += static_cast<char>(std::tolower(static_cast<unsigned char>(Html[i++])));
        // Each pass takes at least one character: a name, or a stray "=" that is stored with an
        // empty name. The loop therefore ends on broken markup too.
        for (;;)
        {
            while (i < Html.size() && (IsSpace(Html[i]) || Html[i] == '/'))
                ++i;
            if (i >= Html.size() || Html[i] == '>')
                break;
            std::string sName;
            while (i < Html.size() && !IsSpace(Html[i]) && Html[i] != '=' && Html[i] != '>' && Html[i] != '/')
                sName += static_cast<char>(std::tolower(static_cast<unsigned char>(Html[i++])));
            while (i < Html.size() && IsSpace(Html[i]))
                ++i;
            // An attribute without "=" is stored with an empty value, so FindHtmlAttribute still
            // finds it.
            std::string sValue;
            if (i < Html.size() && Html[i] == '=')
            {
                ++i;
                while (i < Html.size() && IsSpace(Html[i]))
                    ++i;
                if (i < Html.size() && (Html[i] == '"' || Html[i] == '\''))
                {
                    const char cQuote = Html[i++];
                    const size_t uiEnd = Html.find(cQuote, i);
                    // An unclosed quote makes the value run to the end of the page; i then lies
                    // one past the end, which the bounds checks below tolerate.
                    const size_t uiStop = uiEnd == std::string_view::npos ? Html.size() : uiEnd;
                    sValue = DecodeHtmlText(Html.substr(i, uiStop - i));
                    i = uiStop + 1;
                }
                else
                {
                    // Unlike in names, "/" does not end an unquoted value, so href=a/b is kept
                    // whole.
                    const size_t uiFrom = i;
                    while (i < Html.size() && !IsSpace(Html[i]) && Html[i] != '>')
                        ++i;
                    sValue = DecodeHtmlText(Html.substr(uiFrom, i - uiFrom));
                }
            }
            Tag.m_Attributes.emplace_back(std::move(sName), std::move(sValue));
        }
        // Steps over the ">" and brings an index past the end back to the page's size.
        i = i < Html.size() ? i + 1 : Html.size();
        // Script and style text may hold "<" that starts no tag. Scanning resumes at the end tag,
        // which the "</" case above then skips.
        if (Tag.m_sName == "script" || Tag.m_sName == "style")
        {
            const size_t uiEnd = FindNoCase(Html, "</" + Tag.m_sName, i);
            i = uiEnd == std::string_view::npos ? Html.size() : uiEnd;
        }
        Tags.push_back(std::move(Tag));
    }
    return Tags;
}

// The pointer refers into Tag and is valid only while Tag lives unchanged. If a name is repeated,
// the first one wins.
const std::string* FindHtmlAttribute(const KelHtmlTag& Tag, std::string_view Name)
{
    for (const auto& [sName, sValue] : Tag.m_Attributes)
    {
        if (sName == Name)
            return &sValue;
    }
    return nullptr;
}

std::string GetElementContent(std::string_view Html, const KelHtmlTag& Tag)
{
    const size_t uiContent = Html.find('>', Tag.m_uiOffset) + 1;
    const std::string sOpen = "<" + Tag.m_sName;
    const std::string sClose = "</" + Tag.m_sName + ">";
    // Counts the elements still open, starting with Tag's own. In "<div>a<div>b</div>c</div>" it
    // goes 1, 2, 1, 0, and the content is "a<div>b</div>c".
    int iDepth = 1;
    size_t uiAt = uiContent;
    while (iDepth > 0)
    {
        const size_t uiNextOpen = FindNoCase(Html, sOpen, uiAt);
        const size_t uiNextClose = FindNoCase(Html, sClose, uiAt);
        // Without a matching end tag the result is empty, which a caller cannot tell from an
        // element that has no content.
        if (uiNextClose == std::string_view::npos)
            return {};
        if (uiNextOpen != std::string_view::npos && uiNextOpen < uiNextClose)
        {
            ++iDepth;
            uiAt = uiNextOpen + sOpen.size();
        }
        else
        {
            if (--iDepth == 0)
                return std::string(Html.substr(uiContent, uiNextClose - uiContent));
            uiAt = uiNextClose + sClose.size();
        }
    }
    return {};
}

std::string GetElementContent(std::string_view Html, std::string_view Id)
{
    // Looking through scanned tags rather than raw text keeps an id written inside a comment or a
    // script from matching.
    for (const KelHtmlTag& Tag : ScanHtmlTags(Html))
    {
        const std::string* pId = FindHtmlAttribute(Tag, "id");
        if (pId && *pId == Id)
            return GetElementContent(Html, Tag);
    }
    return {};
}
