/*
 * Keeps the newest pictures at the front of a deque and hands one back by removing its entry.
 */
#include "picture/RecentSlides.h"

#include <algorithm>

void RecentSlides::keep(Key key, DibPtr picture)
{
    kept_.push_front({ std::move(key), std::move(picture) });
    if (kept_.size() > kKept)
        kept_.pop_back();
}

PackedDib* RecentSlides::take(const Key& key)
{
    const auto found
        = std::find_if(kept_.begin(), kept_.end(), [&](const Entry& entry) { return entry.key == key; });
    if (found == kept_.end())
        return nullptr;
    // Ownership leaves the entry first, or the erase would free the picture.
    PackedDib* picture = found->picture.release();
    kept_.erase(found);
    return picture;
}
