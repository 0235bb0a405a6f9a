#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// The order in which a shuffled show plays its picture lines, pass after
// pass. Every pass is a new random permutation of the lines, so no line
// plays twice in a pass, and the last line of one pass is never the first of
// the next (when there are two lines or more). Steps back go through the
// order actually played: the pass in progress and the one before it are
// kept, nothing older, so the memory is two passes whatever the show's age.
//
// Lines are indices 0 .. lines-1 among the picture lines.
class ShuffleOrder {
public:
    // seed: any value; the same seed gives the same orders (tests).
    explicit ShuffleOrder(std::uint64_t seed);

    // Starts a pass over lines picture lines: a new permutation follows the
    // one played last. forget(): the earlier passes named lines of a file that
    // has changed since, so no step goes back into them.
    void beginPass(std::size_t lines);
    void forget();

    // Whether the pass has played its last line.
    bool atEnd() const { return cursor_ >= order_.size(); }
    // The line at the cursor (only when !atEnd()).
    std::size_t current() const { return order_[cursor_]; }
    // The cursor's place in its pass, from 0: in the pass before the current
    // one after a step back into it.
    std::size_t placeInPass() const { return cursor_ >= passStart_ ? cursor_ - passStart_ : cursor_; }
    void advance() { ++cursor_; }
    // From the line at the cursor (decoded, not yet shown) back to the one
    // before the line on the screen, as far as the kept order reaches.
    void stepBack();

private:
    std::mt19937_64 random_;
    std::vector<std::size_t> order_; // the previous pass, then the current one
    std::size_t passStart_ = 0; // where the current pass begins in order_
    std::size_t cursor_ = 0;
};
