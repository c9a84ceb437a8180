/*
 * Builds the HTML reference of the built-in functions as one string, with the style and the search
 * script inside it. CreatePage works in two passes: it first gives out all ids, so that a text can
 * link to a function further down the page, and then appends the masthead, search box, navigation
 * and entries in page order. The ids come from one shared set, and the order in which they are
 * taken decides which element keeps the bare name. The script finds its data through the ids,
 * classes and data attributes the C++ code writes, so both sides must change together.
 */
#include "kelreferencepagecreator.h"

#include "kelhtmltext.h"
#include "kelreferencesearch.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace
{
// Ids of the page's own elements, which the script looks up. Each holds a
// "-", which no function name (an identifier) does; they are taken before any
// function's anchor, so they are always these.
const char s_szSearchBoxId[] = "search-box";
// The script's getElementById calls and the style's #no-match rule spell these ids out as literals
// of their own, so an id changed here must be changed there too.
const char s_szSearchInputId[] = "search-input";
const char s_szMatchCountId[] = "match-count";
const char s_szNoMatchId[] = "no-match";
// The navigation's id. The script does not look it up; it is reserved with the others so that no
// function, family or group can be given the same one.
const char s_szContentsId[] = "page-contents";
const char s_szResultsId[] = "search-results";

// Ends inside the open "layout" div, which CreatePage closes after the main element. The [hidden]
// rule needs its "!important": without it a display set by a class, as on ".search output" or
// ".params", could win over the hidden attribute. The scroll margin of the sections and entries
// keeps the target of a link from ending up under the sticky search box. On wide screens the grid
// areas are assigned to the header, the search box, nav and main, which must therefore stay direct
// children of the div.
const char s_szPageStart[] = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Kel built-in functions</title>
<style>
:root {
  color-scheme: light dark;
  --bg: #fbfbfc; --fg: #1c1d21; --muted: #5c5f6b; --line: #d8dae2;
  --card: #ffffff; --accent: #2457a6; --type: #7b3b98; --mark: #eef2fb;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #15161a; --fg: #e4e5ea; --muted: #a2a5b1; --line: #363944;
    --card: #1d1f25; --accent: #8db5f7; --type: #d6a4f2; --mark: #232a38;
  }
}
* { box-sizing: border-box; }
[hidden] { display: none !important; }
html { -webkit-text-size-adjust: 100%; }
body {
  margin: 0; background: var(--bg); color: var(--fg);
  font: 16px/1.5 system-ui, -apple-system, "Segoe UI", Roboto, "Noto Sans", "DejaVu Sans", sans-serif;
}
a { color: var(--accent); }
code, .sig { font-family: ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; font-size: 0.92em; }
.layout { max-width: 80rem; margin: 0 auto; padding: 0 1rem 3rem; }
.masthead { padding: 1.25rem 0 0.5rem; }
.masthead h1 { margin: 0 0 0.25rem; font-size: 1.6rem; line-height: 1.25; }
.masthead p { margin: 0.25rem 0; color: var(--muted); max-width: 48rem; }
nav { font-size: 0.9rem; }
nav h2 { font-size: 0.8rem; text-transform: uppercase; letter-spacing: 0.06em; color: var(--muted); margin: 1rem 0 0.25rem; }
nav h3 { font-size: 0.95rem; margin: 0.75rem 0 0.25rem; }
nav ul { list-style: none; margin: 0; padding: 0; display: flex; flex-wrap: wrap; gap: 0.25rem 0.35rem; }
nav li a { display: inline-block; color: var(--accent); padding: 0.05rem 0.5rem; border: 1px solid var(--line); border-radius: 1rem; text-decoration: none; background: var(--card); white-space: nowrap; }
nav .n, h2 .n, h3 .n { color: var(--muted); font-weight: normal; font-size: 0.85em; }
.search {
  position: sticky; top: 0; z-index: 1; background: var(--bg);
  padding: 0.75rem 0 0.5rem; border-bottom: 1px solid var(--line); margin-bottom: 0.5rem;
}
.search label { display: block; font-weight: 600; font-size: 0.9rem; margin-bottom: 0.25rem; }
.search input {
  width: 100%; font: inherit; padding: 0.45rem 0.6rem; border: 1px solid var(--line);
  border-radius: 0.4rem; background: var(--card); color: var(--fg);
}
.search output { display: block; color: var(--muted); font-size: 0.85rem; margin-top: 0.25rem; }
#no-match { color: var(--muted); font-style: italic; }
.family > h2 { font-size: 1.35rem; margin: 1.5rem 0 0.25rem; border-bottom: 2px solid var(--line); }
.family > p { margin: 0.25rem 0 0.75rem; color: var(--muted); }
.group > h3 { font-size: 1.05rem; margin: 1.25rem 0 0.5rem; }
.family, .group, .fn { scroll-margin-top: 8.5rem; }
.fn {
  background: var(--card); border: 1px solid var(--line); border-radius: 0.5rem;
  padding: 0.6rem 0.9rem; margin: 0 0 0.75rem; overflow-wrap: anywhere;
}
.fn:target { outline: 2px solid var(--accent); }
.fn h4 { margin: 0; font-size: 1.05rem; }
.fn h4 a { text-decoration: none; }
.sig { margin: 0.3rem 0 0.5rem; padding: 0.35rem 0.5rem; background: var(--mark); border-radius: 0.3rem; }
.type { color: var(--type); }
.fn-desc p { margin: 0.35rem 0; }
.params { margin: 0.5rem 0; display: grid; grid-template-columns: minmax(0, max-content) minmax(0, 1fr); gap: 0.2rem 0.9rem; }
.params dt { font-weight: 600; }
.params dt .type { font-weight: normal; }
.params dd { margin: 0; }
.no-params, .returns { margin: 0.4rem 0 0.1rem; }
.label { font-weight: 600; }
@media (max-width: 30rem) {
  .params { grid-template-columns: minmax(0, 1fr); }
  .params dd { margin: 0 0 0.35rem 0.9rem; }
}
@media (min-width: 62rem) {
  .layout {
    display: grid; grid-template-columns: 15rem minmax(0, 1fr); column-gap: 2rem;
    grid-template-areas: "head head" "nav search" "nav main"; grid-template-rows: auto auto 1fr;
  }
  .masthead { grid-area: head; }
  .search { grid-area: search; }
  nav {
    grid-area: nav; position: sticky; top: 0; align-self: start;
    max-height: 100vh; overflow-y: auto; padding-bottom: 1rem;
  }
  nav ul { display: block; }
  nav li a { border: 0; background: none; padding: 0.05rem 0; }
  main { grid-area: main; min-width: 0; }
}
</style>
</head>
<body>
<div class="layout">
)HTML";

