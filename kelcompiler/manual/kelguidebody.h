#ifndef KELGUIDEBODY_H
#define KELGUIDEBODY_H

#include <string_view>

// The script writer's guide, docs/guide.md, as HTML (what cmark-gfm makes of
// it, tables included), made at build time (kelembedguide.cmake). Headings
// have no ids yet: KelGuidePageCreator gives them theirs.
std::string_view GetGuideBodyHtml();

#endif
