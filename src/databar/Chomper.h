// Vote counter of the GS1 DataBar reader: every sampled line votes for the value it read,
// and the value with the most votes wins (ties go to the smaller value).
#pragma once

#include <map>

namespace veltro {

class Chomper {
public:
    Chomper() = default;
    virtual ~Chomper() = default;

    virtual void Vote(int value);
    // The winner, or -1 (with top votes -1) when nothing was voted.
    virtual int Winner();
    // The votes of the winner of the last Winner call.
    virtual int TopVotes() const;

private:
    std::map<int, int> votes;
    int topVotes = 0;
    int winner = 0;
};

}  // namespace veltro
