// Vote counter of the GS1 DataBar reader.
#include "databar/Chomper.h"

namespace veltro {

void Chomper::Vote(int value) { ++votes[value]; }

int Chomper::Winner()
{
    int best = -1;
    int bestVotes = -1;
    for (const auto& entry : votes) {
        // The map runs in ascending order, so the strict comparison keeps the earlier value: 3
        // votes each for 5 and 9 give 5.
        if (entry.second > bestVotes) {
            best = entry.first;
            bestVotes = entry.second;
        }
    }
    winner = best;
    topVotes = bestVotes;
    return winner;
}

int Chomper::TopVotes() const { return topVotes; }

}  // namespace veltro
