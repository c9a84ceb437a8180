#ifndef KELSEARCHWORDS_H
#define KELSEARCHWORDS_H

// The words the search of the built-in functions (KelReferenceSearch) knows
// beside the catalogue's own texts. Keep both lists small, lower case, and
// every entry checked against the catalogue (kelreferencesearch_test.cpp
// holds them to that).

// Little words of a request ("make the unit wait", "distance to the
// player"): a function need not contain them to be found, and one that does
// ranks higher. A query of nothing but these words searches for them as for
// any other word. "unit" and "npc" are what writers call the character a
// script runs on, which nearly every function acts on; "make" and "get" begin
// many names (MakePoint, GetArg) and still rank those first.
inline constexpr const char* g_apSearchStopWords[] = {
    "a",    "an",   "the",  "to",  "of",  "for",  "from", "in",   "into", "on",  "at",
    "by",   "with", "and",  "or",  "is",  "are",  "be",   "it",   "its",  "this", "that",
    "my",   "me",   "i",    "how", "do",  "does", "can",  "make", "let",  "get", "unit",
    "npc",
};

// Words writers look for that the catalogue's texts do not use for the thing
// they mean (or use only now and then), each with the catalogue's word for
// it. A query word in a group's list also finds the
// functions that contain the group's word, ranked after those that contain
// the query word itself where both match in the same place.
struct KelSearchSynonymGroup
{
    const char* m_pWord;             // the catalogue's word
    const char* m_apWriterWords[5];  // the writer's words for it; unused slots null
};

inline constexpr KelSearchSynonymGroup g_SearchSynonymGroups[] = {
    {"wait", {"delay", "pause", "sleep"}},
    {"distance", {"far", "near", "range"}},
    {"character", {"player", "person", "people", "actor", "enemy"}},
    {"random", {"chance", "dice", "luck"}},
    {"say", {"speak", "talk", "dialogue", "shout"}},
    {"print", {"log", "console", "trace"}},
    {"sound", {"audio", "sfx", "noise"}},
    {"music", {"song", "tune", "soundtrack"}},
    {"kill", {"die", "slay", "murder"}},
    {"delete", {"destroy", "despawn"}},
    {"add", {"spawn"}},
    {"timer", {"clock", "stopwatch"}},
    {"fire", {"shoot", "gun"}},
    {"weapon", {"gun", "rifle", "pistol"}},
    {"attack", {"fight", "assault"}},
    {"follow", {"chase", "pursue"}},
    {"move", {"walk", "go", "travel"}},
};

#endif