// The search. It creates nothing the page needs without it: it only shows the
// search box, which stays hidden when scripts are off. Its rule is
// KelReferenceSearch's (kelreferencesearch.h), step for step; the page writes
// the same word lists (GetWordListsAsJavaScript) between the script's two
// halves. While a query is typed,
// the functions found stand in the results section, best first, and the
// families are hidden; an empty query puts every function back in its group.
const char s_szScriptStart[] = R"HTML(<script>
(function () {
  "use strict";
  var lists = )HTML";
// Begins with the ";" that ends "var lists = ". splitWords turns "D_GetHPValue" into d, get, hp,
// value. nameHolds finds "randomi" in random, int: the whole first word, then the start of the
// second. rankOf grades a query word 0 for the name, 2 for a parameter name, 4 for the
// description, plus 1 when only a synonym matched; one needed word without a match drops the
// function. apply moves the entry elements and never copies them, so ids stay unique; sending all
// of them home in page order first restores each group's order.
const char s_szScriptEnd[] = R"HTML(;
  var has = function (object, key) { return Object.prototype.hasOwnProperty.call(object, key); };
  var stopWords = {};
  lists.stopWords.forEach(function (word) { stopWords[word] = true; });

  // 0 separator, 1 capital, 2 small letter (or beyond ASCII), 3 digit.
  function kindOf(c) {
    if (c >= "A" && c <= "Z") return 1;
    if ((c >= "a" && c <= "z") || c > "\x7f") return 2;
    if (c >= "0" && c <= "9") return 3;
    return 0;
  }
  function splitWords(text) {
    var words = [];
    var word = "";
    for (var i = 0; i < text.length; i += 1) {
      var kind = kindOf(text[i]);
      if (kind === 0) {
        if (word !== "") words.push(word);
        word = "";
        continue;
      }
      if (word !== "") {
        var previous = kindOf(text[i - 1]);
        var digitMeetsLetter = (kind === 3) !== (previous === 3);
        var smallMeetsCapital = previous === 2 && kind === 1;
        var lastCapitalOfRun = previous === 1 && kind === 1 && i + 1 < text.length && kindOf(text[i + 1]) === 2;
        if (digitMeetsLetter || smallMeetsCapital || lastCapitalOfRun) {
          words.push(word);
          word = "";
        }
      }
      var c = text[i];
      word += c >= "A" && c <= "Z" ? String.fromCharCode(c.charCodeAt(0) + 32) : c;
    }
    if (word !== "") words.push(word);
    return words;
  }
  function beginsWith(word, start) { return word.substring(0, start.length) === start; }
  function someWordBeginsWith(words, form) {
    return words.some(function (word) { return beginsWith(word, form); });
  }
  // Whether the form begins at the start of a word of the name and runs on
  // over the words after it (only over whole words of two letters or more);
  // marks the words it touches.
  function nameHolds(words, form, touched) {
    var holds = false;
    for (var i = 0; i < words.length; i += 1) {
      var done = 0;
      var j = i;
      while (j < words.length && done < form.length) {
        var rest = form.substring(done);
        var word = words[j];
        if (rest.length <= word.length ? !beginsWith(word, rest)
                                       : word.length < 2 || rest.substring(0, word.length) !== word) break;
        done += Math.min(rest.length, word.length);
        j += 1;
      }
      if (done === form.length && j > i) {
        holds = true;
        if (!touched) return true;
        for (var k = i; k < j; k += 1) touched[k] = true;
      }
    }
    return holds;
  }
  function prepare(text) {
    var query = { words: [], joined: "" };
    var allStopWords = true;
    splitWords(text).forEach(function (word) {
      query.joined += word;
      var needed = !has(stopWords, word);
      allStopWords = allStopWords && !needed;
      query.words.push({ forms: [word].concat(has(lists.synonyms, word) ? lists.synonyms[word] : []), needed: needed });
    });
    if (allStopWords) query.words.forEach(function (word) { word.needed = true; });
    return query;
  }
  // [whole name, worst grade, grade sum, unmatched name words], or null.
  function rankOf(entry, query) {
    var whole = query.joined !== "" && query.joined === entry.joinedName ? 0 : 1;
    var places = [
      function (form) { return nameHolds(entry.nameWords, form); },
      function (form) { return entry.parameterWords.some(function (words) { return nameHolds(words, form); }); },
      function (form) { return someWordBeginsWith(entry.descriptionWords, form); },
    ];
    var worst = 0;
    var sum = 0;
    for (var w = 0; w < query.words.length && whole === 1; w += 1) {
      var word = query.words[w];
      if (!word.needed) continue;
      var grade = -1;
      for (var place = 0; place < places.length && grade < 0; place += 1)
        for (var f = 0; f < word.forms.length && grade < 0; f += 1)
          if (places[place](word.forms[f])) grade = place * 2 + (f === 0 ? 0 : 1);
      if (grade < 0) return null;
      worst = Math.max(worst, grade);
      sum += grade;
    }
    var touched = entry.nameWords.map(function () { return false; });
    query.words.forEach(function (word) {
      word.forms.forEach(function (form) { nameHolds(entry.nameWords, form, touched); });
    });
    return [whole, worst, sum, touched.filter(function (t) { return !t; }).length];
  }
  function compare(first, second) {
    for (var i = 0; i < 4; i += 1)
      if (first.rank[i] !== second.rank[i]) return first.rank[i] - second.rank[i];
    if (first.entry.name !== second.entry.name) return first.entry.name < second.entry.name ? -1 : 1;
    return first.entry.index - second.entry.index;
  }

  var box = document.getElementById("search-box");
  var input = document.getElementById("search-input");
  var count = document.getElementById("match-count");
  var noMatch = document.getElementById("no-match");
  var results = document.getElementById("search-results");
  var families = document.querySelectorAll(".family");
  var entries = Array.prototype.map.call(document.querySelectorAll(".fn"), function (element, index) {
    var name = element.querySelector(".fn-name").textContent;
    var nameWords = splitWords(name);
    var parameters = element.getAttribute("data-params");
    var descriptionWords = [];
    splitWords(element.querySelector(".fn-desc").textContent).forEach(function (word) {
      if (descriptionWords.indexOf(word) === -1) descriptionWords.push(word);
    });
    return {
      element: element, index: index, name: name, home: element.parentNode, nameWords: nameWords,
      joinedName: nameWords.join(""), descriptionWords: descriptionWords,
      parameterWords: parameters ? parameters.split("|").map(splitWords) : [],
    };
  });
  var followers = document.querySelectorAll("[data-for]");
  var counters = document.querySelectorAll("[data-count-of]");
  var searching = false;
  function apply() {
    var query = prepare(input.value);
    var found = [];
    if (query.words.length > 0) {
      entries.forEach(function (entry) {
        var rank = rankOf(entry, query);
        if (rank) found.push({ entry: entry, rank: rank });
      });
      found.sort(compare);
    }
    searching = query.words.length > 0;
    // Every function back home, in page order; then the ones found, in order.
    entries.forEach(function (entry) { entry.home.appendChild(entry.element); });
    found.forEach(function (match) { results.appendChild(match.entry.element); });
    results.hidden = found.length === 0;
    Array.prototype.forEach.call(families, function (family) { family.hidden = searching; });
    // The groups' counts: what the search found in each, or all of them.
    var inGroup = {};
    entries.forEach(function (entry) { if (!searching) inGroup[entry.home.id] = (inGroup[entry.home.id] || 0) + 1; });
    found.forEach(function (match) { inGroup[match.entry.home.id] = (inGroup[match.entry.home.id] || 0) + 1; });
    function countOf(element) {
      if (has(inGroup, element.id)) return inGroup[element.id];
      var total = 0;
      Array.prototype.forEach.call(element.querySelectorAll(".group"), function (group) { total += inGroup[group.id] || 0; });
      return total;
    }
    Array.prototype.forEach.call(followers, function (element) {
      element.hidden = countOf(document.getElementById(element.getAttribute("data-for"))) === 0;
    });
    Array.prototype.forEach.call(counters, function (counter) {
      counter.textContent = String(countOf(document.getElementById(counter.getAttribute("data-count-of"))));
    });
    var total = entries.length + (entries.length === 1 ? " function" : " functions");
    count.textContent = searching ? found.length + " of " + total : total;
    noMatch.hidden = !searching || found.length !== 0;
  }
  input.addEventListener("input", apply);
  // A link to a place on the page leaves the search, so that its target is
  // where it belongs and shown.
  document.addEventListener("click", function (event) {
    var link = event.target.closest && event.target.closest("a[href^='#']");
    if (link && searching) {
      input.value = "";
      apply();
    }
  });
  document.addEventListener("keydown", function (event) {
    if (event.key === "/" && document.activeElement !== input) {
      event.preventDefault();
      input.focus();
    }
  });
  box.hidden = false;
  apply();
})();
</script>
)HTML";

