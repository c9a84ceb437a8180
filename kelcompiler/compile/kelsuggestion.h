#ifndef KELSUGGESTION_H
#define KELSUGGESTION_H

#include <string_view>
#include <vector>

// The name a mistyped name most likely meant.
class KelSuggestion
{
public:
    // The candidate closest to sName by edit distance (insertions,
    // deletions, substitutions and swaps of neighbours; a change of case
    // counts as a substitution), if it is close enough for a typing slip:
    // one edit for names of up to four characters, two up to eight, three
    // beyond. The first candidate wins a tie. Empty when none is close.
    static std::string_view FindClosest(std::string_view sName, const std::vector<std::string_view>& Candidates);

    // The edit distance, or a value above iLimit once it exceeds iLimit.
    static int GetDistance(std::string_view First, std::string_view Second, int iLimit);
};

#endif
