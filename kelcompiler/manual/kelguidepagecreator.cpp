/*
 * Turns the guide's body, given as HTML, into a complete page by putting a fixed head before it
 * and a fixed tail after it. On the way AddHeadingIds looks for headings, takes the plain text of
 * each with TextOf, makes an id of it with GetHeadingId and writes the opening tag anew with that
 * id. The rest of the body is copied as it is. Nothing is kept between calls: the ids already
 * taken are counted within one call of AddHeadingIds.
 */
#include "kelguidepagecreator.h"

#include "kelguidebody.h"

#include <cctype>
#include <map>

namespace
{
// Leaves body and main open for the guide; s_szPageEnd closes them, so the two must be changed
// together. The colours are variables, which lets the dark scheme replace the values alone.
const char s_szPageStart[] = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Writing Kel scripts</title>
<style>
:root {
  color-scheme: light dark;
  --bg: #fbfbfc; --fg: #1c1d21; --muted: #5c5f6b; --line: #d8dae2;
  --card: #ffffff; --accent: #2457a6; --mark: #eef2fb;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #15161a; --fg: #e4e5ea; --muted: #a2a5b1; --line: #363944;
    --card: #1d1f25; --accent: #8db5f7; --mark: #232a38;
  }
}
* { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; }
body {
  margin: 0; background: var(--bg); color: var(--fg);
  font: 16px/1.55 system-ui, -apple-system, "Segoe UI", Roboto, "Noto Sans", "DejaVu Sans", sans-serif;
}
a { color: var(--accent); }
.bar { border-bottom: 1px solid var(--line); background: var(--card); }
.bar p { max-width: 50rem; margin: 0 auto; padding: 0.5rem 1rem; font-size: 0.9rem; }
main { max-width: 50rem; margin: 0 auto; padding: 0.5rem 1rem 3rem; overflow-wrap: break-word; }
h1 { font-size: 1.8rem; line-height: 1.25; margin: 1rem 0 0.75rem; }
h2 { font-size: 1.4rem; margin: 2rem 0 0.5rem; padding-bottom: 0.2rem; border-bottom: 2px solid var(--line); }
h3 { font-size: 1.1rem; margin: 1.5rem 0 0.4rem; }
h1, h2, h3, h4 { scroll-margin-top: 0.5rem; }
:target { outline: 2px solid var(--accent); outline-offset: 2px; }
code, pre { font-family: ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; font-size: 0.9em; }
:not(pre) > code { background: var(--mark); padding: 0.05rem 0.25rem; border-radius: 0.25rem; }
pre { background: var(--mark); padding: 0.6rem 0.75rem; border-radius: 0.4rem; overflow-x: auto; line-height: 1.4; }
pre code { font-size: 1em; }
table { border-collapse: collapse; margin: 0.75rem 0; display: block; overflow-x: auto; max-width: 100%; }
th, td { text-align: left; vertical-align: top; padding: 0.3rem 0.6rem; border: 1px solid var(--line); }
th { background: var(--mark); }
blockquote { margin: 0.75rem 0; padding: 0.1rem 1rem; border-left: 4px solid var(--accent); background: var(--card); }
details { margin: 0.75rem 0; }
summary { cursor: pointer; color: var(--accent); }
</style>
</head>
<body>
<header class="bar"><p><a href="index.htm">The manual of the built-in functions</a> &middot;
<a href="reference.html">Every function on one page</a></p></header>
<main>
)HTML";

const char s_szPageEnd[] = "</main>\n</body>\n</html>\n";

