// Reading the data characters beside a located pattern by voting over pixel lines.
#include "databar/CharacterVote.h"

#include <cmath>
#include <vector>

#include "databar/Chomper.h"

namespace veltro {

int ReadCharacterAt(const LightTest& light, int x, int dx, int y, int dy, int alignLimit,
                    const CharacterRuns& runs, const RunDecoder& decode)
{
    if (runs.count < 1 || runs.count > 14 || (dx == 0 && dy == 0))
        return -1;
    const bool wantLight = !runs.firstDark;
    auto isFirstColour = [&](int px, int py) { return light(px, py) == wantLight; };
    int steps = 0;
    if (isFirstColour(x, y)) {
        // Starting inside the first run, the walk goes back to that run's first pixel, so the run
        // is measured whole and not from its middle.
        while (isFirstColour(x - dx, y - dy)) {
            x -= dx;
            y -= dy;
            if (++steps > alignLimit)
                return -1;
        }
    } else {
        while (!isFirstColour(x, y)) {
            x += dx;
            y += dy;
            if (++steps > alignLimit)
                return -1;
        }
    }
    int measured[14] = {};
    int walked = 0;
    bool colour = wantLight;
    for (int run = 0; run < runs.count; ++run) {
        int length = 0;
        // A run ends on the first pixel of the other colour, which is also where the next run
        // starts, so no pixel is skipped or counted twice.
        while (light(x, y) == colour) {
            ++length;
            x += dx;
            y += dy;
            // The limit covers all runs together, and it also ends the walk where the colour never
            // changes.
            if (++walked > runs.maxWalk)
                return -1;
        }
        measured[run] = length;
        colour = !colour;
    }
    if (walked < runs.minLength)
        return -1;
    int widths[14];
    for (int i = 0; i < runs.count; ++i)
        widths[runs.reversed ? runs.count - 1 - i : i] = measured[i];
    return decode(widths);
}

int CharacterStep(int angle, bool side, bool outer)
{
    // At angle 90, side 0 and outer make both flags true and give +1; at angle 270 forward is
    // false and the same character gives -1.
    const bool plus = side != outer;  // (side 0, outer) and (side 1, inner)
    const bool forward = angle == 90 || angle == 180;
    return plus == forward ? 1 : -1;
}

int VoteAlongSegment(double ax, double ay, double bx, double by, int angle, int step,
                     const std::function<int(int x, int dx, int y, int dy)>& read, int* votes, int* lines)
{
    Chomper chomper;
    int sampled = 0, voted = 0;
    const bool column = angle == 180 || angle == 360;
    // The line as y = k*x + t for column angles, x = k*y + t for row angles.
    const double a0 = column ? ax : ay, a1 = column ? bx : by;
    const double c0 = column ? ay : ax, c1 = column ? by : bx;
    // End points come from fitted lines; anything not a plain pixel coordinate (a fit gone
    // wild) has no lines, rather than an undefined conversion to int.
    const double limit = 1e8;
    const bool usable = std::isfinite(a0) && std::isfinite(a1) && std::isfinite(c0) && std::isfinite(c1) &&
                        std::fabs(a0) < limit && std::fabs(a1) < limit && std::fabs(c0) < limit && std::fabs(c1) < limit;
    // Both ends are truncated and the last is left out: 10.7 to 13.2 samples 10, 11 and 12. Ends
    // within the same pixel give no line.
    const int from = usable ? static_cast<int>(a0) : 0, to = usable ? static_cast<int>(a1) : 0;
    if (usable && from != to && a1 != a0) {
        const double k = (c1 - c0) / (a1 - a0);
        const double t = c0 - k * a0;
        const int direction = to > from ? 1 : -1;
        for (int a = from; a != to; a += direction) {
            const int c = static_cast<int>(k * a + t + 0.5);
            const int value = column ? read(a, 0, c, step) : read(c, step, a, 0);
            // Failed reads count as sampled too, so VoteIsClear weighs the votes against all lines
            // tried.
            ++sampled;
            if (value != -1) {
                chomper.Vote(value);
                ++voted;
            }
        }
    }
    *lines = sampled;
    if (voted == 0) {
        *votes = 0;
        return -1;
    }
    // Winner stores the count that TopVotes returns, so it has to be called first.
    const int winner = chomper.Winner();
    *votes = chomper.TopVotes();
    return winner;
}

// The division drops the remainder: 59 lines need 5 votes. Below 40 lines the minimum of 3 votes
// decides.
bool VoteIsClear(int votes, int lines) { return votes > 2 && votes >= lines / 10; }

}  // namespace veltro
