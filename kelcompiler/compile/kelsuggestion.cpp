#include "kelsuggestion.h"

#include <algorithm>
#include <cstdlib>

int KelSuggestion::GetDistance(std::string_view First, std::string_view Second, int iLimit)
{
    const int iFirst = static_cast<int>(First.size());
    const int iSecond = static_cast<int>(Second.size());
    if (std::abs(iFirst - iSecond) > iLimit)
        return iLimit + 1;
    // Three rows of the optimal string alignment table; names longer than a
    // row holds are too long to be typing slips of each other here.
    constexpr int ciMaxLength = 128;
    if (iSecond >= ciMaxLength)
        return First == Second ? 0 : iLimit + 1;
    int aiBefore[ciMaxLength + 1], aiPrevious[ciMaxLength + 1], aiCurrent[ciMaxLength + 1];
    int* pBefore = aiBefore;
    int* pPrevious = aiPrevious;
    int* pCurrent = aiCurrent;
    for (int j = 0; j <= iSecond; ++j)
        pPrevious[j] = j;
    for (int i = 1; i <= iFirst; ++i)
    {
        pCurrent[0] = i;
        int iRowBest = pCurrent[0];
        for (int j = 1; j <= iSecond; ++j)
        {
            const int iCost = First[static_cast<size_t>(i - 1)] == Second[static_cast<size_t>(j - 1)] ? 0 : 1;
            int iValue = std::min({pPrevious[j] + 1, pCurrent[j - 1] + 1, pPrevious[j - 1] + iCost});
            if (i > 1 && j > 1 && First[static_cast<size_t>(i - 1)] == Second[static_cast<size_t>(j - 2)] &&
                First[static_cast<size_t>(i - 2)] == Second[static_cast<size_t>(j - 1)])
                iValue = std::min(iValue, pBefore[j - 2] + 1);
            pCurrent[j] = iValue;
            iRowBest = std::min(iRowBest, iValue);
        }
        if (iRowBest > iLimit)
            return iLimit + 1;
        int* pOldest = pBefore;
        pBefore = pPrevious;
        pPrevious = pCurrent;
        pCurrent = pOldest;
    }
    return pPrevious[iSecond];
}

namespace
{
// How often each byte value (folded into 64 buckets) occurs in a name. Each
// edit changes at most two counts by one, so names whose counts differ by
// more than twice the edits allowed cannot be that close: most of the
// catalogue is ruled out this way before the distance is worked out.
struct KelLetterCounts
{
    explicit KelLetterCounts(std::string_view Name)
    {
        for (unsigned char c : Name)
            ++m_aiCounts[c & 63];
    }
    int Difference(const KelLetterCounts& Other) const
    {
        int iDifference = 0;
        for (size_t i = 0; i < 64; ++i)
            iDifference += std::abs(m_aiCounts[i] - Other.m_aiCounts[i]);
        return iDifference;
    }
    int m_aiCounts[64] = {};
};
}

std::string_view KelSuggestion::FindClosest(std::string_view sName, const std::vector<std::string_view>& Candidates)
{
    const int iLimit = sName.size() <= 4 ? 1 : sName.size() <= 8 ? 2 : 3;
    const KelLetterCounts NameCounts(sName);
    std::string_view Best;
    int iBest = iLimit + 1;
    for (std::string_view Candidate : Candidates)
    {
        if (Candidate == sName ||
            std::abs(static_cast<int>(Candidate.size()) - static_cast<int>(sName.size())) > std::min(iLimit, iBest))
            continue;
        if (KelLetterCounts(Candidate).Difference(NameCounts) > 2 * std::min(iLimit, iBest))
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