// Closes the body and html elements that s_szPageStart opens.
const char s_szPageEnd[] = "</body>\n</html>\n";

// One titled section of a family. It holds indices and not rows, because the same index also finds
// the function's anchor in CreatePage's EntryIds.
struct KelGroup
{
    // The leading word the functions share, or "Others". It is the heading and also part of the
    // id.
    std::string m_sTitle;
    // Empty when MakeGroups returns; CreatePage fills it in once every function has its anchor.
    std::string m_sId;
    std::vector<size_t> m_Rows; // indices into the family's rows, in name order
};

// Anchors. Every id on the page is unique. A function's anchor is its name,
// with each character that is not a letter, a digit or "_" (a blank, say)
// written as "-"; function names are identifiers, so in practice the anchor
// is the name itself: reference.html#Wait. A name seen before (a second row
// of one name, or two names that differ only where a "-" stands in) gets
// "-2", "-3", ..., the first that is free; the first row of a name in
// catalogue order keeps the bare name. The page's own ids are taken first,
// the families' and groups' ids after every function, so a function's anchor
// never depends on how the page is grouped.
std::string TakeId(std::set<std::string>& UsedIds, std::string_view Wanted)
{
    // The cleaned form of the wanted id. The loop below starts from it again on each try, which
    // gives "Wait-3" and not "Wait-2-3".
    std::string sBase;
    // The cast keeps isalnum defined for bytes above 127, which are negative where char is signed.
    for (const char c : Wanted)
        sBase += (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? c : '-';
    // A row without a name still needs an id, since an empty one would be no valid anchor: the
    // first such row gets "-", the next "--2".
    if (sBase.empty())
        sBase.push_back('-'); // (not = "-": GCC 12 warns wrongly of an overlap)
    // The numbered form may itself be taken. With "Wait", "Wait 2" and "Wait" in this order, the
    // second becomes "Wait-2", so the third finds "Wait" and "Wait-2" in use and gets "Wait-3".
    std::string sId = sBase;
    for (int iRepeat = 2; UsedIds.count(sId) != 0; ++iRepeat)
    {
        sId = sBase;
        sId += '-';
        sId += std::to_string(iRepeat);
    }
    // Recorded before returning, so that the next call sees it; this is what keeps the ids unique.
    UsedIds.insert(sId);
    return sId;
}

// A null name becomes an empty view, because a string_view must not be built from a null pointer.
// The view refers to the row's own text and copies nothing, so it is valid only as long as that
// text.
std::string_view RowName(const KelCatalogueRow& Row)
{
    return Row.m_pName ? std::string_view(Row.m_pName) : std::string_view();
}

// The typed positions come first and are the ones with names.
int CountNamedArguments(const KelCatalogueRow& Row)
{
    // Stops at the first position without a name. The test against g_ciMaxCatalogueArguments
    // stands before the array access, so that a row that declares more arguments than the table
    // lists is not read past that limit. Five declared arguments with names on the first three
    // give 3.
    int iNamed = 0;
    while (iNamed < Row.m_iNumberOfArguments && iNamed < g_ciMaxCatalogueArguments && Row.m_Arguments[iNamed].m_pName)
        ++iNamed;
    return iNamed;
}

// The argument at a declared position; positions past the listed ones have
// no type and no name.
KelCatalogueArgument GetArgument(const KelCatalogueRow& Row, int iPosition)
{
    // Callers may ask for each declared position, also one past the named ones; the empty argument
    // returned there is what makes them print a type without a name.
    if (iPosition < CountNamedArguments(Row))
        return Row.m_Arguments[iPosition];
    return KelCatalogueArgument{};
}

// The type name goes in unescaped, so GetTypeName must return plain text without characters that
// are special in HTML.
void AppendType(std::string& sHtml, int iType)
{
    sHtml += "<span class=\"type\">";
    sHtml += KelReferencePageCreator::GetTypeName(iType);
    sHtml += "</span>";
}

// Writes the line in the form "type Name(type First, type Second, ...)". Names are escaped, types
// are wrapped by AppendType.
void AppendSignature(std::string& sHtml, const KelCatalogueRow& Row)
{
    sHtml += "<p class=\"sig\"><code>";
    AppendType(sHtml, Row.m_iReturnType);
    sHtml += " ";
    AppendHtmlEscaped(sHtml, RowName(Row));
    sHtml += "(";
    for (int i = 0; i < Row.m_iNumberOfArguments; ++i)
    {
        if (i > 0)
            sHtml += ", ";
        const KelCatalogueArgument Argument = GetArgument(Row, i);
        AppendType(sHtml, Argument.m_iType);
        // A position without a name shows its type alone, with no blank after it.
        if (Argument.m_pName)
        {
            sHtml += " ";
            AppendHtmlEscaped(sHtml, Argument.m_pName);
        }
    }
    // The comma is needed only after a declared argument: a function with nothing but further
    // arguments reads "Name(...)".
    if (Row.m_bVariableNumberOfArguments)
        sHtml += Row.m_iNumberOfArguments > 0 ? ", ..." : "...";
    sHtml += ")</code></p>\n";
}

// (AppendTextWithLinks is below.)
void AppendTextWithLinks(std::string& sHtml, std::string_view Text, const std::map<std::string_view, std::string>& Anchors,
                         std::string_view Self);

// Writes the parameter list of an entry. It needs the anchors because a parameter's description
// may name other functions, which become links.
void AppendParameters(std::string& sHtml, const KelCatalogueRow& Row, const std::map<std::string_view, std::string>& Anchors)
{
    // A function that declares no argument but takes a variable number is not "none"; it goes on
    // to the list and gets the "..." row alone.
    if (Row.m_iNumberOfArguments == 0 && !Row.m_bVariableNumberOfArguments)
    {
        sHtml += "<p class=\"no-params\"><span class=\"label\">Parameters</span> none</p>\n";
        return;
    }
    sHtml += "<dl class=\"params\">\n";
    for (int i = 0; i < Row.m_iNumberOfArguments; ++i)
    {
        const KelCatalogueArgument Argument = GetArgument(Row, i);
        sHtml += "<dt>";
        if (Argument.m_pName)
            AppendHtmlEscaped(sHtml, Argument.m_pName);
        else
            sHtml += "(no name)";
        sHtml += " ";
        AppendType(sHtml, Argument.m_iType);
        sHtml += "</dt><dd>";
        // Three cases: a description is written with links; a parameter with a name but no
        // description leaves the cell empty; one with neither gets the fixed sentence.
        if (Argument.m_pDescription)
            AppendTextWithLinks(sHtml, Argument.m_pDescription, Anchors, RowName(Row));
        else if (!Argument.m_pName)
            sHtml += "A value of any type; the position has no documented meaning.";
        sHtml += "</dd>\n";
    }
    if (Row.m_bVariableNumberOfArguments)
        sHtml += "<dt>...</dt><dd>Any number of further arguments of any types. The compiler checks no "
                 "argument of this function: neither their number nor their types, not even at the parameters "
                 "above.</dd>\n";
    sHtml += "</dl>\n";
}

// The anchors of the functions, by name: the first row of a name.
using KelAnchors = std::map<std::string_view, std::string>;

// A catalogue text as HTML (AppendCatalogueTextAsHtml), each name of another
// function in it a link to that function's entry. A name is a whole
// identifier that is a function's name; the function's own name stays text.
void AppendTextWithLinks(std::string& sHtml, std::string_view Text, const KelAnchors& Anchors, std::string_view Self)
{
    // The same characters that TakeId keeps in an anchor, with the same cast for bytes above 127.
    const auto IsIdentifierCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    // Start of the text not yet written; everything before it is already in sHtml. For "Like Wait,
    // but" with Wait known, the word is found at 5 to 9: "Like " is written, then the link,
    // uiPlain becomes 9, and ", but" follows after the loop.
    size_t uiPlain = 0;
    for (size_t i = 0; i < Text.size();)
    {
        // A word starts only where no identifier character stands before it, so a function's name
        // inside a longer identifier is never linked: "Wait" is not found in "WaitLong".
        if (!IsIdentifierCharacter(Text[i]) || (i > 0 && IsIdentifierCharacter(Text[i - 1])))
        {
            ++i;
            continue;
        }
        size_t uiEnd = i;
        while (uiEnd < Text.size() && IsIdentifierCharacter(Text[uiEnd]))
            ++uiEnd;
        // The whole identifier is looked up, with its case: "wait" does not match a function
        // "Wait".
        const std::string_view Word = Text.substr(i, uiEnd - i);
        const auto Anchor = Anchors.find(Word);
        // Not inside the catalogue's markup ("<br>", "</p>").
        const bool bInMarkup = (i > 0 && Text[i - 1] == '<') || (i > 1 && Text[i - 1] == '/' && Text[i - 2] == '<');
        // When the word gets no link, uiPlain stays where it is and the word goes out with the
        // next plain piece. A link inside markup would cut a tag such as "<br>" in two, and
        // neither half would reach AppendCatalogueTextAsHtml whole.
        if (Anchor != Anchors.end() && Word != Self && !bInMarkup)
        {
            AppendCatalogueTextAsHtml(sHtml, Text.substr(uiPlain, i - uiPlain));
            // The anchor needs no escaping, as TakeId leaves only letters, digits, "_" and "-" in
            // it.
            sHtml += "<a class=\"fn-ref\" href=\"#" + Anchor->second + "\">";
            AppendHtmlEscaped(sHtml, Word);
            sHtml += "</a>";
            uiPlain = uiEnd;
        }
        // Continues after the word whether it was linked or not. The loop has no other step, so
        // without this line it would not end.
        i = uiEnd;
    }
    // The rest after the last link, or the whole text when there was none. When a link ends the
    // text, uiPlain equals its size and the piece is empty, which substr allows.
    AppendCatalogueTextAsHtml(sHtml, Text.substr(uiPlain));
}

// Writes one function as an article. The classes "fn", "fn-name" and "fn-desc" are what the script
// selects by; it reads the name and the searchable description from the elements' text.
void AppendEntry(std::string& sHtml, const KelCatalogueRow& Row, const std::string& sId, const KelAnchors& Anchors)
{
    // The parameter names for the search, "|" between them.
    std::string sParameters;
    // Only named arguments count, so no null name is appended. Two parameters "Target" and "Speed"
    // give "Target|Speed", which the script splits at the "|" and then into words.
    for (int i = 0; i < CountNamedArguments(Row); ++i)
    {
        sParameters += i > 0 ? "|" : "";
        sParameters += Row.m_Arguments[i].m_pName;
    }
    sHtml += "<article class=\"fn\" id=\"" + sId + "\"";
    // Without named parameters the attribute is left out; the script then takes the list as empty.
    if (!sParameters.empty())
    {
        sHtml += " data-params=\"";
        AppendHtmlEscaped(sHtml, sParameters);
        sHtml += "\"";
    }
    // The heading links to its own entry, which lets a reader copy the address of this function.
    sHtml += ">\n<h4><a class=\"fn-name\" href=\"#" + sId + "\">";
    AppendHtmlEscaped(sHtml, RowName(Row));
    sHtml += "</a></h4>\n";
    AppendSignature(sHtml, Row);
    // The script searches the text of this div only. The parameters' descriptions and the return
    // text stand outside it and do not affect the matches.
    sHtml += "<div class=\"fn-desc\"><p>";
    if (Row.m_pDescription)
        AppendTextWithLinks(sHtml, Row.m_pDescription, Anchors, RowName(Row));
    sHtml += "</p></div>\n";
    AppendParameters(sHtml, Row, Anchors);
    sHtml += "<p class=\"returns\"><span class=\"label\">Returns</span> ";
    AppendType(sHtml, Row.m_iReturnType);
    // Without a text, null or empty, the type stands alone and no colon is left hanging.
    if (Row.m_pReturnValueDescription && *Row.m_pReturnValueDescription)
    {
        sHtml += ": ";
        AppendTextWithLinks(sHtml, Row.m_pReturnValueDescription, Anchors, RowName(Row));
    }
    sHtml += "</p>\n</article>\n";
}

// The number of functions in the element of the id; the filter keeps it to
// the number shown.
void AppendCount(std::string& sHtml, size_t uiCount, const std::string& sId)
{
    // The id may be a group's or a family's: the script shows a group's own count and adds up the
    // groups for a family.
    sHtml += " <span class=\"n\" data-count-of=\"" + sId + "\">" + std::to_string(uiCount) + "</span>";
}

// A family's groups: one per leading word of at least m_ciMinGroupSize
// functions, in the words' order, then "Others" for the rest. Every group
// lists its functions by name; rows of one name keep their catalogue order.
std::vector<KelGroup> MakeGroups(const KelReferencePageCreator::Family& TheFamily)
{
    // The map's order is the order of the groups: by character code, so capitals come before small
    // letters.
    std::map<std::string, std::vector<size_t>> ByWord;
    // Indices go in ascending, which gives rows of one name their catalogue order; the stable sort
    // below keeps it.
    for (size_t i = 0; i < TheFamily.m_Rows.size(); ++i)
        ByWord[KelReferencePageCreator::GetGroupWord(RowName(TheFamily.m_Rows[i]))].push_back(i);

    std::vector<KelGroup> Groups;
    // Collects the rows of all words that are too rare for a group of their own. It is added after
    // the loop and so comes last, whatever the other titles are.
    KelGroup Others{"Others", "", {}};
    for (auto& [sWord, Rows] : ByWord)
    {
        // Moving the rows out is fine here, as the map is not read again after this loop.
        if (Rows.size() >= KelReferencePageCreator::m_ciMinGroupSize)
            Groups.push_back(KelGroup{sWord, "", std::move(Rows)});
        else
            Others.m_Rows.insert(Others.m_Rows.end(), Rows.begin(), Rows.end());
    }
    // No "Others" section appears when every word had enough functions.
    if (!Others.m_Rows.empty())
        Groups.push_back(std::move(Others));
    for (KelGroup& Group : Groups)
    {
        // Matters most for "Others", which is several words' lists joined one after the other.
        // Being stable, the sort leaves the row with the bare anchor before its "-2" namesake.
        std::stable_sort(Group.m_Rows.begin(), Group.m_Rows.end(),
                         [&](size_t uiFirst, size_t uiSecond)
                         { return RowName(TheFamily.m_Rows[uiFirst]) < RowName(TheFamily.m_Rows[uiSecond]); });
    }
    return Groups;
}
}

