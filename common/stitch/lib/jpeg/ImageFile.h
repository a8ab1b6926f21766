#pragma once
// CImageFile: one image of a stitch, read from its file only when asked for, and
// possibly held reduced by repeated halving. Entries made from pixels park them in
// a temporary raw file that goes when the last copy of the entry goes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FileIdentity.h"
#include "Image.h"

// Number in the name of the next temporary image file; every renderer restarts it at 1.
extern int imfilen;

struct TemporaryImageFile;

template <class T>
class CImageFile {
public:
    ZMR::CImage<T> m_image;
    std::vector<std::string> m_filenames;
    std::vector<CZMRArray<int>> m_sizes;  // [rows, cols, bands]; empty while unknown
    bool m_bTemporary = false;            // entry 0 is this entry's temporary file
    float m_sigma = 0.5f;                 // smoothing before each halving

    CImageFile() = default;
    CImageFile(const CImageFile&) = default;
    CImageFile(CImageFile&&) noexcept = default;
    CImageFile& operator=(const CImageFile&) = default;
    CImageFile& operator=(CImageFile&&) noexcept = default;
    ~CImageFile();

    // Names the file; its pixels are read on demand. The file as first read is the
    // scan: a later read that finds other bytes there gets no pixels, as a read of a
    // file that is gone does, rather than mix two pictures in one stitch.
    void Create(std::string name);
    // Takes over im's pixels (im is left empty) and parks them in the file
    // name + "imfilen" + the counter, the counter advanced past names that are taken.
    void Create(ZMR::CImage<T>& im, std::string name);

    // The full-size pixels.
    void Get();
    // The source halved until its shorter side is below 2 * minSize (so at least minSize).
    // A coarser level asked for later goes on halving the level held, when this
    // entry made it and nothing has changed it since, instead of reading the file again.
    void GetMinSize(int minSize);
    // The rows of the level GetMinSize(minSize) holds, one at a time to row(), top to
    // bottom, after hold(rows, cols, bands) says whether to hold the level as well. A
    // JPEG scan read at its full size is decoded a row at a time, so a level not held
    // never takes a whole picture's memory; other levels are made whole first, then
    // dropped when not held. False when no pixels could be read.
    bool ReadMinSizeRows(int minSize, const std::function<bool(int, int, int)>& hold,
                         const std::function<void(const T*)>& row);
    // Rows of a level of `rows` rows over the source's rows.
    float Scale(int rows) const;
    // A caller that changes m_image's pixels in place says so: they are no level of
    // the source any more.
    void ForgetLevel() { m_heldHalvings = -1; }

    // Rows held over the source's rows; -1 with no pixels held.
    float Scale() const;
    CZMRArray<int> OriginalSize() const;
    std::string OriginalFilename() const;

private:
    void ReleaseFiles();
    void ReadEntry(std::size_t entry);
    void HoldLevel(int halvings);
    bool SizeFromJpegHeader();
    bool ReadHalvedJpeg(int minSize);
    bool ReadsWholeJpeg(int minSize);
    bool StreamWholeJpeg(const std::function<bool(int, int, int)>& hold, const std::function<void(const T*)>& row);
    bool HoldsLevelOnTheWay(int minSize) const;
    bool ReadsSource(std::size_t entry) const { return entry == 0 && !m_bTemporary; }
    // The first call takes the source's identity; every later one is false when
    // other bytes than those are there now.
    bool SourceAsFirstRead();
    // The scan's JPEG a row at a time, its size taken from the picture itself; on
    // damage nothing is held, and a file changed since it was first read counts as
    // not opened, with the size as it was.
    bool ReadSourceRows(const std::function<void(int, int)>& begin,
                        const std::function<void(const unsigned char*)>& row);
    void HoldNothing();

    std::shared_ptr<const TemporaryImageFile> m_temporaryFile;
    // Halvings of the source in m_image, as made in the buffer m_heldData; -1: none.
    int m_heldHalvings = -1;
    const T* m_heldData = nullptr;
    std::optional<FileIdentity> m_sourceIdentity;
};

extern template class CImageFile<float>;
