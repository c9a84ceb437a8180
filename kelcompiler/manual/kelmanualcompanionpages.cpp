/*
 * Builds the manual's frame page and its information page as strings; nothing here writes a file.
 * The frame page is a constant. The information page is put together from fixed HTML and from what
 * the catalogue tells: the numbers of functions, the names of those with variable arguments, and a
 * table of type codes with a count for each type. Names from the catalogue are escaped on their
 * way into the page, while the texts written here are HTML already and go in as they are.
 */
#include "kelmanualcompanionpages.h"

#include "kelcataloguerow.h"
#include "keldatatype.h"
#include "kelhtmltext.h"
#include "kelmanualentry.h"
#include "kelreferencepagecreator.h"

#include <span>
#include <vector>

namespace
{
// The list of files at the end of CreateInformationPage spells this name out again, so both must
// be changed together.
const char s_szGuideLink[] = "guide.html";

// The script sits in the head, before the frameset is parsed, so it waits for DOMContentLoaded
// before it looks for it. It sets both attributes each time, since a window may cross the 40em
// limit in either direction: above it two columns, at or below it two rows with the index on top.
// The body in noframes is for browsers without frames.
const char s_szIndexPage[] = R"HTML(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Frameset//EN" "http://www.w3.org/TR/html4/frameset.dtd">
<html lang="en">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=utf-8">
<title>Kel built-in functions</title>
<script type="text/javascript">
// On a narrow screen the index goes above the content instead of beside it.
(function () {
  function layout() {
    var frames = document.getElementsByTagName("frameset")[0];
    if (!frames) return;
    if (window.matchMedia("(max-width: 40em)").matches) {
      frames.setAttribute("cols", "*");
      frames.setAttribute("rows", "30%,*");
    } else {
      frames.setAttribute("cols", "250,*");
      frames.setAttribute("rows", "*");
    }
  }
  window.addEventListener("DOMContentLoaded", layout);
  window.addEventListener("resize", layout);
})();
</script>
</head>
<frameset cols="250,*">
<frame src="Contents.htm" name="contents" title="Index of the built-in functions">
<frame src="Information.htm" name="main" title="Manual">
<noframes>
<body>
<p>This manual is made for a browser that shows frames. Without them, open
<a href="Contents.htm">the index</a> and <a href="Information.htm">the
introduction</a> on their own, or <a href="reference.html">the reference
page</a>, which lists every function on one page.</p>
</body>
</noframes>
</frameset>
</html>
)HTML";

// Ends with an open body, which CreateInformationPage closes. The rules for ".types", ".count" and
// ".meaning" belong to the table that AppendTypeCodeTable writes, so the class names must agree.
// On a narrow screen the table's head is hidden and each row becomes a grid: code, name and count
// in one line, the meaning below; the word "functions" is then added after the count, as its
// heading is gone.
const char s_szInformationStart[] = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Kel built-in functions: about the manual</title>
<style>
/* Light only: the page stands in a frame beside the index and the manual, which are light. */
:root { color-scheme: light; --fg: #1c1d21; --bg: #fbfbfc; --muted: #5c5f6b; --line: #d8dae2; --mark: #eef2fb; --accent: #2457a6; }
body { margin: 0; padding: 1rem 1.25rem 2rem; max-width: 46rem; color: var(--fg); background: var(--bg);
  font: 16px/1.5 system-ui, -apple-system, "Segoe UI", Roboto, "Noto Sans", "DejaVu Sans", sans-serif; }
a { color: var(--accent); }
h1 { font-size: 1.5rem; line-height: 1.25; margin: 0.25rem 0 0.75rem; overflow-wrap: break-word; }
h2 { font-size: 1.15rem; margin: 1.5rem 0 0.5rem; border-bottom: 1px solid var(--line); }
code { font-family: ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; font-size: 0.92em; }
.line { display: block; padding: 0.35rem 0.5rem; background: var(--mark); border-radius: 0.3rem; overflow-wrap: anywhere; }
table { border-collapse: collapse; width: 100%; margin: 0.5rem 0; }
th, td { text-align: left; vertical-align: top; padding: 0.3rem 0.5rem; border-bottom: 1px solid var(--line); }
th { font-size: 0.9rem; color: var(--muted); }
td:first-child { white-space: nowrap; }
dt { font-weight: 600; margin-top: 0.5rem; }
dd { margin: 0 0 0 1rem; }
.names { overflow-wrap: anywhere; }
.wide { overflow-x: auto; }
@media (max-width: 36rem) {
  .types thead { display: none; }
  .types tr { display: grid; grid-template-columns: 2.5rem 1fr auto; column-gap: 0.5rem; padding: 0.4rem 0;
    border-bottom: 1px solid var(--line); }
  .types td { display: block; border: 0; padding: 0; }
  .types td.count::after { content: " functions"; color: var(--muted); }
  .types td.meaning { grid-column: 1 / -1; margin-top: 0.15rem; }
}
</style>
</head>
<body>
)HTML";