// The families in page order. This order also decides anchors: if a name were in both, the AI row
// would keep the bare one. The key "ai" or "driver" begins the ids of the family and its groups,
// and the second text is the form used inside the masthead's sentence.
std::vector<KelReferencePageCreator::Family> KelReferencePageCreator::GetCatalogueFamilies()
{
    return {
        Family{"AI functions", "AI functions", "ai", "What characters do, sense and say.", GetAIFunctionRows()},
        Family{"Driver functions", "driver functions", "driver",
               "The level, its objects, the player, sound and camera. Their names begin with D_.",
               GetDriverFunctionRows()},
    };
}

const char* KelReferencePageCreator::GetTypeName(int iType)
{
    return GetScriptTypeName(iType);
}

// Returns the leading word of a name together with a prefix of capitals and "_", if there is one:
// "D_GetPosition" gives "D_Get", "RandomInt" gives "Random", "AIState" gives "AI". MakeGroups puts
// functions with equal results together.
std::string KelReferencePageCreator::GetGroupWord(std::string_view Name)
{
    const auto IsUpper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
    const auto IsLower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
    const auto IsDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };

    size_t uiStart = 0;
    const size_t uiUnderscore = Name.find('_');
    // Only capitals before the first "_" make a prefix. "Get_Name" has small letters there, so its
    // word starts at 0 and is "Get"; a name that begins with "_" has no prefix either.
    if (uiUnderscore != std::string_view::npos && uiUnderscore > 0 &&
        std::all_of(Name.begin(), Name.begin() + static_cast<std::ptrdiff_t>(uiUnderscore), IsUpper))
        uiStart = uiUnderscore + 1;

    size_t uiEnd = uiStart;
    if (uiEnd < Name.size() && IsUpper(Name[uiEnd]))
    {
        // Runs over all capitals first; the length of the run then tells an abbreviation from an
        // ordinary word.
        while (uiEnd < Name.size() && IsUpper(Name[uiEnd]))
            ++uiEnd;
        // In "AIState" the run is "AIS" and a small letter follows, so the "S" is given back to
        // the next word. In "HP2" a digit follows, so the run stays "HP" and the digit is left
        // out.
        if (uiEnd - uiStart > 1)
        {
            // A run of capitals: an abbreviation, up to the capital that
            // begins the next word.
            if (uiEnd < Name.size() && IsLower(Name[uiEnd]))
                --uiEnd;
        }
        else
        {
            // Digits belong to the word here: "Wave2Start" gives "Wave2".
            while (uiEnd < Name.size() && (IsLower(Name[uiEnd]) || IsDigit(Name[uiEnd])))
                ++uiEnd;
        }
    }
    else
    {
        // The word begins with no capital, as in "getItem", which gives "get".
        while (uiEnd < Name.size() && (IsLower(Name[uiEnd]) || IsDigit(Name[uiEnd])))
            ++uiEnd;
    }
    // No letter or digit was found where the word should start, as in "D_" or "_Name"; the name is
    // then its own group word.
    if (uiEnd == uiStart)
        return std::string(Name);
    // Cut from 0 and not from uiStart, so that the prefix stays part of the word.
    return std::string(Name.substr(0, uiEnd));
}

