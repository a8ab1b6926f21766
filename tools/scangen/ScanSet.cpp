/*
 * Makes a set of sample scans on disk and names its files. MakeScanSet checks the options, plans
 * the pieces and draws the source picture. It then cuts, degrades and writes each piece and each
 * unrelated picture as a JPEG, and writes the source and the placement file last. Each random
 * choice comes from its own stream of the seed, so a piece's noise depends only on the seed and
 * the piece's index.
 */
#include "ScanSet.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "EngineError.h"
#include "JpegFile.h"
#include "PieceCutter.h"
#include "PieceLayout.h"
#include "PlacementFile.h"
#include "PpmFile.h"
#include "ScanRandom.h"
#include "Scene.h"

namespace scangen {

namespace {

constexpr int kSourceJpegQuality = 95;
// Purposes of the random streams drawn from the seed.
constexpr std::uint64_t kNoiseStream = 100, kUnrelatedStream = 10000;

std::string Numbered(const std::string& prefix, int number)
{
    const std::string digits = std::to_string(number);
    // Numbers are padded to two digits: 3 gives "scan_03.jpg", 12 gives "scan_12.jpg" and 123
    // gives "scan_123.jpg".
    return prefix + (digits.size() < 2 ? "0" : "") + digits + ".jpg";
}

void ToBytes(ZMR::CImage<unsigned char>& bytes, const ZMR::CImage<float>& picture)
{
    bytes.Create(picture.nRows(), picture.nCols(), picture.nBands());
    for (int i = 0; i < picture.nData(); ++i)
        bytes[i] = static_cast<unsigned char>(std::lround(std::fmin(255.0f, std::fmax(0.0f, picture[i]))));
}

// Cuts one piece, gives it the scanner's response and writes it as a JPEG.
void WriteScan(const std::string& path, const ZMR::CImage<float>& source, const PiecePlacement& placement,
               std::uint64_t noiseSeed, int quality)
{
    ZMR::CImage<float> piece;
    CutPiece(piece, source, placement);
    CScanRandom noise(noiseSeed);
    ZMR::CImage<unsigned char> scan;
    ApplyScannerResponse(scan, piece, placement, noise);
    WriteJPEG(scan, path, quality);
}

// Page gives Landscape, and every other kind gives Page.
SceneKind OtherScene(SceneKind kind) { return kind == SceneKind::Page ? SceneKind::Landscape : SceneKind::Page; }

}  // namespace

std::string ScanSet::PathOf(const std::string& name) const { return (std::filesystem::path(folder) / name).string(); }

std::vector<std::string> ScanSet::PiecePaths() const
{
    std::vector<std::string> paths;
    for (const PiecePlacement& piece : pieces)
        paths.push_back(PathOf(piece.file));
    return paths;
}

std::vector<std::string> ScanSet::UnrelatedPaths() const
{
    std::vector<std::string> paths;
    for (const std::string& name : unrelated)
        paths.push_back(PathOf(name));
    return paths;
}

std::vector<std::string> ScanSet::AllPaths() const
{
    std::vector<std::string> paths = PiecePaths();
    for (const std::string& path : UnrelatedPaths())
        paths.push_back(path);
    return paths;
}

ScanSet MakeScanSet(const std::string& folder, const ScanSetOptions& options)
{
    const std::string problem = CheckOptions(options);
    if (!problem.empty())
        throw CEngineError("Cannot make the scans: " + problem);
    std::error_code error;
    // The error code is ignored; whether the folder exists afterwards decides, so a folder that
    // was already there passes.
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder))
        throw CEngineError("Cannot create the folder " + folder);

    PieceLayout layout = PlanPieces(options);
    ScanSet set;
    set.folder = folder;
    set.sourceRows = layout.sourceRows;
    set.sourceCols = layout.sourceCols;
    set.sourceFile = options.sourceFormat == SourceFormat::Ppm ? "source.ppm" : "source.jpg";
    // The source is drawn with options.seed itself and kept in memory; it is written only after
    // every piece has been cut from it.
    DrawScene(set.source, options.scene, set.sourceRows, set.sourceCols, options.seed);

    set.pieces = layout.pieces;
    for (std::size_t k = 0; k < set.pieces.size(); ++k) {
        PiecePlacement& piece = set.pieces[k];
        piece.file = Numbered(options.prefix, static_cast<int>(k) + 1);
        // Piece k uses noise stream kNoiseStream + k. With at most 256 pieces these reach 355,
        // below kUnrelatedStream, so piece streams and unrelated streams never share a purpose.
        const std::uint64_t noiseSeed = CScanRandom::Stream(options.seed, kNoiseStream + k).Next();
        WriteScan(set.PathOf(piece.file), set.source, piece, noiseSeed, options.quality);
    }

    for (int k = 0; k < options.unrelated; ++k) {
        // A picture of the other kind, so that nothing in it can match the set; or of
        // the same kind, so that only its texture is alike.
        ScanSetOptions single = options;
        // With one piece, pieceTurns and gridColumns must be reset, since CheckOptions allows
        // neither more turns nor more grid columns than pieces.
        single.pieces = 1;
        single.pieceTurns.clear();
        single.gridColumns = 0;
        // Each unrelated picture gets its own seed, used both to plan it and to draw it; its noise
        // stream comes from that seed too.
        single.seed = static_cast<std::uint32_t>(CScanRandom::Stream(options.seed, kUnrelatedStream + k).Next());
        const PieceLayout alone = PlanPieces(single);
        ZMR::CImage<float> other;
        DrawScene(other, options.unrelatedAlike ? options.scene : OtherScene(options.scene), alone.sourceRows, alone.sourceCols, single.seed);
        const std::string name = Numbered("unrelated_", k + 1);
        WriteScan(set.PathOf(name), other, alone.pieces[0], CScanRandom::Stream(single.seed, kNoiseStream).Next(),
                  options.quality);
        set.unrelated.push_back(name);
    }

    ZMR::CImage<unsigned char> sourceBytes;
    // The source file holds the rounded bytes, while set.source keeps the float picture.
    ToBytes(sourceBytes, set.source);
    if (options.sourceFormat == SourceFormat::Ppm)
        WritePPM(sourceBytes, set.PathOf(set.sourceFile));
    else
        WriteJPEG(sourceBytes, set.PathOf(set.sourceFile), kSourceJpegQuality);
    // The placement file lists the piece and unrelated names given above.
    WritePlacementFile(set.PathOf(kPlacementFileName), set);
    return set;
}

}  // namespace scangen
