/*
 * Writes and reads the placement file of a ScanSet. Writing gathers the whole text in memory and
 * writes it in one go. Reading parses it line by line, keyed on each line's first word, and
 * rebuilds the set without its source pixels, taking the folder from the file's own path. Piece
 * fields follow PieceTransform::m row by row, a to f, then gain, offset and noise. Both sides use
 * the "C" locale, so numbers keep a '.' decimal point.
 */
#include "PlacementFile.h"

#include <fstream>
#include <locale>
#include <sstream>

#include "EngineError.h"

namespace scangen {

void WritePlacementFile(const std::string& path, const ScanSet& set)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    // Twelve significant digits bring the transforms back nearly as they were written.
    text.precision(12);
    text << "# Sample scans and where each lies on the picture they were cut from.\n"
            "# A piece pixel (row, col) lies at source (a*row + b*col + c, d*row + e*col + f);\n"
            "# whole numbers are pixel centres. A piece holds gain * source + offset, plus\n"
            "# sensor noise of the given deviation, then JPEG compression.\n"
            "# source FILE ROWS COLS\n"
            "# piece FILE ROWS COLS a b c d e f gain offset noise\n"
            "# unrelated FILE (a piece of another picture)\n";
    text << "source " << set.sourceFile << ' ' << set.sourceRows << ' ' << set.sourceCols << '\n';
    for (const PiecePlacement& piece : set.pieces) {
        text << "piece " << piece.file << ' ' << piece.rows << ' ' << piece.cols;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 3; ++j)
                text << ' ' << piece.transform.m[i][j];
        text << ' ' << piece.gain << ' ' << piece.offset << ' ' << piece.noise << '\n';
    }
    for (const std::string& name : set.unrelated)
        text << "unrelated " << name << '\n';

    // The file is closed before the stream is tested, so a failure to open it or to flush the text
    // is caught by the same check.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text.str();
    file.close();
    if (!file)
        throw CEngineError("Cannot write the placement file " + path);
}

namespace {
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    // "a/b/p.txt" gives "a/b", "/p.txt" gives "/" and "p.txt" gives "."; only '/' counts as a
    // separator.
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}
}  // namespace

ScanSet ReadPlacementFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw CEngineError("Cannot open the placement file " + path);
    ScanSet set;
    set.folder = FolderOf(path);
    std::string line;
    bool haveSource = false;
    // number counts every line, including comments and blanks, so an error names the line as an
    // editor shows it.
    for (int number = 1; std::getline(file, line); ++number) {
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        std::string kind;
        // Blank lines are skipped, and so is any line whose first word starts with '#'.
        if (!(fields >> kind) || kind[0] == '#')
            continue;
        bool ok = false;
        if (kind == "source") {
            ok = static_cast<bool>(fields >> set.sourceFile >> set.sourceRows >> set.sourceCols);
            // A later source line replaces an earlier one.
            haveSource = ok;
        } else if (kind == "piece") {
            PiecePlacement piece;
            fields >> piece.file >> piece.rows >> piece.cols;
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 3; ++j)
                    fields >> piece.transform.m[i][j];
            // A failed extraction earlier in the line leaves the stream failed, so this one test
            // covers every field of the piece.
            ok = static_cast<bool>(fields >> piece.gain >> piece.offset >> piece.noise);
            if (ok)
                set.pieces.push_back(piece);
        } else if (kind == "unrelated") {
            std::string name;
            ok = static_cast<bool>(fields >> name);
            if (ok)
                set.unrelated.push_back(name);
        }
        std::string extra;
        // An unknown first word leaves ok false, and a word left over after the expected fields
        // also rejects the line.
        if (!ok || fields >> extra)
            throw CEngineError(path + ", line " + std::to_string(number) + ": not a placement line: " + line);
    }
    if (!haveSource)
        throw CEngineError(path + " names no source picture");
    return set;
}

}  // namespace scangen
