#include "playback/ShuffleOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace {

constexpr std::size_t kLines = 10;
constexpr int kPasses = 200;

std::vector<std::size_t> playPass(ShuffleOrder& order, std::size_t lines)
{
    std::vector<std::size_t> pass;
    order.beginPass(lines);
    for (; !order.atEnd(); order.advance())
        pass.push_back(order.current());
    return pass;
}

// The statistic of the first lines of the passes against a uniform spread:
// below the bound (99.9 % of chi-square with 9 degrees of freedom is 27.9) a
// shuffle passes; a fixed order, or one that keeps a line away from the front
// too often, does not.
double chiSquareOfFirsts(const std::vector<std::vector<std::size_t>>& passes)
{
    std::array<double, kLines> counts {};
    for (const auto& pass : passes)
        counts[pass.front()] += 1;
    const double expected = static_cast<double>(passes.size()) / kLines;
    double sum = 0;
    for (double count : counts)
        sum += (count - expected) * (count - expected) / expected;
    return sum;
}
constexpr double kChiSquareBound = 27.9;

TEST(ShuffleOrder, EveryPassIsANewPermutationNotStartingWhereTheLastEnded)
{
    for (std::uint64_t seed : { 1U, 2U, 77U }) {
        ShuffleOrder order(seed);
        std::vector<std::vector<std::size_t>> passes;
        passes.reserve(kPasses);
        for (int pass = 0; pass < kPasses; ++pass)
            passes.push_back(playPass(order, kLines));
        std::vector<std::size_t> identity(kLines);
        std::iota(identity.begin(), identity.end(), std::size_t { 0 });
        for (std::size_t index = 0; index < passes.size(); ++index) {
            std::vector<std::size_t> sorted = passes[index];
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(sorted, identity) << "pass " << index;
            if (index > 0) {
                ASSERT_NE(passes[index].front(), passes[index - 1].back()) << "pass " << index;
            }
        }
        EXPECT_LT(chiSquareOfFirsts(passes), kChiSquareBound) << "seed " << seed;
        EXPECT_NE(passes[0], passes[1]);
    }
}

TEST(ShuffleOrder, TheBoundRefusesAFixedOrder)
{
    std::vector<std::vector<std::size_t>> fixed(
        kPasses, std::vector<std::size_t> { 3, 1, 2, 0, 4, 5, 6, 7, 8, 9 });
    EXPECT_GT(chiSquareOfFirsts(fixed), kChiSquareBound);
}

TEST(ShuffleOrder, SmallShows)
{
    ShuffleOrder order(5);
    EXPECT_TRUE(playPass(order, 0).empty());
    EXPECT_EQ(playPass(order, 1), std::vector<std::size_t> { 0 });
    EXPECT_EQ(playPass(order, 1), std::vector<std::size_t> { 0 });
    // Two lines must alternate their ends: a pass starts with the other one.
    std::vector<std::size_t> last = playPass(order, 2);
    for (int pass = 0; pass < 20; ++pass) {
        const std::vector<std::size_t> next = playPass(order, 2);
        EXPECT_NE(next.front(), last.back());
        last = next;
    }
}

// Steps back go through what was played, into the pass before, and forward
// again through the same order.
TEST(ShuffleOrder, StepsBackThroughTheOrderPlayed)
{
    ShuffleOrder order(9);
    const std::vector<std::size_t> first = playPass(order, 4);
    order.beginPass(4);
    std::vector<std::size_t> second;
    second.push_back(order.current());
    order.advance();
    second.push_back(order.current()); // waiting; second[0] is on the screen
    order.stepBack(); // to the slide before the one on the screen: the last of the first pass
    EXPECT_EQ(order.current(), first.back());
    order.stepBack();
    EXPECT_EQ(order.current(), first[first.size() - 3]);
    order.advance();
    order.advance();
    EXPECT_EQ(order.current(), first.back());
    order.advance();
    EXPECT_EQ(order.current(), second[0]);
    // No further back than what is kept: the start of the pass before.
    order.stepBack();
    order.stepBack();
    order.stepBack();
    EXPECT_EQ(order.current(), first.front());
    order.forget();
    order.beginPass(4);
    order.stepBack();
    EXPECT_FALSE(order.atEnd());
}

} // namespace