// What each data type is, for the type code table; in data type order.
struct KelTypeMeaning
{
    // One of the catalogue's type constants, compared with the return and argument types of the
    // rows.
    int m_iType;
    bool m_bScriptKeyword; // scripts declare variables with GetTypeName's word
    // HTML, not plain text: it goes into the page unescaped, so a "<" or "&" meant as itself must
    // be written as a character reference.
    const char* m_pMeaning;
};

// One table row per entry, in this order. A type without an entry here doesn't appear on the page,
// even if functions use it. UNDEFINED and VOID are separate entries although the page shows the
// code {v} for both.
const KelTypeMeaning s_TypeMeanings[] = {
    {UNDEFINED, false,
     "No declared type: a parameter position written <code>{v} noname</code> takes a value of any type."},
    {VOID, false,
     "No value of use: the function is called for what it does. <code>GetArg</code> also returns "
     "<code>{v}</code>, since its result has no fixed type."},
    {STRING, true, "A text."},
    {INT, true, "A whole number. Many functions that give no value of use return <code>{i}</code> too."},
    {FLOAT, true, "A number with a fraction: times in seconds, distances, angles."},
    {BOOL, false, "A truth value. Scripts declare no variables of this type."},
    {POINT, true, "A position in the level: three coordinates."},
    {WAYPOINT, true, "A waypoint of the level's paths."},
    {CHARACTER, true,
     "A character of the level, such as <code>Me</code> (the character that runs the script) or "
     "<code>Player</code>."},
    {OBJECT, true, "An object of the level."},
    {QUATERNION, true, "A rotation."},
};

// The spans view the catalogue's rows and copy none. A range-based for keeps the returned vector
// alive until its loop ends, so callers can loop over the call directly.
std::vector<std::span<const KelCatalogueRow>> GetFamilies()
{
    return {GetAIFunctionRows(), GetDriverFunctionRows()};
}

// The number of functions whose definition line shows the type: as the
// return type or at a parameter position.
size_t CountFunctionsUsing(int iType)
{
    size_t uiCount = 0;
    for (const std::span<const KelCatalogueRow> Rows : GetFamilies())
    {
        for (const KelCatalogueRow& Row : Rows)
        {
            bool bUses = Row.m_iReturnType == iType;
            // Stops at the first match, so a function counts once however often it shows the type:
            // one that takes two ints and returns an int adds 1 for INT.
            for (int i = 0; i < Row.m_iNumberOfArguments && !bUses; ++i)
            {
                // Positions past the listed arguments have no type.
                const int iArgumentType = i < g_ciMaxCatalogueArguments && Row.m_Arguments[i].m_pName
                                              ? Row.m_Arguments[i].m_iType
                                              : static_cast<int>(UNDEFINED);
                // By the example on the page, "{i} D_AnimatedUVResetTime ({s} Dob name, {v}
                // noname)" counts for INT, STRING and UNDEFINED. In the choice above, the index is
                // compared with the array's size before the array is read, since a row's number of
                // arguments may be larger than what it lists.
                bUses = iArgumentType == iType;
            }
            uiCount += bUses ? 1 : 0;
        }
    }
    return uiCount;
}

void AppendReferenceLink(std::string& sHtml, const char* pName)
{
    // The reference page's anchor of a function is its name.
    sHtml += "<a href=\"reference.html#";
    // Escaped both here and below, as the name stands once in an attribute value and once in the
    // element's content.
    AppendHtmlEscaped(sHtml, pName);
    // The page is shown inside a frame; "_top" opens the reference in the whole window instead of
    // in that frame.
    sHtml += "\" target=\"_top\"><code>";
    AppendHtmlEscaped(sHtml, pName);
    sHtml += "</code></a>";
}

