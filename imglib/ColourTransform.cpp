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
// Without lcms2's one-pixel cache a transform keeps no state between calls,
// and threads may share it.
constexpr std::uint32_t kTransformFlags = cmsFLAGS_NOCACHE;

std::atomic<bool> managementOn { true };

// What identifies a source profile: its kind, bytes and parameters; and
// the pixels it converts.
struct SourceKey {
    ColourDescription::Kind kind;
    std::vector<std::uint8_t> icc;
    Primaries primaries;
    double gamma;
    TransformLayout layout;
    bool operator==(const SourceKey&) const = default;
};

SourceKey keyOf(const ColourDescription& description, TransformLayout layout)
{
    return { description.kind, description.icc, description.primaries, description.gamma, layout };
}

bool isGrey(TransformLayout layout)
{
    return layout == TransformLayout::grey || layout == TransformLayout::grey16;
}

// lcms2's name for the layout, the same on both sides of the transform.
std::uint32_t lcmsFormat(TransformLayout layout)
{
    switch (layout) {
    case TransformLayout::bgrx:
        return TYPE_BGRA_8;
    case TransformLayout::rgb:
        return TYPE_RGB_8;
    case TransformLayout::rgbx:
        return TYPE_RGBA_8;
    case TransformLayout::rgbx16:
        return TYPE_RGBA_16;
    case TransformLayout::grey:
        return TYPE_GRAY_8;
    case TransformLayout::grey16:
        return TYPE_GRAY_16;
    }
    return TYPE_BGRA_8;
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

    std::shared_ptr<const ColourTransform> find(const ColourDescription& description, TransformLayout layout)
    {
        const std::lock_guard lock(mutex_);
        SourceKey key = keyOf(description, layout);
        const auto found = std::find_if(
            entries_.begin(), entries_.end(), [&](const Entry& entry) { return entry.key == key; });
        if (found != entries_.end())
            return found->transform;
        keptBytes_ += key.icc.size();
        entries_.push_back({ std::move(key), make(description, layout) });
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
        // Every show names its screen again: the same profile keeps the
        // transforms made for it.
        if (icc == destinationBytes_)
            return;
        destinationBytes_ = icc;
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
        , greyDestination_(ColourProfile::srgbGrey())
    { }

    std::shared_ptr<const ColourTransform> make(
        const ColourDescription& description, TransformLayout layout) const
    {
        const ColourModel model = isGrey(layout) ? ColourModel::grey : ColourModel::rgb;
        const ColourProfile source = ColourProfile::forPicture(description, model);
        const ColourProfile& destination = isGrey(layout) ? greyDestination_ : destination_;
        if (!source || !destination || source.isSrgb(model))
            return nullptr;
        const std::uint32_t format = lcmsFormat(layout);
        void* handle = cmsCreateTransform(
            source.get(), format, destination.get(), format, INTENT_PERCEPTUAL, kTransformFlags);
        if (handle == nullptr)
            return nullptr;
        return std::shared_ptr<const ColourTransform>(
            new ColourTransform(handle, T_BYTES(format) * (T_CHANNELS(format) + T_EXTRA(format))));
    }

    std::mutex mutex_;
    ColourProfile destination_;
    std::vector<std::uint8_t> destinationBytes_; // as given; empty for sRGB
    const ColourProfile greyDestination_;
    std::deque<Entry> entries_;
    std::size_t keptBytes_ = 0;
};

ColourTransform::~ColourTransform()
{
    cmsDeleteTransform(handle_);
}

void ColourTransform::apply(std::uint8_t* pixels, std::size_t count) const
{
    // lcms2 takes a 32-bit count; a row is far shorter.
    constexpr std::size_t kRun = std::size_t(1) << 24;
    for (std::size_t done = 0; done < count; done += kRun) {
        const std::size_t run = std::min(kRun, count - done);
        std::uint8_t* at = pixels + pixelBytes_ * done;
        cmsDoTransform(handle_, at, at, cmsUInt32Number(run));
    }
}

std::shared_ptr<const ColourTransform> colourTransformFor(
    const ColourDescription& description, TransformLayout layout)
{
    if (!managementOn.load(std::memory_order_relaxed) || description.kind == ColourDescription::Kind::untagged
        || description.kind == ColourDescription::Kind::srgb)
        return nullptr;
    return TransformCache::instance().find(description, layout);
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