// The text of a piece of HTML: its tags left out, its character references
// read.
std::string TextOf(std::string_view Html)
{
    // The keys view string literals, which last as long as the program, and a piece of Html can be
    // looked up without a copy.
    static const std::map<std::string_view, char> s_References = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"#39", '\''}, {"#x27", '\''}};
    std::string sText;
    for (size_t i = 0; i < Html.size(); ++i)
    {
        if (Html[i] == '<')
        {
            const size_t uiEnd = Html.find('>', i);
            if (uiEnd == std::string_view::npos)
                break;
            // Stands on the ">" so that the loop's ++i goes on behind it; the references below do
            // the same with their ";".
            i = uiEnd;
            continue;
        }
        if (Html[i] == '&')
        {
            const size_t uiEnd = Html.find(';', i);
            if (uiEnd != std::string_view::npos)
            {
                const auto Reference = s_References.find(Html.substr(i + 1, uiEnd - i - 1));
                if (Reference != s_References.end())
                {
                    sText += Reference->second;
                    i = uiEnd;
                    continue;
                }
                // Decimal references: "&#65;" has iCode 65 and gives "A". The ";" found behind i
                // makes Html[i + 1] a valid index, and uiEnd > i + 2 makes sure that something
                // stands between "#" and ";".
                if (Html[i + 1] == '#' && uiEnd > i + 2 &&
                    std::isdigit(static_cast<unsigned char>(Html[i + 2])) != 0)
                {
                    const int iCode = std::stoi(std::string(Html.substr(i + 2, uiEnd - i - 2)));
                    // Above 0x7F a character takes more than one byte in UTF-8, so such a
                    // reference isn't read but stays as written.
                    if (iCode > 0 && iCode < 0x80)
                    {
                        sText += static_cast<char>(iCode);
                        i = uiEnd;
                        continue;
                    }
                }
            }
        }
        // Also takes the "&" of a reference that was not read; its other characters follow one by
        // one.
        sText += Html[i];
    }
    return sText;
}

// Whether the text at Position opens a heading: "<h1>" to "<h6>".
bool OpensHeading(std::string_view Html, size_t uiPosition)
{
    // The ">" must come right after the digit, so "<hr>" and a heading that already has attributes
    // are passed over. The size is tested before the two characters are indexed.
    return Html.substr(uiPosition, 2) == "<h" && uiPosition + 3 < Html.size() && Html[uiPosition + 2] >= '1' &&
           Html[uiPosition + 2] <= '6' && Html[uiPosition + 3] == '>';
}
}

std::string KelGuidePageCreator::GetHeadingId(std::string_view HeadingText)
{
    std::string sId;
    for (const char c : HeadingText)
    {
        // The functions of <cctype> need a value in the range of unsigned char; a plain char may
        // be negative for bytes beyond ASCII. Those bytes are kept, so letters in UTF-8 stay
        // whole.
        const unsigned char uc = static_cast<unsigned char>(c);
        if (c == ' ')
            sId += '-';
        else if (std::isalnum(uc) || c == '-' || c == '_' || uc >= 0x80)
            sId += static_cast<char>(std::tolower(uc));
    }
    return sId;
}

std::string KelGuidePageCreator::AddHeadingIds(std::string_view BodyHtml)
{
    std::map<std::string, int> Taken;
    std::string sHtml;
    size_t uiCopied = 0;
    for (size_t i = BodyHtml.find("<h"); i != std::string_view::npos; i = BodyHtml.find("<h", i + 1))
    {
        if (!OpensHeading(BodyHtml, i))
            continue;
        const char cLevel = BodyHtml[i + 2];
        const size_t uiContent = i + 4;
        // The closing tag must have the same level: a "<h2>" ends at "</h2>".
        const size_t uiClose = BodyHtml.find(std::string("</h") + cLevel + ">", uiContent);
        // Without a closing tag the search ends, and the last append copies the rest unchanged.
        if (uiClose == std::string_view::npos)
            break;
        std::string sId = GetHeadingId(TextOf(BodyHtml.substr(uiContent, uiClose - uiContent)));
        // Counts by the id before any number is added, starting from 0: three headings "Notes" see
        // 0, 1 and 2 and get "notes", "notes-1" and "notes-2".
        const int iSeen = Taken[sId]++;
        if (iSeen > 0)
        {
            sId += '-';
            sId += std::to_string(iSeen);
        }
        // Copies what lies between the last opening tag and this one. The tag's four characters
        // are then replaced, and uiCopied moves behind them, so the heading's content goes out
        // with the next copy.
        sHtml += BodyHtml.substr(uiCopied, i - uiCopied);
        sHtml += std::string("<h") + cLevel + " id=\"" + sId + "\">";
        uiCopied = uiContent;
    }
    sHtml += BodyHtml.substr(uiCopied);
    return sHtml;
}

std::string KelGuidePageCreator::CreatePage(std::string_view BodyHtml)
{
    return s_szPageStart + AddHeadingIds(BodyHtml) + s_szPageEnd;
}

std::string KelGuidePageCreator::CreatePage()
{
    return CreatePage(GetGuideBodyHtml());
}
