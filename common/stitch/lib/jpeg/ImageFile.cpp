#include "ImageFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "ArrayIO.h"
#include "Convolve.h"
#include "EngineError.h"
#include "EngineLog.h"
#include "JpegFile.h"
#include "NumberText.h"
#include "ReadImage.h"
#include "Resample.h"
#include "SmoothHalve.h"
#include "TemporaryImageFile.h"

int imfilen = 0;

namespace {

int Rows(const CZMRArray<int>& size)
{
    return size.isEmpty() ? 0 : size[0];
}

int ShorterSide(const CZMRArray<int>& size)
{
    return size.nData() < 2 ? 0 : std::min(size[0], size[1]);
}

}  // namespace

template <class T>
CImageFile<T>::~CImageFile()
{
    ReleaseFiles();
}

template <class T>
void CImageFile<T>::ReleaseFiles()
{
    for (std::size_t i = 1; i < m_filenames.size(); ++i)
        std::remove(m_filenames[i].c_str());
    m_temporaryFile.reset();
    m_bTemporary = false;
    m_filenames.clear();
    m_sizes.clear();
}

template <class T>
void CImageFile<T>::Create(std::string name)
{
    ReleaseFiles();
    m_filenames.push_back(std::move(name));
    m_sizes.emplace_back();
    m_sourceIdentity.reset();
    HoldNothing();
}

template <class T>
void CImageFile<T>::Create(ZMR::CImage<T>& im, std::string name)
{
    ReleaseFiles();
    m_image = std::move(im);
    m_temporaryFile = std::make_shared<const TemporaryImageFile>(name, m_image);
    m_bTemporary = true;
    m_filenames.push_back(m_temporaryFile->name);
    m_sizes.push_back(m_image.size());
    HoldLevel(0);
}

template <class T>
bool CImageFile<T>::SourceAsFirstRead()
{
    // Sizes and times cannot tell two contents of one length written within one
    // clock tick, nor a copy over the file that keeps its inode: the bytes can.
    const std::optional<FileIdentity> now = IdentifyFile(m_filenames[0]);
    if (!m_sourceIdentity) {
        m_sourceIdentity = now;
        return true;
    }
    // A file that cannot be opened is the reader's to report, as ever.
    if (!now || *now == *m_sourceIdentity)
        return true;
    EngineLogf("%s: changed since it was first read; not read again\n", m_filenames[0].c_str());
    return false;
}

template <class T>
void CImageFile<T>::ReadEntry(std::size_t entry)
{
    const bool source = ReadsSource(entry);
    if (source && !SourceAsFirstRead()) {
        HoldNothing();
        return;
    }
    ReadImage(m_image, m_filenames[entry]);
    // A change while it was read is one too.
    if (source && !SourceAsFirstRead()) {
        HoldNothing();
        return;
    }
    HoldLevel(entry == 0 ? 0 : -1);
}

// A JPEG scan's size from its header, so that a halved level need not decode the
// whole picture into memory first.
template <class T>
bool CImageFile<T>::SizeFromJpegHeader()
{
    int rows = 0, cols = 0;
    if (m_sizes.size() != 1 || !ReadsSource(0) || !ReadsAsJpeg(m_filenames[0]))
        return false;
    if (!SourceAsFirstRead() || !ReadJPEGSize(m_filenames[0], rows, cols))
        return false;
    m_sizes[0] = CZMRArray<int>(3);
    m_sizes[0][0] = rows;
    m_sizes[0][1] = cols;
    m_sizes[0][2] = 3;
    return true;
}

