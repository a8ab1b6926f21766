/*
 * Turns makescans' argument list into a MakeScansRequest. Parsing starts from defaults and walks
 * the arguments left to right. --help stops at once, flags change options in place, one bare word
 * names the output folder, and each valued option consumes the next argument through a typed
 * helper. The first failure sets error and returns false. After the loop the folder must be
 * present and CheckOptions must return an empty message.
 */
#include "MakeScansArguments.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <locale>
#include <sstream>
#include <vector>

namespace scangen {

namespace {

// Reads in the classic locale, so '.' is the decimal point whatever the user's locale. The value
// must be the whole text apart from surrounding blanks: "12" and " 12 " pass, "12x" fails, and
// "3.5" fails for an int because '.' is left over. On failure, value keeps what it had.
template <class T>
bool ParseNumber(const std::string& text, T& value)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T parsed{};
    char rest = 0;
    if (!(in >> parsed) || in >> rest)
        return false;
    value = parsed;
    return true;
}

bool ParseSize(const std::string& text, int& cols, int& rows)
{
    // Splits at the first x or X, width before height. "400x300" gives cols 400 and rows 300,
    // while "x300" fails on the empty width.
    const std::size_t x = text.find_first_of("xX");
    return x != std::string::npos && ParseNumber(text.substr(0, x), cols) && ParseNumber(text.substr(x + 1), rows);
}

// Comma-separated degrees, one a piece: 0,180,0.
bool ParseTurns(const std::string& text, std::vector<int>& turns)
{
    // Clears first, so a repeated --piece-turns replaces the list. An empty item, as in "0,,180",
    // fails. A single trailing comma yields no extra item, and empty text fails because there is
    // no turn.
    turns.clear();
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int turn = 0;
        if (!ParseNumber(item, turn))
            return false;
        turns.push_back(turn);
    }
    return !turns.empty();
}

bool ParseSeed(const std::string& text, std::uint32_t& seed)
{
    // Reads into a long long so that negatives and values past 4294967295 are rejected rather than
    // wrapped.
    long long value = 0;
    if (!ParseNumber(text, value) || value < 0 || value > 0xffffffffLL)
        return false;
    seed = static_cast<std::uint32_t>(value);
    return true;
}

}  // namespace

const char* MakeScansUsage()
{
    return "Usage: makescans OUTDIR [options]\n"
           "Draws a picture of its own and cuts it into overlapping pieces as a hand-held\n"
           "scanner gives them: turned, scaled, with their own brightness, noise and JPEG\n"
           "compression. Writes the pieces, the picture (source.jpg) and placements.txt,\n"
           "which gives each piece's exact place on the picture.\n"
           "\n"
           "  --pieces N          number of pieces (default 3)\n"
           "  --layout L          row, column or grid (default row)\n"
           "  --grid-columns N    pieces a grid row holds (default: about a square)\n"
           "  --size WxH          size of each piece in pixels (default 400x300)\n"
           "  --seed S            the same seed makes the same set (default 1)\n"
           "  --scene K           landscape, page, sparsepage (blank below but for\n                      one line), snow, stars, pattern, lowpoly, hills,\n                      panels (rows of identical panels) or gradients\n                      (soft light edges) (default landscape)\n"
           "  --overlap F         share of a piece its neighbour covers (default 0.35)\n"
           "  --rotation DEG      largest turn of a piece (default 3)\n"
           "  --turn DEG          turn of the whole sweep on the picture (default 0)\n"
           "  --scale F           largest scale change of a piece (default 0.03)\n"
           "  --scale-drift F     scale change from the first piece to the last (default 0)\n"
           "  --piece-turns LIST  degrees each piece is turned clockwise, as 0,180,0:\n"
           "                      swept the other way (180) or with the scanner turned\n"
           "  --brightness L      largest brightness change in levels (default 10)\n"
           "  --contrast F        largest contrast change (default 0.06)\n"
           "  --noise SIGMA       sensor noise in levels (default 2)\n"
           "  --plain             no brightness, contrast or noise changes\n"
           "  --quality Q         JPEG quality of the pieces (default 90)\n"
           "  --unrelated N       add N pieces of another picture (default 0)\n"
           "  --unrelated-alike   that picture of the same kind as the set's\n"
           "  --prefix NAME       piece names NAME01.jpg, NAME02.jpg... (default scan_)\n"
           "  --source-format F   jpg or ppm (lossless) for the picture (default jpg)\n"
           "  --help              this text\n";
}

