// The match file: the matching stage's results in the engine's text forms, one item a line.
#include <iostream>

#include "ArrayIO.h"
#include "EngineLog.h"
#include "MultiImageMatch.h"

// The order written here is the order operator>> reads: image count, file names, original sizes,
// points, counts, matches, the disparity flag (and the disparity only when it is set), tracks,
// visible lists and components.
std::ostream& operator<<(std::ostream& out, const CMultiImageMatch& match)
{
    marray_detail::ClassicNumbers classic(out);
    std::vector<std::string> names;
    std::vector<CZMRArray<int>> sizes;
    for (const CImageFile<float>& image : match.m_images) {
        names.push_back(image.OriginalFilename());
        sizes.push_back(image.OriginalSize());
    }
    const bool disparity = match.m_parameters.Getb("computeDisparity");
    // Each item ends with its own newline, one item a line.
    out << match.m_nImages << "\n";
    out << names << "\n";
    out << sizes << "\n";
    out << match.m_interestPoints << "\n";
    out << match.m_counts << "\n";
    out << match.m_matches << "\n";
    // The flag is written as 0 or 1 so that the reader knows whether a disparity item follows.
    out << (disparity ? 1 : 0) << "\n";
    if (disparity)
        out << match.m_disparity << "\n";
    out << match.m_tracks << "\n";
    out << match.m_visible << "\n";
    out << match.m_components.m_components << "\n";
    return out;
}

namespace {

// A point set that is not 2 rows counts as holding no points, so any index into it fails the
// checks below.
int Columns(const CMatrix<float>& points)
{
    return points.nRows() == 2 ? points.nCols() : 0;
}

bool IsPairOfInts(const CMatrix<int>& entry)
{
    // Track and visible entries are single 2 x 1 columns [first, second].
    return entry.m_nDims == 2 && entry.nRows() == 2 && entry.nCols() == 1;
}

bool IsPointSet(const CMatrix<float>& points)
{
    // An empty set passes, as does any 2 x n set, including n = 0.
    return points.isEmpty() || points.nRows() == 2;
}

// [rows, cols, bands], [0] for a file that could not be read, or empty when unknown.
bool IsImageSize(const CZMRArray<int>& size)
{
    // An empty size passes, as the comment above allows.
    if (size.isEmpty())
        return true;
    // A size must be one-dimensional with at most three entries, so [0] passes and [10, 20, 3, 1]
    // fails.
    if (size.m_nDims != 1 || size.m_nData > 3)
        return false;
    for (int i = 0; i < size.m_nData; ++i)
        if (size[i] < 0)
            return false;
    return true;
}

bool PairMatchesFit(const CMultiImageMatch& match, int k, int l)
{
    const CMatrix<int>& pair = match.m_matches[k][l];
    const int count = match.m_counts(k, l);
    // A non-empty pair must be 2 x count and the count must not be negative: count 5 with a 2 x 4
    // matrix fails.
    if (count < 0 || (!pair.isEmpty() && (pair.nRows() != 2 || pair.nCols() != count)))
        return false;
    // An empty pair must have count 0.
    if (pair.isEmpty() && count != 0)
        return false;
    // Each match's first index must name a point of image k and its second a point of image l.
    const int pointsK = Columns(match.m_interestPoints[k]), pointsL = Columns(match.m_interestPoints[l]);
    for (int c = 0; c < pair.nCols(); ++c)
        if (pair(0, c) < 0 || pair(0, c) >= pointsK || pair(1, c) < 0 || pair(1, c) >= pointsL)
            return false;
    return true;
}

// Whether what was read is what the matching stage writes: every list has one entry
// per image, and every point, track and image index points at something that exists.
// The later stages index with them unchecked.
bool MatchResultsFit(const CMultiImageMatch& match, const std::vector<std::string>& names,
                     const std::vector<CZMRArray<int>>& sizes)
{
    const int n = match.m_nImages;
    const auto has = [n](std::size_t size) { return size == static_cast<std::size_t>(n); };
    // A negative image count fails even when every list is empty.
    if (n < 0 || !has(names.size()) || !has(sizes.size()) || !has(match.m_interestPoints.size()) ||
        !has(match.m_matches.size()) || !has(match.m_visible.size()))
        return false;
    // The counts matrix is checked only when there are images, so zero images need no counts.
    if (n > 0 && (match.m_counts.m_nDims != 2 || match.m_counts.nRows() != n || match.m_counts.nCols() != n))
        return false;
    for (int k = 0; k < n; ++k) {
        if (!IsImageSize(sizes[k]) || !IsPointSet(match.m_interestPoints[k]) || !has(match.m_matches[k].size()))
            return false;
        for (int l = 0; l < n; ++l)
            if (!PairMatchesFit(match, k, l))
                return false;
    }
    // Each track entry is [image, point in that image].
    for (const Track& track : match.m_tracks)
        for (const CMatrix<int>& entry : track)
            if (!IsPairOfInts(entry) || entry[0] < 0 || entry[0] >= n || entry[1] < 0 ||
                entry[1] >= Columns(match.m_interestPoints[entry[0]]))
                return false;
    const int nTracks = static_cast<int>(match.m_tracks.size());
    // Each visible entry of image i is [track, point in image i]; only ranges are checked.
    for (int i = 0; i < n; ++i)
        for (const CMatrix<int>& entry : match.m_visible[i])
            if (!IsPairOfInts(entry) || entry[0] < 0 || entry[0] >= nTracks || entry[1] < 0 ||
                entry[1] >= Columns(match.m_interestPoints[i]))
                return false;
    for (const std::vector<int>& component : match.m_components.m_components)
        for (int image : component)
            if (image < 0 || image >= n)
                return false;
    return true;
}

}  // namespace

std::istream& operator>>(std::istream& in, CMultiImageMatch& match)
{
    // A stream that is already bad is logged and left as it is, and match is untouched.
    if (!in.good()) {
        EngineLogStream() << "CMultiImageMatch::ReadFromFile -- file not found\n";
        return in;
    }
    marray_detail::ClassicNumbers classic(in);
    std::vector<std::string> names;
    std::vector<CZMRArray<int>> sizes;
    int disparity = 0;
    in >> match.m_nImages >> names >> sizes >> match.m_interestPoints >> match.m_counts >> match.m_matches;
    in >> disparity;
    // The disparity item is present only when the flag read is non-zero.
    if (disparity != 0)
        in >> match.m_disparity;
    in >> match.m_tracks >> match.m_visible >> match.m_components.m_components;
    // On a failed read or a mismatch, failbit is set and match goes back to a default object,
    // keeping only the caller's parameters, so no partial results remain.
    if (in.fail() || !MatchResultsFit(match, names, sizes)) {
        EngineLogStream() << "CMultiImageMatch::ReadFromFile -- the file does not hold the matches of its images\n";
        in.setstate(std::ios::failbit);
        const CParameter parameters = match.m_parameters;
        match = CMultiImageMatch();
        match.m_parameters = parameters;
        return in;
    }
    // The flag read from the file becomes the parameter, so a later write repeats the same layout.
    match.m_parameters.Set("computeDisparity", disparity != 0);

    // The files are known by name and size only; pixels are read when a stage asks.
    match.m_images.clear();
    // Each image is re-created from its stored name, and its first size is set from the stored
    // size.
    match.m_images.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        match.m_images[i].Create(names[i]);
        match.m_images[i].m_sizes[0] = sizes[i];
    }
    return in;
}
