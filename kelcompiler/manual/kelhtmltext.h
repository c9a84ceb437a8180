#ifndef KELHTMLTEXT_H
#define KELHTMLTEXT_H

#include <string>
#include <string_view>

// Texts put into the manual's own HTML pages (index.htm, Information.htm,
// reference.html). Manual.htm and Contents.htm do not use these: they carry
// the catalogue's texts exactly as written.

// Appends Text with "&", "<", ">", '"' and "'" written as character
// references, so that it reads as itself in element content and in a quoted
// attribute value.
void AppendHtmlEscaped(std::string& sHtml, std::string_view Text);

// Appends a catalogue description as HTML. The catalogue's texts are plain
// text with two pieces of markup in them: "<br>" (also "<br/>", "<br />") for
// a line break and "<p>" for a new paragraph ("</p>" ends one), in any case.
// These become a <br> and a paragraph break; every other character is
// escaped, so a "<" or "&" in a description reads as itself and no other tag
// reaches the page. The result is meant for the inside of a <p> element.
void AppendCatalogueTextAsHtml(std::string& sHtml, std::string_view Text);

#endif