bool ParseMakeScansArguments(int argc, const char* const* argv, MakeScansRequest& request, std::string& error)
{
    // Resets to defaults so nothing from an earlier parse stays.
    request = MakeScansRequest();
    ScanSetOptions& o = request.options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Help takes effect where it appears: arguments after it are not read, while bad ones
        // before it have already failed.
        if (arg == "--help" || arg == "-h") {
            request.help = true;
            return true;
        }
        // Options apply in order, so any value given after --plain is set after MakePlain runs.
        if (arg == "--plain") {
            o.MakePlain();
            continue;
        }
        if (arg == "--unrelated-alike") {
            o.unrelatedAlike = true;
            continue;
        }
        // Anything not starting with "--", such as "-5" or "out", is taken as the folder, and a
        // second one fails.
        if (arg.rfind("--", 0) != 0) {
            if (!request.folder.empty()) {
                error = "more than one output folder: " + request.folder + " and " + arg;
                return false;
            }
            request.folder = arg;
            continue;
        }
        static const char* const kValued[] = {
            "--pieces",     "--layout",      "--size",        "--seed",       "--scene",    "--overlap",
            "--rotation",   "--turn",        "--scale",       "--brightness", "--contrast", "--noise",
            "--quality",    "--unrelated",   "--prefix",      "--source-format", "--grid-columns",
            "--scale-drift", "--piece-turns"};
        // An unknown "--" option fails before any value is looked for.
        if (std::find(std::begin(kValued), std::end(kValued), arg) == std::end(kValued)) {
            error = "unknown option " + arg;
            return false;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        // The next argument is taken as the value even when it starts with "--", so --prefix
        // --seed sets the prefix to "--seed".
        const std::string value = argv[++i];
        bool ok = true;
        // A repeated option overwrites the earlier value.
        if (arg == "--pieces")
            ok = ParseNumber(value, o.pieces);
        else if (arg == "--layout")
            ok = LayoutFromName(value, o.layout);
        else if (arg == "--grid-columns")
            ok = ParseNumber(value, o.gridColumns);
        else if (arg == "--scale-drift")
            ok = ParseNumber(value, o.scaleDrift);
        else if (arg == "--piece-turns")
            ok = ParseTurns(value, o.pieceTurns);
        else if (arg == "--size")
            ok = ParseSize(value, o.pieceCols, o.pieceRows);
        else if (arg == "--seed")
            ok = ParseSeed(value, o.seed);
        else if (arg == "--scene")
            ok = SceneFromName(value, o.scene);
        else if (arg == "--overlap")
            ok = ParseNumber(value, o.overlap);
        else if (arg == "--rotation")
            ok = ParseNumber(value, o.maxRotation);
        else if (arg == "--turn")
            ok = ParseNumber(value, o.turn);
        else if (arg == "--scale")
            ok = ParseNumber(value, o.maxScaleChange);
        else if (arg == "--brightness")
            ok = ParseNumber(value, o.maxBrightness);
        else if (arg == "--contrast")
            ok = ParseNumber(value, o.maxContrast);
        else if (arg == "--noise")
            ok = ParseNumber(value, o.noise);
        else if (arg == "--quality")
            ok = ParseNumber(value, o.quality);
        else if (arg == "--unrelated")
            ok = ParseNumber(value, o.unrelated);
        else if (arg == "--prefix")
            o.prefix = value;
        else if (arg == "--source-format") {
            // sourceFormat is set before ok is checked, and a bad name still fails the parse
            // below.
            ok = value == "jpg" || value == "ppm";
            o.sourceFormat = value == "ppm" ? SourceFormat::Ppm : SourceFormat::Jpeg;
        }
        if (!ok) {
            error = "bad value for " + arg + ": " + value;
            return false;
        }
    }
    if (request.folder.empty()) {
        error = "no output folder given";
        return false;
    }
    // CheckOptions judges the options as a whole, and any non-empty message fails the parse.
    const std::string problem = CheckOptions(o);
    if (!problem.empty()) {
        error = problem;
        return false;
    }
    return true;
}

}  // namespace scangen
