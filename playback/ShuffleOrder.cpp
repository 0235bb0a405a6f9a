#include "playback/ShuffleOrder.h"

#include <algorithm>
#include <numeric>

namespace {

// The cursor stands on the picture waiting to be shown; the one on the
// screen is before it, and the one before that is the target.
constexpr std::size_t kStepBackLines = 2;

} // namespace

ShuffleOrder::ShuffleOrder(std::uint64_t seed)
    : random_(seed)
{ }

void ShuffleOrder::beginPass(std::size_t lines)
{
    const bool played = passStart_ < order_.size();
    const std::size_t last = played ? order_.back() : lines;
    order_.erase(
        order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(played ? passStart_ : order_.size()));
    std::vector<std::size_t> pass(lines);
    std::iota(pass.begin(), pass.end(), std::size_t { 0 });
    std::shuffle(pass.begin(), pass.end(), random_);
    // Uniform among the orders that do not repeat the last line: the first
    // place swaps with a place drawn from the others.
    if (lines > 1 && pass.front() == last) {
        std::uniform_int_distribution<std::size_t> other(1, lines - 1);
        std::swap(pass.front(), pass[other(random_)]);
    }
    passStart_ = order_.size();
    order_.insert(order_.end(), pass.begin(), pass.end());
    cursor_ = passStart_;
}

void ShuffleOrder::forget()
{
    order_.clear();
    passStart_ = 0;
    cursor_ = 0;
}

void ShuffleOrder::stepBack()
{
    cursor_ = cursor_ >= kStepBackLines ? cursor_ - kStepBackLines : 0;
}
