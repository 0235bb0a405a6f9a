#include "imglib/ColourTransform.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include <lcms2.h>

#include "imglib/ColourProfile.h"

namespace imglib {

namespace {

constexpr std::size_t kCachedPairs = 16;
// The embedded profiles the cache keeps to tell pictures apart, in bytes:
// a few pictures with huge profiles may not make it hold more.
constexpr std::size_t kCachedProfileBytes = std::size_t(8) << 20;
constexpr std::uint32_t kTypeGreyAsBgrx = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3);
// Without lcms2's one-pixel cache a transform keeps no state between calls,
// and threads may share it.
constexpr std::uint32_t kTransformFlags = cmsFLAGS_NOCACHE;

std::atomic<bool> managementOn { true };

// What identifies a source profile: its kind, bytes and parameters.
struct SourceKey {
    ColourDescription::Kind kind;
    std::vector<std::uint8_t> icc;
    Primaries primaries;
    double gamma;
    ColourModel model;
    bool operator==(const SourceKey&) const = default;
};

SourceKey keyOf(const ColourDescription& description, ColourModel model)
{
    return { description.kind, description.icc, description.primaries, description.gamma, model };
}

} // namespace

// The screen's profile and the transforms made so far, under one lock.
class TransformCache {
public:
    static TransformCache& instance()
    {
        static TransformCache cache;
        return cache;
    }

    std::shared_ptr<const ColourTransform> find(const ColourDescription& description, ColourModel model)
    {
        const std::lock_guard lock(mutex_);
        SourceKey key = keyOf(description, model);
        const auto found = std::find_if(
            entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.key == key; });
        if (found != entries_.end())
            return found->transform;
        keptBytes_ += key.icc.size();
        entries_.push_back({ std::move(key), make(description, model) });
        std::shared_ptr<const ColourTransform> transform = entries_.back().transform;
        while (entries_.size() > kCachedPairs || (entries_.size() > 1 && keptBytes_ > kCachedProfileBytes)) {
            keptBytes_ -= entries_.front().key.icc.size();
            entries_.pop_front();
        }
        return transform;
    }

    void setDestination(const std::vector<std::uint8_t>& icc)
    {
        ColourProfile display = ColourProfile::forDisplay(icc);
        const std::lock_guard lock(mutex_);
        destination_ = display ? std::move(display) : ColourProfile::srgb();
        entries_.clear();
        keptBytes_ = 0;
    }

private:
    struct Entry {
        SourceKey key;
        std::shared_ptr<const ColourTransform> transform;
    };

    TransformCache()
        : destination_(ColourProfile::srgb())
    { }

    std::shared_ptr<const ColourTransform> make(const ColourDescription& description, ColourModel model) const
    {
        const ColourProfile source = ColourProfile::forPicture(description, model);
        if (!source || !destination_ || source.isSrgb(model))
            return nullptr;
        const std::uint32_t input = model == ColourModel::grey ? kTypeGreyAsBgrx : TYPE_BGRA_8;
        void* handle = cmsCreateTransform(
            source.get(), input, destination_.get(), TYPE_BGRA_8, INTENT_PERCEPTUAL, kTransformFlags);
        if (handle == nullptr)
            return nullptr;
        return std::shared_ptr<const ColourTransform>(new ColourTransform(handle));
    }

    std::mutex mutex_;
    ColourProfile destination_;
    std::deque<Entry> entries_;
    std::size_t keptBytes_ = 0;
};

ColourTransform::~ColourTransform()
{
    cmsDeleteTransform(handle_);
}

void ColourTransform::apply(std::uint8_t* pixels, std::size_t count) const
{
    // lcms2 takes a 32-bit count; a row of a block is far shorter.
    constexpr std::size_t kRun = std::size_t(1) << 30;
    for (std::size_t done = 0; done < count; done += kRun) {
        const std::size_t run = std::min(kRun, count - done);
        cmsDoTransform(handle_, pixels + 4 * done, pixels + 4 * done, cmsUInt32Number(run));
    }
}

std::shared_ptr<const ColourTransform> colourTransformFor(
    const ColourDescription& description, ColourModel model)
{
    if (!managementOn.load(std::memory_order_relaxed) || description.kind == ColourDescription::Kind::untagged
        || description.kind == ColourDescription::Kind::srgb)
        return nullptr;
    return TransformCache::instance().find(description, model);
}

void setDisplayProfile(const std::vector<std::uint8_t>& icc)
{
    TransformCache::instance().setDestination(icc);
}

void setColourManagement(bool on)
{
    managementOn.store(on, std::memory_order_relaxed);
}

} // namespace imglib