// The first halving of a JPEG scan made while it decodes, a few rows held at a
// time: the same pixels as smoothing and halving the whole picture. False when
// the level asked for is the full size or the scan is not a JPEG.
template <class T>
bool CImageFile<T>::ReadSourceRows(const std::function<void(int, int)>& begin,
                                   const std::function<void(const unsigned char*)>& row)
{
    const CZMRArray<int> sizeBefore = m_sizes[0];
    const auto sized = [&](int rows, int cols) {
        // The picture is what counts should the file have changed since its header.
        m_sizes[0] = CZMRArray<int>(3);
        m_sizes[0][0] = rows;
        m_sizes[0][1] = cols;
        m_sizes[0][2] = 3;
        begin(rows, cols);
    };
    bool opened = false;
    try {
        opened = ReadJPEGRows(m_filenames[0], sized, row);
    } catch (...) {
        // A scan damaged part-way leaves nothing half-made behind, as ReadJPEG does.
        HoldNothing();
        throw;
    }
    if (opened && !SourceAsFirstRead()) {
        // Nor the size of what was there for a moment.
        m_sizes[0] = sizeBefore;
        opened = false;
    }
    return opened;
}

template <class T>
bool CImageFile<T>::ReadHalvedJpeg(int minSize)
{
    if (m_sizes.size() != 1 || !ReadsSource(0) || !ReadsAsJpeg(m_filenames[0]) ||
        ShorterSide(m_sizes[0]) < 2 * minSize)
        return false;
    if (!SourceAsFirstRead()) {
        HoldNothing();
        return true;
    }
    std::optional<CSmoothHalver> halver;
    std::vector<float> row;
    const auto begin = [&](int rows, int cols) {
        halver.emplace(m_image, rows, cols, 3, m_sigma);
        row.resize(static_cast<std::size_t>(cols) * 3);
    };
    const auto addRow = [&](const unsigned char* bytes) {
        for (std::size_t k = 0; k < row.size(); ++k)
            row[k] = static_cast<float>(bytes[k]);
        halver->AddRow(row.data());
    };
    const bool opened = ReadSourceRows(begin, addRow);
    if (!opened) {
        HoldNothing();
        return true;
    }
    HoldLevel(1);
    return true;
}

template <class T>
void CImageFile<T>::HoldNothing()
{
    m_image.Clear();
    HoldLevel(-1);
}

template <class T>
void CImageFile<T>::HoldLevel(int halvings)
{
    m_heldHalvings = halvings;
    m_heldData = m_image.m_pData;
}

// Only a level this entry made, in the buffer it made it in, that the halving
// towards the level asked for passes through.
template <class T>
bool CImageFile<T>::HoldsLevelOnTheWay(int minSize) const
{
    if (m_heldHalvings < 1 || m_image.isEmpty() || m_image.m_pData != m_heldData || m_sizes.size() != 1 ||
        m_sizes[0].nData() < 2)
        return false;
    int rows = m_sizes[0][0], cols = m_sizes[0][1];
    for (int n = 0; n < m_heldHalvings; ++n) {
        if (std::min(rows, cols) < 2 * minSize)
            return false;  // the level asked for is finer than the one held
        rows = (rows + 1) / 2;
        cols = (cols + 1) / 2;
    }
    return m_image.nRows() == rows && m_image.nCols() == cols;
}

template <class T>
void CImageFile<T>::Get()
{
    if (m_filenames.empty()) {
        EngineLogf("CImageFile::Get -- no image to get\n");
        return;
    }
    if (m_sizes[0].isEmpty() || m_image.nRows() < Rows(m_sizes[0])) {
        ReadEntry(0);
        m_sizes[0] = m_image.size();
    }
}