void AppendTypeCodeTable(std::string& sHtml)
{
    // The narrow layout in s_szInformationStart depends on these class names and on the order of
    // the cells.
    sHtml += "<div class=\"wide\"><table class=\"types\">\n<thead><tr><th>Code</th><th>Type</th><th>Functions</th><th>Meaning</th>"
             "</tr></thead>\n<tbody>\n";
    for (const KelTypeMeaning& Meaning : s_TypeMeanings)
    {
        const char* pCode = KelManualEntry::GetTypeCode(Meaning.m_iType);
        const char* pName = KelReferencePageCreator::GetTypeName(Meaning.m_iType);
        sHtml += "<tr><td><code>";
        // A null code becomes an empty text, because a string_view can't be made from a null
        // pointer. The name below has no such guard, so GetTypeName must give a text for each type
        // in s_TypeMeanings.
        AppendHtmlEscaped(sHtml, pCode ? pCode : "");
        sHtml += "</code></td><td>";
        // A script's type keyword in code type, the other names as words.
        sHtml += Meaning.m_bScriptKeyword ? "<code>" : "";
        AppendHtmlEscaped(sHtml, pName);
        sHtml += Meaning.m_bScriptKeyword ? "</code>" : "";
        // Goes through the whole catalogue again for each row of the table. A function can count
        // for several types, so the numbers don't add up to the number of functions.
        sHtml += "</td><td class=\"count\">" + std::to_string(CountFunctionsUsing(Meaning.m_iType)) +
                 "</td><td class=\"meaning\">";
        sHtml += Meaning.m_pMeaning;
        sHtml += "</td></tr>\n";
    }
    sHtml += "</tbody>\n</table></div>\n";
}
}

const char* KelManualCompanionPages::GetGuideLink()
{
    // Points to static storage, so the caller may keep the pointer and must not free it.
    return s_szGuideLink;
}

std::string KelManualCompanionPages::CreateIndexPage()
{
    return s_szIndexPage;
}

