#include "imglib/PngUnfilter.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace imglib {

namespace {

#if defined(__SSE2__)

// One pixel's channels, one 16-bit lane each (wide enough for the sums of
// the predictors), in one vector register.
using Lanes = __m128i;

// A pixel's bytes are put together in a register: going through memory
// with a narrower store than the load that follows stalls every pixel.
template <unsigned N> Lanes load(const std::uint8_t* from)
{
    std::uint32_t bytes = 0;
    for (unsigned i = 0; i < N; ++i)
        bytes |= std::uint32_t(from[i]) << (8 * i);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(bytes)), _mm_setzero_si128());
}

// Stores the low byte of each lane.
template <unsigned N> void store(std::uint8_t* to, Lanes lanes)
{
    const auto bytes = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
    for (unsigned i = 0; i < N; ++i)
        to[i] = std::uint8_t(bytes >> (8 * i));
}

Lanes add(Lanes a, Lanes b)
{
    return _mm_and_si128(_mm_add_epi16(a, b), _mm_set1_epi16(0xFF));
}

Lanes magnitude(Lanes value)
{
    return _mm_max_epi16(value, _mm_sub_epi16(_mm_setzero_si128(), value));
}

Lanes choose(Lanes mask, Lanes ifSet, Lanes otherwise)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
}

// The predictors of the filter types that look to the left: from the pixel
// to the left, the one above and the one above that to the left.
struct Sub {
    Lanes operator()(Lanes left, Lanes, Lanes) const { return left; }
};

struct Average {
    Lanes operator()(Lanes left, Lanes up, Lanes) const { return _mm_srli_epi16(_mm_add_epi16(left, up), 1); }
};

// The nearest of the three to left + up - upLeft, ties going to the left,
// then up.
struct Paeth {
    Lanes operator()(Lanes left, Lanes up, Lanes upLeft) const
    {
        const Lanes towardsLeft = _mm_sub_epi16(up, upLeft);
        const Lanes towardsUp = _mm_sub_epi16(left, upLeft);
        const Lanes fromLeft = magnitude(towardsLeft);
        const Lanes fromUp = magnitude(towardsUp);
        const Lanes fromUpLeft = magnitude(_mm_add_epi16(towardsLeft, towardsUp));
        const Lanes nearest = _mm_min_epi16(fromUpLeft, _mm_min_epi16(fromLeft, fromUp));
        return choose(
            _mm_cmpeq_epi16(nearest, fromLeft), left, choose(_mm_cmpeq_epi16(nearest, fromUp), up, upLeft));
    }
};

template <unsigned N, typename Predictor>
void unfilterPixels(std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes, Predictor predict)
{
    Lanes left = _mm_setzero_si128();
    Lanes upLeft = _mm_setzero_si128();
    for (std::size_t at = 0; at < bytes; at += N) {
        const Lanes up = load<N>(previous + at);
        left = add(load<N>(row + at), predict(left, up, upLeft));
        store<N>(row + at, left);
        upLeft = up;
    }
}

#else

// Byte by byte where there is no SSE2.
int magnitude(int value)
{
    return value < 0 ? -value : value;
}

struct Sub {
    int operator()(int left, int, int) const { return left; }
};

struct Average {
    int operator()(int left, int up, int) const { return (left + up) >> 1; }
};

struct Paeth {
    int operator()(int left, int up, int upLeft) const
    {
        const int fromLeft = magnitude(up - upLeft);
        const int fromUp = magnitude(left - upLeft);
        const int fromUpLeft = magnitude(up - upLeft + left - upLeft);
        if (fromLeft <= fromUp && fromLeft <= fromUpLeft)
            return left;
        return fromUp <= fromUpLeft ? up : upLeft;
    }
};

template <unsigned N, typename Predictor>
void unfilterPixels(std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes, Predictor predict)
{
    for (std::size_t i = 0; i < bytes; ++i) {
        const int left = i >= N ? row[i - N] : 0;
        const int upLeft = i >= N ? previous[i - N] : 0;
        row[i] = std::uint8_t(row[i] + predict(left, previous[i], upLeft));
    }
}

#endif

template <unsigned N>
bool unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        unfilterPixels<N>(row, previous, bytes, Sub {});
        return true;
    case 2:
        for (std::size_t i = 0; i < bytes; ++i)
            row[i] = std::uint8_t(row[i] + previous[i]);
        return true;
    case 3:
        unfilterPixels<N>(row, previous, bytes, Average {});
        return true;
    case 4:
        unfilterPixels<N>(row, previous, bytes, Paeth {});
        return true;
    default:
        return false;
    }
}

} // namespace

bool unfilterPngRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t bytes,
    unsigned pixelBytes)
{
    return pixelBytes == 3 ? unfilter<3>(filter, row, previous, bytes)
                           : unfilter<4>(filter, row, previous, bytes);
}

} // namespace imglib
