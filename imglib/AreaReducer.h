#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imglib {

// Reduces a 32-bit picture (B, G, R, X bytes a pixel) to a smaller size by
// area averaging, a source row at a time: every destination pixel is the mean
// of the source pixels it covers, each weighted by the share of its area
// that falls inside it, so no source pixel is dropped and none counts twice.
// The rows may come in either order (top-down or bottom-up); destination
// rows come out in the same order. X is written as 0xFF.
//
// It averages the stored sample values, not linear light. Those values are in
// the screen's encoding, which is sRGB's curve only when the screen has no
// profile of its own, so a linear-light mean would need the screen's curve
// too; the viewers and libraries people compare a slide show with (feh,
// nsxiv, GNOME's, Qt's smooth scaling) all average stored values, so a
// photograph looks the same in Lumaro as in them; and the mean of the
// stored values is kept exactly, with integer weights. What linear light
// would change is fine high-contrast detail: a black and white checkerboard
// becomes grey 128 here and 188 in linear light.
//
// Each destination sample is the weighted mean rounded half up. The rows are
// summed down the columns first and across once per destination row, which
// keeps the work per source pixel to a few vector operations. Memory: 32
// bytes per source column and 16 per destination column; nothing of the
// source is kept.
class AreaReducer {
public:
    // From source to destination, each side 1 to 65535 pixels; the
    // destination no larger than the source on either side (nothing is
    // enlarged).
    AreaReducer(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t destinationWidth,
        std::uint32_t destinationHeight);

    // Takes the next source row (sourceWidth pixels). When it completes a
    // destination row, writes that row's destinationWidth pixels to `out`
    // and returns true; otherwise leaves `out` alone. Rows past the source's
    // height are ignored.
    bool addRow(const std::uint8_t* row, std::uint8_t* out);

    // The index of the destination row the next completion writes, counted
    // in the order the rows come.
    std::uint32_t nextRow() const { return nextRow_; }

private:
    // Where destination column i takes its pixels from: source columns
    // first to last, the first and the last weighted by their share, those
    // between by destinationWidth.
    struct Span {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        std::uint32_t firstWeight = 0;
        std::uint32_t lastWeight = 0;
    };

    // Division by one divisor, rounded down, without a division per sample:
    // every destination sample is its weighted sum over the same total
    // weight, sourceWidth x sourceHeight.
    class Divider {
    public:
        explicit Divider(std::uint64_t divisor);
        // For dividends below 2^kDividendBits.
        std::uint64_t quotient(std::uint64_t dividend) const;
        std::uint64_t half; // the divisor's half, added to round half up

    private:
        static constexpr unsigned kDividendBits = 41; // 256 x 2^32 > any sum + half
        unsigned __int128 multiplier_ = 0;
        unsigned shift_ = 0;
    };

    void addWeighted(const std::uint8_t* row, std::uint32_t weight, std::vector<std::uint32_t>& into) const;
    void finishRow(std::uint8_t* out);

    std::uint32_t sourceWidth_;
    std::uint32_t sourceHeight_;
    std::uint32_t destinationWidth_;
    std::uint32_t destinationHeight_;
    std::vector<Span> spans_;
    // The weighted sums down each source column (4 samples a pixel) for the
    // destination row being built and for the next, which a source row on
    // the boundary between them shares.
    std::vector<std::uint32_t> current_;
    std::vector<std::uint32_t> next_;
    Divider mean_;
    std::uint32_t sourceRow_ = 0;
    std::uint32_t nextRow_ = 0;
};

} // namespace imglib