std::string KelManualCompanionPages::CreateInformationPage()
{
    const std::span<const KelCatalogueRow> AIRows = GetAIFunctionRows();
    const std::span<const KelCatalogueRow> DriverRows = GetDriverFunctionRows();

    std::string sHtml = s_szInformationStart;
    // The total and the two parts come from the same spans, so they agree and follow the
    // catalogue: 200 and 300 rows would read as 500, 200 and 300.
    sHtml += "<h1>Kel built-in functions</h1>\n<p>This manual describes the " +
             std::to_string(AIRows.size() + DriverRows.size()) +
             " built-in functions that Kel scripts can call: " + std::to_string(AIRows.size()) +
             " AI functions, for what characters do, sense and say, and " + std::to_string(DriverRows.size()) +
             " driver functions, for the level, its objects, the player, sound and camera, whose names begin "
             "with <code>D_</code>. The compiler writes it from its own catalogue of the functions, so it "
             "always matches the compiler that wrote it.</p>\n";
    // The order told here is that of ASCII: "A" to "Z" are 65 to 90, "_" is 95, "a" to "z" are 97
    // to 122. The sentence is fixed text, so it holds as long as the index is sorted by character
    // value.
    sHtml += "<p>The index lists every function by name; choose one to show its entry here. The "
             "names are in character order: capitals before <code>_</code>, <code>_</code> before small "
             "letters, so the <code>D_</code> names follow the names that begin with C.</p>\n";
    sHtml += "<p>To search the functions by name and description, or to read them on a small screen, open "
             "<a href=\"reference.html\" target=\"_top\">the reference page</a>, which shows all of them on one "
             "page, grouped by the first word of their names. How to write scripts is told in "
             "<a href=\"";
    sHtml += s_szGuideLink;
    sHtml += "\" target=\"_top\">the guide</a>.</p>\n";

    // The sample lines are written by hand and not taken from the catalogue, so a change to Wait
    // or D_AnimatedUVResetTime there has to be repeated here.
    sHtml += "<h2>How to read an entry</h2>\n<p>Each entry begins with the function's definition line:</p>\n"
             "<p><code class=\"line\">{i} Wait ({f} Time)</code></p>\n"
             "<p>First the code of the type of the value the function returns, then its name, then its "
             "parameters in parentheses, in the order a call passes them, each as the code of its type and "
             "its name. <code>Wait</code> takes one <code>float</code> named Time and returns an "
             "<code>int</code>: in a script, <code>Wait(1.5);</code> waits one and a half seconds. A function "
             "without parameters ends in <code>()</code>.</p>\n"
             "<p>A parameter position that has neither a type nor a name is written <code>{v} noname</code>:</p>\n"
             "<p><code class=\"line\">{i} D_AnimatedUVResetTime ({s} Dob name, {v} noname)</code></p>\n"
             "<p>A call must pass a value there, of any type. Parameter names may contain blanks; they are "
             "only names in the manual.</p>\n"
             "<dl>\n<dt>Description</dt><dd>What the function does.</dd>\n"
             "<dt>Parameter</dt><dd>One row per parameter: its name and what it means.</dd>\n"
             "<dt>Return</dt><dd>What the returned value means; &ldquo;No return value&rdquo; when it means "
             "nothing.</dd>\n</dl>\n";

    // The names are gathered before any is written, because the separators below depend on how
    // many there are. The vector holds pointers to the catalogue's own names, AI functions first,
    // then driver functions.
    std::vector<const char*> VariableArgumentNames;
    for (const std::span<const KelCatalogueRow> Rows : GetFamilies())
        for (const KelCatalogueRow& Row : Rows)
            if (Row.m_bVariableNumberOfArguments)
                VariableArgumentNames.push_back(Row.m_pName);
    // With no such function the whole paragraph is left out, rather than ending in an empty list.
    if (!VariableArgumentNames.empty())
    {
        sHtml += "<p>These functions take any number of arguments of any types, and the compiler checks none "
                 "of them: neither their number nor their types, not even at the parameters their definition "
                 "lines show: <span class=\"names\">";
        for (size_t i = 0; i < VariableArgumentNames.size(); ++i)
        {
            // Three names read "A, B and C": before i = 1 comes a comma, before i = 2 the "and",
            // since 2 + 1 equals the size. Two names give "A and B", and a single one has no
            // separator.
            if (i > 0)
                sHtml += i + 1 == VariableArgumentNames.size() ? " and " : ", ";
            AppendReferenceLink(sHtml, VariableArgumentNames[i]);
        }
        sHtml += "</span>.</p>\n";
    }

    // Prepares the reader for the two rows with the code {v}, which AppendTypeCodeTable writes for
    // UNDEFINED and VOID.
    sHtml += "<h2>Type codes</h2>\n<p>The definition lines write each type as a letter in braces. "
             "<code>{v}</code> stands for two things: no value of use, and no declared type. A type set like "
             "<code>int</code> is the word scripts declare variables with (<code>int n;</code>). Functions "
             "counts the built-in functions that return the type or take it.</p>\n";
    AppendTypeCodeTable(sHtml);

    // Also fixed text: the six names and the command lines must be kept in step with what the
    // compilers write. Links that lead to whole pages use "_top", so they don't open inside the
    // frame.
    sHtml += "<h2>The files of the manual</h2>\n<dl>\n"
             "<dt><a href=\"index.htm\" target=\"_top\"><code>index.htm</code></a></dt><dd>The page to open: the "
             "index and this frame.</dd>\n"
             "<dt><code>Contents.htm</code></dt><dd>The index.</dd>\n"
             "<dt><code>Manual.htm</code></dt><dd>All entries, in the index's order.</dd>\n"
             "<dt><code>Information.htm</code></dt><dd>This page.</dd>\n"
             "<dt><a href=\"reference.html\" target=\"_top\"><code>reference.html</code></a></dt><dd>Every "
             "function on one searchable page, for any screen.</dd>\n"
             "<dt><a href=\"guide.html\" target=\"_top\"><code>guide.html</code></a></dt><dd>The guide: how "
             "to write scripts, every message of the compiler, the common mistakes.</dd>\n</dl>\n"
             "<p><code>KelCompiler script.txt manual</code> writes <code>Contents.htm</code> and "
             "<code>Manual.htm</code> into the current folder; <code>kelc --manual DIR</code> writes all six "
             "files into <code>DIR</code>.</p>\n";
    // Closes the body and html elements that s_szInformationStart opened.
    sHtml += "</body>\n</html>\n";
    return sHtml;
}
