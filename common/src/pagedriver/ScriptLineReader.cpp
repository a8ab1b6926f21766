/*
 * Reads one line through a 16 KiB buffer, piece by piece, appending each until the line or the
 * stream ends. Past the cap the text is dropped, but the rest of the line is still consumed.
 */
#include "ScriptLineReader.h"

namespace pagedriver {
namespace {

constexpr std::streamsize kPieceBytes = 16 * 1024;

}  // namespace

ScriptLineRead ReadScriptLine(std::istream& in, std::string& text, std::size_t cap)
{
    text.clear();
    bool started = false;  // something of the line, if only its end, was read
    bool tooLong = false;
    char piece[kPieceBytes];
    for (;;) {
        in.getline(piece, kPieceBytes);
        auto stored = static_cast<std::size_t>(in.gcount());
        const bool atEnd = in.eof();
        // A buffer filled before any line end sets failbit alone; clearing it carries on with the
        // same line.
        const bool pieceFull =
            in.fail() && !atEnd && !in.bad() && stored == static_cast<std::size_t>(kPieceBytes - 1);
        // For "ab\n", gcount is 3 and 2 bytes are stored.
        const bool lineEnded = !in.fail() && !atEnd;
        if (lineEnded)
            --stored;  // the line end was taken, not stored
        started = started || in.gcount() > 0;
        if (!tooLong && text.size() + stored > cap) {
            tooLong = true;
            std::string().swap(text);
        }
        if (!tooLong)
            text.append(piece, stored);
        if (pieceFull) {
            in.clear();
            continue;
        }
        if (!started)
            return ScriptLineRead::End;
        return tooLong ? ScriptLineRead::TooLong : ScriptLineRead::Line;
    }
}

}  // namespace pagedriver