template <class T>
void CImageFile<T>::GetMinSize(int minSize)
{
    // Halving a side of 1 gives 1 again: below 1 the loop would never end.
    minSize = std::max(minSize, 1);
    if (m_filenames.empty() || (m_sizes[0].isEmpty() && !SizeFromJpegHeader()))
        Get();
    if (m_filenames.empty())
        return;
    std::size_t k = 0;
    bool found = false;
    for (; k < m_sizes.size(); ++k) {
        if (ShorterSide(m_sizes[k]) / 2 < minSize) {
            found = true;
            break;
        }
    }
    if (!found)
        k = m_sizes.size() - 1;
    if (found) {
        if (m_image.nRows() != Rows(m_sizes[k]))
            ReadEntry(k);
        return;
    }
    if (m_image.nRows() != Rows(m_sizes[k]) && !(k == 0 && HoldsLevelOnTheWay(minSize)) &&
        !(k == 0 && ReadHalvedJpeg(minSize)))
        ReadEntry(k);
    int halvings = m_heldHalvings;
    while (std::min(m_image.nRows(), m_image.nCols()) >= 2 * minSize) {
        ConvolveGaussian(m_image, m_sigma);
        DownSample2_3x3(m_image);
        if (halvings >= 0)
            ++halvings;
    }
    HoldLevel(halvings);
}

template <class T>
float CImageFile<T>::Scale() const
{
    return m_image.isEmpty() ? -1.0f : Scale(m_image.nRows());
}

template <class T>
float CImageFile<T>::Scale(int rows) const
{
    const int sourceRows = m_sizes.empty() ? 0 : Rows(m_sizes[0]);
    if (sourceRows == 0)
        return -1.0f;
    return static_cast<float>(rows) / static_cast<float>(sourceRows);
}

// Whether GetMinSize(minSize) would decode the JPEG source whole, at its full size.
template <class T>
bool CImageFile<T>::ReadsWholeJpeg(int minSize)
{
    minSize = std::max(minSize, 1);
    if (m_filenames.size() != 1 || !ReadsSource(0) || !ReadsAsJpeg(m_filenames[0]) || !m_image.isEmpty())
        return false;
    if (m_sizes[0].isEmpty() && !SizeFromJpegHeader())
        return false;
    return ShorterSide(m_sizes[0]) / 2 < minSize;
}

template <class T>
bool CImageFile<T>::StreamWholeJpeg(const std::function<bool(int, int, int)>& hold,
                                    const std::function<void(const T*)>& row)
{
    if (!SourceAsFirstRead()) {
        HoldNothing();
        return false;
    }
    bool holding = false;
    std::size_t stride = 0, r = 0;
    std::vector<T> values;
    const auto begin = [&](int rows, int cols) {
        stride = static_cast<std::size_t>(cols) * 3;
        holding = hold(rows, cols, 3);
        if (holding)
            m_image.CreateForOverwrite(rows, cols, 3);
        else
            values.resize(stride);
    };
    const auto addRow = [&](const unsigned char* bytes) {
        T* out = holding ? m_image.m_pData + r * stride : values.data();
        for (std::size_t k = 0; k < stride; ++k)
            out[k] = static_cast<T>(bytes[k]);
        row(out);
        ++r;
    };
    const bool opened = ReadSourceRows(begin, addRow);
    if (!opened || !holding) {
        HoldNothing();
        return opened;
    }
    HoldLevel(0);
    return true;
}

template <class T>
bool CImageFile<T>::ReadMinSizeRows(int minSize, const std::function<bool(int, int, int)>& hold,
                                    const std::function<void(const T*)>& row)
{
    if (ReadsWholeJpeg(minSize))
        return StreamWholeJpeg(hold, row);
    GetMinSize(minSize);
    if (m_image.isEmpty())
        return false;
    const int rows = m_image.nRows(), cols = m_image.nCols(), bands = m_image.nBands();
    const bool holding = hold(rows, cols, bands);
    const std::size_t stride = static_cast<std::size_t>(cols) * bands;
    for (int r = 0; r < rows; ++r)
        row(m_image.m_pData + r * stride);
    if (!holding)
        HoldNothing();
    return true;
}

template <class T>
CZMRArray<int> CImageFile<T>::OriginalSize() const
{
    return m_sizes.empty() ? CZMRArray<int>() : m_sizes[0];
}

template <class T>
std::string CImageFile<T>::OriginalFilename() const
{
    return m_filenames.empty() ? std::string() : m_filenames[0];
}

template class CImageFile<float>;