std::string KelReferencePageCreator::CreatePage(const std::vector<Family>& Families)
{
    // The order of the calls to TakeId is fixed: the page's ids, then the functions, then families
    // and groups. Taking the groups earlier could change a function's anchor and break links from
    // outside.
    std::set<std::string> UsedIds;
    for (const char* pId :
         {s_szSearchBoxId, s_szSearchInputId, s_szMatchCountId, s_szNoMatchId, s_szContentsId, s_szResultsId})
        TakeId(UsedIds, pId);

    // Runs parallel to the families and their rows: EntryIds[f][r] is the anchor of
    // Families[f].m_Rows[r].
    std::vector<std::vector<std::string>> EntryIds;
    size_t uiTotal = 0;
    for (const Family& TheFamily : Families)
    {
        std::vector<std::string>& Ids = EntryIds.emplace_back();
        for (const KelCatalogueRow& Row : TheFamily.m_Rows)
            Ids.push_back(TakeId(UsedIds, RowName(Row)));
        // Counts rows, so two rows of one name are two functions in the masthead.
        uiTotal += TheFamily.m_Rows.size();
    }
    // Must be complete before the first entry is written, since a description may name a function
    // that comes later. emplace keeps what is there already, so a name with several rows links to
    // the first. The keys are views of the rows' names, which must outlive the map.
    KelAnchors Anchors;
    for (size_t f = 0; f < Families.size(); ++f)
        for (size_t r = 0; r < Families[f].m_Rows.size(); ++r)
            Anchors.emplace(RowName(Families[f].m_Rows[r]), EntryIds[f][r]);
    std::vector<std::string> FamilyIds;
    std::vector<std::vector<KelGroup>> FamilyGroups;
    for (const Family& TheFamily : Families)
    {
        // Gives "ai-functions" and "driver-functions", and below for the groups ids such as
        // "driver-D_Get".
        FamilyIds.push_back(TakeId(UsedIds, TheFamily.m_sKey + "-functions"));
        // The reference is used only within this turn of the loop, because the next emplace_back
        // may move the elements.
        std::vector<KelGroup>& Groups = FamilyGroups.emplace_back(MakeGroups(TheFamily));
        for (KelGroup& Group : Groups)
            Group.m_sId = TakeId(UsedIds, TheFamily.m_sKey + "-" + Group.m_sTitle);
    }

    std::string sHtml = s_szPageStart;
    sHtml += "<header class=\"masthead\">\n<h1>Kel built-in functions</h1>\n<p>The " + std::to_string(uiTotal) +
             " functions that Kel scripts can call";
    for (size_t f = 0; f < Families.size(); ++f)
    {
        // Joins the parts as a sentence: with two families the text reads ": 3 AI functions and 2
        // driver functions", with three the first two are parted by a comma.
        sHtml += f == 0 ? ": " : (f + 1 == Families.size() ? " and " : ", ");
        sHtml += std::to_string(Families[f].m_Rows.size()) + " ";
        AppendHtmlEscaped(sHtml, Families[f].m_sInSentence);
    }
    sHtml += ". Each entry shows the function's signature in script types, what it does, its parameters and "
             "its result.</p>\n<p><a href=\"index.htm\">The manual with its index</a> &middot; "
             "<a href=\"Information.htm\">How to read the manual</a> &middot; "
             "<a href=\"guide.html\">The guide to writing scripts</a></p>\n</header>\n";

    // Written hidden; the script shows it as its last steps, so that without scripts no dead
    // search box appears.
    sHtml += "<div class=\"search\" id=\"" + std::string(s_szSearchBoxId) + "\" role=\"search\" hidden>\n<label for=\"" +
             s_szSearchInputId + "\">Find a function</label>\n<input type=\"search\" id=\"" + s_szSearchInputId +
             "\" placeholder=\"What it does, or words of its name: wait, distance to the player\" autocomplete=\"off\" spellcheck=\"false\">\n"
             "<output id=\"" +
             s_szMatchCountId + "\" for=\"" + s_szSearchInputId + "\" aria-live=\"polite\"></output>\n</div>\n";
    sHtml += "<nav id=\"" + std::string(s_szContentsId) + "\" aria-label=\"Groups of functions\">\n<h2>Groups</h2>\n";
    for (size_t f = 0; f < Families.size(); ++f)
    {
        // data-for names the section this block leads to. The script hides the block while a
        // search finds nothing in that section, and the same holds for the group links below.
        sHtml += "<div data-for=\"" + FamilyIds[f] + "\">\n<h3><a href=\"#" + FamilyIds[f] + "\">";
        AppendHtmlEscaped(sHtml, Families[f].m_sTitle);
        sHtml += "</a></h3>\n<ul>\n";
        for (const KelGroup& Group : FamilyGroups[f])
        {
            sHtml += "<li data-for=\"" + Group.m_sId + "\"><a href=\"#" + Group.m_sId + "\">";
            AppendHtmlEscaped(sHtml, Group.m_sTitle);
            AppendCount(sHtml, Group.m_Rows.size(), Group.m_sId);
            sHtml += "</a></li>\n";
        }
        sHtml += "</ul>\n</div>\n";
    }
    sHtml += "</nav>\n<main>\n";

    sHtml += "<p id=\"" + std::string(s_szNoMatchId) + "\" hidden>No function matches.</p>\n";
    // Stays empty in the file; the script moves the matching articles in here and back to their
    // groups.
    sHtml += "<section id=\"" + std::string(s_szResultsId) + "\" aria-label=\"Functions found, best first\" hidden>" +
             "</section>\n";

    for (size_t f = 0; f < Families.size(); ++f)
    {
        const Family& TheFamily = Families[f];
        sHtml += "<section class=\"family\" id=\"" + FamilyIds[f] + "\">\n<h2>";
        AppendHtmlEscaped(sHtml, TheFamily.m_sTitle);
        AppendCount(sHtml, TheFamily.m_Rows.size(), FamilyIds[f]);
        sHtml += "</h2>\n<p>";
        AppendHtmlEscaped(sHtml, TheFamily.m_sIntroduction);
        sHtml += "</p>\n";
        for (const KelGroup& Group : FamilyGroups[f])
        {
            sHtml += "<section class=\"group\" id=\"" + Group.m_sId + "\">\n<h3>";
            AppendHtmlEscaped(sHtml, Group.m_sTitle);
            AppendCount(sHtml, Group.m_Rows.size(), Group.m_sId);
            sHtml += "</h3>\n";
            // The group lists its rows by name, while uiRow is still the catalogue index, so each
            // row meets the anchor it was given in the first pass.
            for (const size_t uiRow : Group.m_Rows)
                AppendEntry(sHtml, TheFamily.m_Rows[uiRow], EntryIds[f][uiRow], Anchors);
            sHtml += "</section>\n";
        }
        sHtml += "</section>\n";
    }
    // Closes main and the "layout" div from s_szPageStart.
    sHtml += "</main>\n</div>\n";
    // The script runs as soon as the browser reads it and looks up the box, the sections and the
    // entries at once, so it must come after all of them.
    sHtml += s_szScriptStart;
    // Has to be a single JavaScript expression, as it stands between "var lists = " and ";". The
    // script reads its stopWords and synonyms.
    sHtml += KelReferenceSearch::GetWordListsAsJavaScript();
    sHtml += s_szScriptEnd;
    sHtml += s_szPageEnd;
    return sHtml;
}
