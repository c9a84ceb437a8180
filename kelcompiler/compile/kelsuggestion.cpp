#include "kelsuggestion.h"

#include <algorithm>
#include <cstdlib>

int KelSuggestion::GetDistance(std::string_view First, std::string_view Second, int iLimit)
{
    const int iFirst = static_cast<int>(First.size());
    const int iSecond = static_cast<int>(Second.size());
    if (std::abs(iFirst - iSecond) > iLimit)
        return iLimit + 1;
    // Three rows of the optimal string alignment table.
    std::vector<int> Before(static_cast<size_t>(iSecond) + 1), Previous(Before.size()), Current(Before.size());
    for (int j = 0; j <= iSecond; ++j)
        Previous[static_cast<size_t>(j)] = j;
    for (int i = 1; i <= iFirst; ++i)
    {
        Current[0] = i;
        int iRowBest = Current[0];
        for (int j = 1; j <= iSecond; ++j)
        {
            const size_t uj = static_cast<size_t>(j);
            const int iCost = First[static_cast<size_t>(i - 1)] == Second[uj - 1] ? 0 : 1;
            int iValue = std::min({Previous[uj] + 1, Current[uj - 1] + 1, Previous[uj - 1] + iCost});
            if (i > 1 && j > 1 && First[static_cast<size_t>(i - 1)] == Second[uj - 2] &&
                First[static_cast<size_t>(i - 2)] == Second[uj - 1])
                iValue = std::min(iValue, Before[uj - 2] + 1);
            Current[uj] = iValue;
            iRowBest = std::min(iRowBest, iValue);
        }
        if (iRowBest > iLimit)
            return iLimit + 1;
        std::swap(Before, Previous);
        std::swap(Previous, Current);
    }
    return Previous[static_cast<size_t>(iSecond)];
}

std::string_view KelSuggestion::FindClosest(std::string_view sName, const std::vector<std::string_view>& Candidates)
{
    const int iLimit = sName.size() <= 4 ? 1 : sName.size() <= 8 ? 2 : 3;
    std::string_view Best;
    int iBest = iLimit + 1;
    for (std::string_view Candidate : Candidates)
    {
        if (Candidate == sName)
            continue;
        const int iDistance = GetDistance(sName, Candidate, std::min(iLimit, iBest));
        if (iDistance < iBest)
        {
            iBest = iDistance;
            Best = Candidate;
        }
    }
    return Best;
}
