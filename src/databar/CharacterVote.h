// Reading the data characters beside a located pattern: every pixel line between two end
// points is sampled outward (or inward) from the pattern, its runs are measured and decoded,
// and the lines vote for the character. The pixel test is passed in, so the same code serves
// every intensity source.
#pragma once

#include <functional>

namespace veltro {

// True when the pixel at (x, y) is light (its intensity at least the edge's threshold).
using LightTest = std::function<bool(int x, int y)>;

// Decodes one line's measured runs: widths in character order, or -1.
using RunDecoder = std::function<int(const int* widths)>;

struct CharacterRuns {
    int count;         // runs of the character (8 or 14)
    bool firstDark;    // colour of the first run met from the pattern
    bool reversed;     // the first run measured is the character's last element
    int maxWalk;       // longest walk in pixels before the runs are complete
    int minLength;     // shortest total of the runs (0: no bound)
};

// Measures one character from (x, y) stepping (dx, dy): aligns on the first run's colour
// within alignLimit steps, measures the runs and decodes them. -1 when any bound fails.
int ReadCharacterAt(const LightTest& light, int x, int dx, int y, int dy, int alignLimit,
                    const CharacterRuns& runs, const RunDecoder& decode);

// Step of the character lines at a scan angle: +1 or -1 along the scan direction.
// Outward from the pattern for an outer character, inward past it for an inner one.
int CharacterStep(int angle, bool side, bool outer);

// Samples one line per pixel between A and B (B excluded): along x for column angles
// (180, 360) stepping vertically, along y for row angles stepping horizontally. Each line
// calls `read` (x, dx, y, dy); values other than -1 vote. Answers the winner and sets
// `votes` and `lines`; -1 when no line voted.
int VoteAlongSegment(double ax, double ay, double bx, double by, int angle, int step,
                     const std::function<int(int x, int dx, int y, int dy)>& read, int* votes, int* lines);

// The omnidirectional and Limited acceptance of a vote: more than 2 votes and at least a
// tenth of the lines sampled.
bool VoteIsClear(int votes, int lines);

}  // namespace veltro
