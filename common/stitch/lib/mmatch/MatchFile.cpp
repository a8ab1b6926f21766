// The match file: the matching stage's results in the engine's text forms, one item a line.
#include <iostream>

#include "ArrayIO.h"
#include "MultiImageMatch.h"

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
    out << match.m_nImages << "\n";
    out << names << "\n";
    out << sizes << "\n";
    out << match.m_interestPoints << "\n";
    out << match.m_counts << "\n";
    out << match.m_matches << "\n";
    out << (disparity ? 1 : 0) << "\n";
    if (disparity)
        out << match.m_disparity << "\n";
    out << match.m_tracks << "\n";
    out << match.m_visible << "\n";
    out << match.m_components.m_components << "\n";
    return out;
}

std::istream& operator>>(std::istream& in, CMultiImageMatch& match)
{
    if (!in.good()) {
        std::cerr << "CMultiImageMatch::ReadFromFile -- file not found\n";
        return in;
    }
    marray_detail::ClassicNumbers classic(in);
    std::vector<std::string> names;
    std::vector<CZMRArray<int>> sizes;
    int disparity = 0;
    in >> match.m_nImages >> names >> sizes >> match.m_interestPoints >> match.m_counts >> match.m_matches;
    in >> disparity;
    if (disparity != 0)
        in >> match.m_disparity;
    in >> match.m_tracks >> match.m_visible >> match.m_components.m_components;
    match.m_parameters.Set("computeDisparity", disparity != 0);

    // The files are known by name and size only; pixels are read when a stage asks.
    match.m_images.clear();
    match.m_images.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        match.m_images[i].Create(names[i]);
        if (i < sizes.size())
            match.m_images[i].m_sizes[0] = sizes[i];
    }
    return in;
}
