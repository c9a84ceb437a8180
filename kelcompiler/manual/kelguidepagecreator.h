#ifndef KELGUIDEPAGECREATOR_H
#define KELGUIDEPAGECREATOR_H

#include <string>
#include <string_view>

// Makes "guide.html": the script writer's guide (docs/guide.md, turned into
// HTML at build time) as a page of the manual folder, self-contained (inline
// style, no script, nothing loaded from elsewhere), light or dark as the
// reader's system is. A bar at the top links to the manual's pages. Every
// heading gets the id that the guide's own links use, the one GitHub gives it
// (GetHeadingId), so "#common-mistakes" reaches its section here as it does
// where the Markdown is shown.
class KelGuidePageCreator
{
public:
    // The page for the guide as built into the program.
    static std::string CreatePage();
    // The page for a guide body given as HTML (what cmark-gfm writes).
    static std::string CreatePage(std::string_view BodyHtml);

    // The id of a heading from its text (markup already removed): small
    // letters; every character but letters, digits, "-", "_" and blanks
    // left out; each blank a "-". "`if`, `else` and blocks" gives
    // "if-else-and-blocks", "`1 + 2 * 3` is 9" gives "1--2--3-is-9".
    // Characters beyond ASCII are kept.
    static std::string GetHeadingId(std::string_view HeadingText);

    // The body with an id on every heading (<h1> to <h6>), a heading whose
    // id was taken before getting "-1", "-2", ...
    static std::string AddHeadingIds(std::string_view BodyHtml);
};

#endif
