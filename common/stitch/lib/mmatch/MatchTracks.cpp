// Linking matched features into tracks, and listing per image the tracks it sees.
#include <vector>

#include "MultiImageMatch.h"

namespace {

CMatrix<int> Entry(int first, int second)
{
    CMatrix<int> entry(2, 1);
    entry(0, 0) = first;
    entry(1, 0) = second;
    return entry;
}

}  // namespace

void CMultiImageMatch::FindTracks()
{
    const int n = static_cast<int>(m_interestPoints.size());
    // Every point gets a global number; its links are stored flat, in the order the
    // matches were found, so that the walk needs no allocation per point.
    std::vector<int> firstPoint(n + 1, 0);
    for (int i = 0; i < n; ++i)
        firstPoint[i + 1] = firstPoint[i] + m_interestPoints[i].nCols();
    const int nPoints = firstPoint[n];
    std::vector<int> imageOf(nPoints);
    for (int i = 0; i < n; ++i)
        for (int p = firstPoint[i]; p < firstPoint[i + 1]; ++p)
            imageOf[p] = i;

    // A match links its two points both ways, whichever side found it: a pair
    // verified from one side only still overlaps (its images join one group), and
    // an image placed without tracks to its neighbour would be placed blind.
    std::vector<int> firstLink(nPoints + 1, 0);
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
            const CMatrix<int>& pair = m_matches[k][l];
            for (int c = 0; c < pair.nCols(); ++c) {
                ++firstLink[firstPoint[k] + pair(0, c) + 1];
                ++firstLink[firstPoint[l] + pair(1, c) + 1];
            }
        }
    for (int p = 0; p < nPoints; ++p)
        firstLink[p + 1] += firstLink[p];
    std::vector<int> links(firstLink[nPoints]);
    std::vector<int> filled(firstLink.begin(), firstLink.end() - 1);
    for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) {
            const CMatrix<int>& pair = m_matches[k][l];
            for (int c = 0; c < pair.nCols(); ++c) {
                const int a = firstPoint[k] + pair(0, c), b = firstPoint[l] + pair(1, c);
                links[filled[a]++] = b;
                links[filled[b]++] = a;
            }
        }

    // A link appearing twice changes nothing below: its second copy finds the point visited.
    std::vector<char> unvisited(nPoints, 1);
    std::vector<int> track;
    track.reserve(n);
    std::vector<char> imageUsed(n, 0);
    for (int start = 0; start < nPoints; ++start) {
        if (!unvisited[start])
            continue;
        unvisited[start] = 0;
        track.clear();
        track.push_back(start);
        // Walk from the first entry to the growing end.
        for (size_t t = 0; t < track.size(); ++t)
            for (int e = firstLink[track[t]]; e < firstLink[track[t] + 1]; ++e)
                if (unvisited[links[e]]) {
                    unvisited[links[e]] = 0;
                    track.push_back(links[e]);
                }
        // A track through two points of one image is inconsistent and dropped whole;
        // its points stay visited and join no other track.
        bool valid = track.size() > 1;
        for (int point : track) {
            valid = valid && !imageUsed[imageOf[point]];
            imageUsed[imageOf[point]] = 1;
        }
        for (int point : track)
            imageUsed[imageOf[point]] = 0;
        if (!valid)
            continue;
        Track kept;
        kept.reserve(track.size());
        for (int point : track)
            kept.push_back(Entry(imageOf[point], point - firstPoint[imageOf[point]]));
        m_tracks.push_back(std::move(kept));
    }
}

void CMultiImageMatch::FindVisible()
{
    m_visible.assign(m_nImages, std::vector<CMatrix<int>>());
    for (int t = 0; t < static_cast<int>(m_tracks.size()); ++t)
        for (const CMatrix<int>& entry : m_tracks[t])
            m_visible[entry(0, 0)].push_back(Entry(t, entry(1, 0)));
}
