#include "engine/render/SoftwareRaster.hpp"

#include "engine/core/Log.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {
namespace {

// Two 8-bit channels of a pixel spread into the low bytes of two 16-bit lanes, so that one 32-bit multiply
// weights both: a channel times a weight of at most 255, plus the other term of the blend, stays below 2^16.
constexpr std::uint32_t kLanes = 0x00ff00ffu;
constexpr std::uint32_t kLaneHalves = 0x00800080u;
constexpr std::uint32_t kOpaque = 0xff000000u;

/// Each lane of `t` (a sum of products plus 128, at most 255 * 255 + 128) divided by 255, rounded to the
/// nearest: x / 255 == (x + 128 + ((x + 128) >> 8)) >> 8 for every x up to 255 * 255. The quotients land in
/// bits 8-15 and 24-31; the caller masks.
constexpr std::uint32_t DivideLanesBy255(std::uint32_t t) {
    return t + ((t >> 8) & kLanes);
}

/// `source` (its alpha byte ignored) at alpha `a` over a pixel that is not opaque. Both are
/// straight colours, so the colour is the weighted mean of the two by their shares of the new alpha.
std::uint32_t BlendOverTranslucent(std::uint32_t dst, std::uint32_t source, std::uint32_t a) {
    const std::uint32_t da = dst >> 24;
    if (a == 0)
        return dst;
    if (da == 0)
        return a << 24 | (source & 0x00ffffffu);
    // the destination shows through by da * (1 - a); everything is kept in units of 1/255 squared
    const std::uint32_t keep = da * (255 - a);
    const std::uint32_t total = a * 255 + keep;
    auto mix = [&](int shift) {
        const std::uint32_t s = (source >> shift) & 0xff, d = (dst >> shift) & 0xff;
        return ((s * a * 255 + d * keep + total / 2) / total) << shift;
    };
    return ((total + 127) / 255) << 24 | mix(16) | mix(8) | mix(0);
}

/// `source` (alpha byte 0xff) at alpha `a` over `dst`. Exact at the ends too (0 leaves the pixel, 255
/// replaces it), so the fringe's pixels, whose alpha changes every pixel, need no unpredictable branches.
inline std::uint32_t BlendPixel(std::uint32_t dst, std::uint32_t source, std::uint32_t a) {
    if (dst < kOpaque)
        return BlendOverTranslucent(dst, source, a);
    // over an opaque pixel the alpha byte works like a channel whose source value is 255: it stays 255
    const std::uint32_t keep = 255 - a;
    const std::uint32_t rb = (source & kLanes) * a + (dst & kLanes) * keep + kLaneHalves;
    const std::uint32_t ag = ((source >> 8) & kLanes) * a + ((dst >> 8) & kLanes) * keep + kLaneHalves;
    return ((DivideLanesBy255(rb) >> 8) & kLanes) | (DivideLanesBy255(ag) & ~kLanes);
}

/// One colour at one alpha, weighted once for a whole triangle.
struct FlatBlend {
    std::uint32_t m_source; ///< alpha byte 0xff
    std::uint32_t m_alpha;
    std::uint32_t m_keep; ///< 255 - alpha
    std::uint32_t m_rb;   ///< red and blue lanes times alpha, plus the rounding halves
    std::uint32_t m_ag;   ///< 255 and green times alpha, plus the rounding halves

    explicit FlatBlend(std::uint32_t argb)
        : m_source(argb | kOpaque), m_alpha(argb >> 24), m_keep(255 - m_alpha),
          m_rb((m_source & kLanes) * m_alpha + kLaneHalves),
          m_ag(((m_source >> 8) & kLanes) * m_alpha + kLaneHalves) {}

    std::uint32_t Over(std::uint32_t dst) const {
        if (dst < kOpaque)
            return BlendOverTranslucent(dst, m_source, m_alpha);
        const std::uint32_t rb = (dst & kLanes) * m_keep + m_rb;
        const std::uint32_t ag = ((dst >> 8) & kLanes) * m_keep + m_ag;
        return ((DivideLanesBy255(rb) >> 8) & kLanes) | (DivideLanesBy255(ag) & ~kLanes);
    }
};

// ---- spans ---------------------------------------------------------------------------------------------
//
// The blends below work on four pixels at a time where the machine has SSE2 (every x86-64): each channel
// widened to 16 bits, weighted, divided by 255 with the same rounding as the one-pixel code, so the pixels
// are the same either way. Four destination pixels that are not all opaque take the one-pixel code.

#if defined(__SSE2__)
/// Whether the four pixels are opaque.
inline bool AllOpaque(__m128i d) {
    const __m128i alpha = _mm_srli_epi32(d, 24);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_set1_epi32(255))) == 0xffff;
}

/// x / 255 rounded to the nearest for each 16-bit lane holding x + 128 (x at most 255 * 255).
inline __m128i DivideBy255(__m128i t) {
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

/// Eight channels (two pixels) of `source` weighted by `alpha` over eight of `dst`, all widened to 16 bits.
inline __m128i Mix(__m128i source, __m128i dst, __m128i alpha) {
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    const __m128i sum = _mm_add_epi16(
        _mm_add_epi16(_mm_mullo_epi16(source, alpha), _mm_mullo_epi16(dst, keep)), _mm_set1_epi16(128));
    return DivideBy255(sum);
}

/// A pixel's four channels as 16-bit lanes, twice: blue, green, red, alpha of one pixel, then of the next.
inline __m128i Widen(std::uint32_t argb) {
    return _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(argb)), _mm_setzero_si128());
}

/// Two alphas, each repeated over its pixel's four channels.
inline __m128i Alphas(std::uint32_t first, std::uint32_t second) {
    const __m128i a = _mm_unpacklo_epi16(_mm_cvtsi32_si128(static_cast<int>(first)),
                                         _mm_cvtsi32_si128(static_cast<int>(second)));
    return _mm_unpacklo_epi64(_mm_shufflelo_epi16(a, 0x00), _mm_shufflelo_epi16(a, 0x55));
}
#endif

/// One colour at one alpha over pixels [0, n) of `p`.
void BlendFlatSpan(std::uint32_t* p, int n, const FlatBlend& blend) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i source = Widen(blend.m_source);
    const __m128i alpha = _mm_set1_epi16(static_cast<short>(blend.m_alpha));
    for (; i + 4 <= n; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(p + i);
        const __m128i d = _mm_loadu_si128(at);
        if (!AllOpaque(d)) {
            for (int k = 0; k < 4; ++k)
                p[i + k] = blend.Over(p[i + k]);
            continue;
        }
        const __m128i lo = Mix(source, _mm_unpacklo_epi8(d, zero), alpha);
        const __m128i hi = Mix(source, _mm_unpackhi_epi8(d, zero), alpha);
        _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i)
        p[i] = blend.Over(p[i]);
}

/// One texel times the tint, each channel rounded to the nearest step.
inline std::uint32_t Tinted(std::uint32_t texel, std::uint32_t tint) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t product = ((texel >> shift) & 0xff) * ((tint >> shift) & 0xff) + 128;
        out |= ((product + (product >> 8)) >> 8) << shift;
    }
    return out;
}

/// Texels [0, n) of `source`, tinted, over pixels [0, n) of `p`.
void BlendImageSpan(std::uint32_t* p, const std::uint32_t* source, int n, std::uint32_t tint) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i tint16 = Widen(tint);
    const __m128i half = _mm_set1_epi16(128);
    // the source's alpha lanes must read 255 (see Mix); its alpha goes in as the weight instead
    const __m128i opaque = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    auto tinted = [&](__m128i texels) {
        return DivideBy255(_mm_add_epi16(_mm_mullo_epi16(texels, tint16), half));
    };
    auto alphas = [](__m128i colour) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(colour, 0xff), 0xff); };
    for (; i + 4 <= n; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(p + i);
        const __m128i d = _mm_loadu_si128(at);
        if (!AllOpaque(d)) {
            for (int k = 0; k < 4; ++k) {
                const std::uint32_t t = Tinted(source[i + k], tint);
                p[i + k] = BlendPixel(p[i + k], t | kOpaque, t >> 24);
            }
            continue;
        }
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i lo = tinted(_mm_unpacklo_epi8(s, zero)), hi = tinted(_mm_unpackhi_epi8(s, zero));
        const __m128i mixedLo = Mix(_mm_or_si128(lo, opaque), _mm_unpacklo_epi8(d, zero), alphas(lo));
        const __m128i mixedHi = Mix(_mm_or_si128(hi, opaque), _mm_unpackhi_epi8(d, zero), alphas(hi));
        _mm_storeu_si128(at, _mm_packus_epi16(mixedLo, mixedHi));
    }
#endif
    for (; i < n; ++i) {
        const std::uint32_t t = Tinted(source[i], tint);
        p[i] = BlendPixel(p[i], t | kOpaque, t >> 24);
    }
}

/// A float channel to 8 bits exactly as ToRgba8 rounds it (the product in float, halves away from zero),
/// without a library call per channel.
inline std::uint32_t Channel8(float v) {
    if (!(v > 0.0f))
        return 0; // NaN too
    if (v >= 1.0f)
        return 255;
    return static_cast<std::uint32_t>(static_cast<double>(v * 255.0f) + 0.5);
}

inline std::uint32_t ToArgb(const Color& c) {
    return Channel8(c.a) << 24 | Channel8(c.r) << 16 | Channel8(c.g) << 8 | Channel8(c.b);
}

// ---- edges -----------------------------------------------------------------------------------------------
//
// Corners are snapped to 1/256 of a pixel and edges walked in exact integer steps, so every row costs a few
// additions however the triangle lies. An edge is always walked from its upper end (smaller row coordinate)
// to its lower end: both triangles that share an edge then walk the same numbers and find the same crossing
// in every row, so one's exclusive right end is exactly the other's inclusive left end. Corners further out
// than kFixedLimit pixels (far beyond any screen) would overflow the integers; such triangles are walked in
// double precision instead, evaluating each crossing afresh.

constexpr int kSubBits = 8;
constexpr std::int64_t kSub = 1 << kSubBits;
constexpr double kFixedLimit = 1 << 20;

/// floor(v) for |v| well inside the int64 range, with no library call.
inline std::int64_t Floor(double v) {
    const auto i = static_cast<std::int64_t>(v);
    return static_cast<double>(i) > v ? i - 1 : i;
}

/// q = floor(a / b) and r = a - q * b for b > 0, exactly: a guess in double (a 64-bit integer division costs
/// several times as much), then corrected.
inline void FloorDivide(std::int64_t a, std::int64_t b, std::int64_t& q, std::int64_t& r) {
    q = Floor(static_cast<double>(a) / static_cast<double>(b));
    r = a - q * b;
    // the guess is off only where the quotient rounded onto a whole number; rare, so the branches predict
    while (r < 0) {
        --q;
        r += b;
    }
    while (r >= b) {
        ++q;
        r -= b;
    }
}

/// The first pixel index whose centre lies at or past `edge` (a centre at i + 0.5 is when
/// i >= edge - 0.5), kept within [lo, hi].
inline int Boundary(double edge, int lo, int hi) {
    const double v = edge - 0.5;
    if (!(v > lo))
        return lo;
    if (v >= hi)
        return hi;
    return static_cast<int>(std::ceil(v));
}

/// The first row or column whose centre is at or past a coordinate in 1/256 pixels, within [lo, hi].
inline int Boundary(std::int64_t fixed, int lo, int hi) {
    // centre i * 256 + 128 >= fixed  <=>  i >= ceil((fixed - 128) / 256)
    const std::int64_t i = (fixed + kSub / 2 - 1) >> kSubBits;
    return static_cast<int>(std::clamp<std::int64_t>(i, lo, hi));
}

/// Walks an edge row by row in 1/256 pixels: the first column at or right of the edge is
/// ceil(n / d) with n = (centreY - ya) * dx + (xa - 128) * dy and d = 256 * dy, kept as quotient and
/// remainder; a row down adds 256 * dx to n.
class FixedEdge {
public:
    FixedEdge(std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb)
        : m_xa(xa), m_ya(ya), m_dx(xb - xa), m_dy(yb - ya) {}

    void Start(int row) {
        m_d = m_dy * kSub;
        const std::int64_t n = (row * kSub + kSub / 2 - m_ya) * m_dx + (m_xa - kSub / 2) * m_dy;
        // ceil(n / d) = -floor(-n / d), and the remainder of the floor is what the quotient overshoots n by
        FloorDivide(-n, m_d, m_q, m_r);
        m_q = -m_q;
        // 256 * dx = stepQ * d + stepR with 0 <= stepR < d
        FloorDivide(m_dx, m_dy, m_stepQ, m_stepR);
        m_stepR *= kSub;
    }
    int Column(int lo, int hi) const { return static_cast<int>(std::clamp<std::int64_t>(m_q, lo, hi)); }
    void Next() {
        // without a branch: where the remainder goes negative is as unpredictable as the edge's slope
        m_r -= m_stepR;
        const std::int64_t borrow = m_r >> 63; // all ones when negative
        m_q += m_stepQ - borrow;
        m_r += m_d & borrow;
    }

private:
    std::int64_t m_xa, m_ya, m_dx, m_dy;
    std::int64_t m_d = 1, m_q = 0, m_r = 0, m_stepQ = 0, m_stepR = 0;
};

/// The same walk for corners too far out for integers: each row's crossing is computed afresh from the
/// edge's ends, multiplying before dividing so that a crossing that is representable comes out exact.
class FarEdge {
public:
    FarEdge(double xa, double ya, double xb, double yb) : m_xa(xa), m_ya(ya), m_dx(xb - xa), m_dy(yb - ya) {}

    void Start(int row) { m_row = row; }
    int Column(int lo, int hi) const {
        const double y = m_row + 0.5;
        return Boundary(m_xa + ((y - m_ya) * m_dx) / m_dy, lo, hi);
    }
    void Next() { ++m_row; }

private:
    double m_xa, m_ya, m_dx, m_dy;
    int m_row = 0;
};

/// Calls span(row, first, end) for every row of rows [row0, row1) that covers some pixels inside [x0, x1).
/// Rows above the middle corner's (rowMid) run between the long edge and the upper short edge, the rest
/// between the long edge and the lower one (a row through the middle corner itself belongs below, like a
/// centre on a horizontal edge).
template <class EdgeT, class Span>
void WalkRows(EdgeT longEdge, EdgeT upper, EdgeT lower, bool shortOnLeft, int row0, int rowMid, int row1,
              int x0, int x1, Span&& span) {
    longEdge.Start(row0);
    auto walk = [&](EdgeT& shortEdge, int from, int to) {
        if (from >= to)
            return;
        shortEdge.Start(from);
        for (int row = from; row < to; ++row) {
            const int a = longEdge.Column(x0, x1), b = shortEdge.Column(x0, x1);
            const int first = shortOnLeft ? b : a, end = shortOnLeft ? a : b;
            if (first < end)
                span(row, first, end);
            longEdge.Next();
            shortEdge.Next();
        }
    };
    walk(upper, row0, rowMid);
    walk(lower, rowMid, row1);
}

// ---- painting --------------------------------------------------------------------------------------------

/// A channel's plane over the triangle in 16.16 fixed point, with the range of its corner values:
/// interpolation never leaves it, however thin the triangle and however far the pixel centre from it.
struct ChannelPlane {
    double m_origin = 0, m_dx = 0, m_dy = 0; ///< value at the first corner and its change per pixel
    double m_min = 0, m_max = 0;
    std::int64_t m_step = 0; ///< change per pixel along a row, fixed point
    std::int64_t m_fixedMin = 0, m_fixedMax = 0;
};

/// Fixed-point walk of one channel along a span, from pixel centre (x, y) relative to the first corner.
struct ChannelWalk {
    std::int64_t m_value, m_step, m_min, m_max;

    ChannelWalk(const ChannelPlane& plane, double x, double y)
        : m_value(static_cast<std::int64_t>(
              std::clamp(plane.m_origin + plane.m_dx * x + plane.m_dy * y, plane.m_min, plane.m_max) *
                  65536.0 +
              0.5)),
          m_step(plane.m_step), m_min(plane.m_fixedMin), m_max(plane.m_fixedMax) {}
    std::uint32_t Take() {
        const std::int64_t v = std::clamp(m_value, m_min, m_max);
        m_value += m_step;
        return static_cast<std::uint32_t>((v + 0x8000) >> 16);
    }
};

enum class Paint {
    Opaque,        ///< one colour, fully opaque: plain stores
    Flat,          ///< one colour, translucent
    VaryingOpaque, ///< colours vary, all opaque
    VaryingAlpha,  ///< one colour whose alpha varies (the anti-aliasing fringe)
    Varying,       ///< anything else
};

/// A triangle ready to fill: corners sorted top to bottom (rows from the top, pixels), its rows inside the
/// area, and what kind of paint it needs.
struct Setup {
    double m_x[3], m_y[3];
    std::uint32_t m_argb[3];
    int m_row0, m_rowMid, m_row1;
    bool m_shortOnLeft;
    double m_det; ///< twice the signed area
    Paint m_paint;
};

/// What a triangle of these corner colours paints, or nothing when it is transparent throughout.
std::optional<Paint> Classify(std::uint32_t a0, std::uint32_t a1, std::uint32_t a2) {
    const bool allOpaque = (a0 & a1 & a2) >= kOpaque;
    if (a0 == a1 && a1 == a2) {
        if ((a0 >> 24) == 0)
            return std::nullopt;
        return allOpaque ? Paint::Opaque : Paint::Flat;
    }
    if (allOpaque)
        return Paint::VaryingOpaque;
    if ((a0 | a1 | a2) < 0x01000000u)
        return std::nullopt;
    const bool oneColour = (((a0 ^ a1) | (a1 ^ a2)) & 0x00ffffffu) == 0;
    return oneColour ? Paint::VaryingAlpha : Paint::Varying;
}

template <class EdgeT>
void Fill(const RasterTarget& target, const RasterRect& area, const Setup& t, const EdgeT& longEdge,
          const EdgeT& upper, const EdgeT& lower) {
    auto rowPixels = [&](int row) {
        return target.m_pixels + static_cast<std::ptrdiff_t>(row) * target.m_stride;
    };
    auto walk = [&](auto&& span) {
        WalkRows(longEdge, upper, lower, t.m_shortOnLeft, t.m_row0, t.m_rowMid, t.m_row1, area.m_x0,
                 area.m_x1, span);
    };
    const std::uint32_t a0 = t.m_argb[0];
    switch (t.m_paint) {
    case Paint::Opaque:
        walk([&](int row, int first, int end) {
            std::uint32_t* p = rowPixels(row);
            // most spans of a fan or a fringe are a pixel or two: not worth a vectorised fill's set-up
            if (end - first <= 4) {
                for (int i = first; i < end; ++i)
                    p[i] = a0;
            } else {
                std::fill(p + first, p + end, a0);
            }
        });
        return;
    case Paint::Flat: {
        const FlatBlend blend(a0);
        walk([&](int row, int first, int end) { BlendFlatSpan(rowPixels(row) + first, end - first, blend); });
        return;
    }
    default:
        break;
    }

    // planes of the channels (alpha, red, green, blue), relative to the first corner
    const double e1x = t.m_x[1] - t.m_x[0], e1y = t.m_y[1] - t.m_y[0];
    const double e2x = t.m_x[2] - t.m_x[0], e2y = t.m_y[2] - t.m_y[0];
    ChannelPlane planes[4];
    const double inverse = 1 / t.m_det;
    for (int k = 0; k < 4; ++k) {
        const int shift = 24 - 8 * k;
        const double v0 = (t.m_argb[0] >> shift) & 0xff, v1 = (t.m_argb[1] >> shift) & 0xff,
                     v2 = (t.m_argb[2] >> shift) & 0xff;
        ChannelPlane& plane = planes[k];
        plane.m_origin = v0;
        plane.m_dx = ((v1 - v0) * e2y - (v2 - v0) * e1y) * inverse;
        plane.m_dy = ((v2 - v0) * e1x - (v1 - v0) * e2x) * inverse;
        plane.m_min = std::min({v0, v1, v2});
        plane.m_max = std::max({v0, v1, v2});
        // a sliver can change by far more than the whole range in a pixel; the walk clamps, so cap the step
        // where it cannot overflow
        plane.m_step = static_cast<std::int64_t>(std::clamp(plane.m_dx * 65536.0, -1e12, 1e12));
        plane.m_fixedMin = static_cast<std::int64_t>(plane.m_min) << 16;
        plane.m_fixedMax = static_cast<std::int64_t>(plane.m_max) << 16;
    }
    const double x0 = t.m_x[0], y0 = t.m_y[0];
    const Paint kind = t.m_paint;
    walk([&](int row, int first, int end) {
        std::uint32_t* p = rowPixels(row);
        const double y = row + 0.5 - y0, x = first + 0.5 - x0;
        if (kind == Paint::VaryingAlpha) {
            ChannelWalk alpha(planes[0], x, y);
            const std::uint32_t source = a0 | kOpaque;
            int i = first;
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128();
            const __m128i wide = Widen(source);
            for (; i + 4 <= end; i += 4) {
                const std::uint32_t w0 = alpha.Take(), w1 = alpha.Take(), w2 = alpha.Take(),
                                    w3 = alpha.Take();
                __m128i* at = reinterpret_cast<__m128i*>(p + i);
                const __m128i d = _mm_loadu_si128(at);
                if (!AllOpaque(d)) {
                    p[i] = BlendPixel(p[i], source, w0);
                    p[i + 1] = BlendPixel(p[i + 1], source, w1);
                    p[i + 2] = BlendPixel(p[i + 2], source, w2);
                    p[i + 3] = BlendPixel(p[i + 3], source, w3);
                    continue;
                }
                const __m128i lo = Mix(wide, _mm_unpacklo_epi8(d, zero), Alphas(w0, w1));
                const __m128i hi = Mix(wide, _mm_unpackhi_epi8(d, zero), Alphas(w2, w3));
                _mm_storeu_si128(at, _mm_packus_epi16(lo, hi));
            }
#endif
            for (; i < end; ++i)
                p[i] = BlendPixel(p[i], source, alpha.Take());
            return;
        }
        ChannelWalk red(planes[1], x, y), green(planes[2], x, y), blue(planes[3], x, y);
        if (kind == Paint::VaryingOpaque) {
            for (int i = first; i < end; ++i) {
                const std::uint32_t r = red.Take(), g = green.Take(), b = blue.Take();
                p[i] = kOpaque | r << 16 | g << 8 | b;
            }
            return;
        }
        ChannelWalk alpha(planes[0], x, y);
        for (int i = first; i < end; ++i) {
            const std::uint32_t a = alpha.Take();
            const std::uint32_t r = red.Take(), g = green.Take(), b = blue.Take();
            p[i] = BlendPixel(p[i], kOpaque | r << 16 | g << 8 | b, a);
        }
    });
}

/// Sorts three corners by row coordinate, carrying their other fields along.
template <class T> void SortByY(T (&x)[3], T (&y)[3], std::uint32_t (&argb)[3]) {
    auto order = [&](int i, int j) {
        if (y[j] < y[i]) {
            std::swap(x[i], x[j]);
            std::swap(y[i], y[j]);
            std::swap(argb[i], argb[j]);
        }
    };
    order(0, 1);
    order(1, 2);
    order(0, 1);
}

/// Fills one triangle's pixels inside `area` (rows from the top) of the target.
void FillTriangle(const RasterTarget& target, const RasterRect& area, const Vertex& va, const Vertex& vb,
                  const Vertex& vc) {
    const Vertex* v[3] = {&va, &vb, &vc};
    double px[3], py[3];
    bool near = true;
    for (int i = 0; i < 3; ++i) {
        px[i] = v[i]->m_pos.x;
        py[i] = target.m_height - static_cast<double>(v[i]->m_pos.y);
        if (!std::isfinite(px[i]) || !std::isfinite(py[i]))
            return;
        near = near && std::fabs(px[i]) <= kFixedLimit && std::fabs(py[i]) <= kFixedLimit;
    }
    Setup t;
    if (near) {
        std::int64_t fx[3], fy[3];
        for (int i = 0; i < 3; ++i) {
            fx[i] = Floor(px[i] * kSub + 0.5);
            fy[i] = Floor(py[i] * kSub + 0.5);
        }
        // most triangles of a banded fill lie in other bands: reject them before anything else
        t.m_row0 = Boundary(std::min({fy[0], fy[1], fy[2]}), area.m_y0, area.m_y1);
        t.m_row1 = Boundary(std::max({fy[0], fy[1], fy[2]}), area.m_y0, area.m_y1);
        if (t.m_row0 >= t.m_row1 ||
            Boundary(std::max({fx[0], fx[1], fx[2]}), area.m_x0, area.m_x1) <= area.m_x0 ||
            Boundary(std::min({fx[0], fx[1], fx[2]}), area.m_x0, area.m_x1) >= area.m_x1)
            return;
        for (int i = 0; i < 3; ++i)
            t.m_argb[i] = ToArgb(v[i]->m_color);
        SortByY(fx, fy, t.m_argb);
        const std::int64_t det = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]);
        const std::optional<Paint> paint = Classify(t.m_argb[0], t.m_argb[1], t.m_argb[2]);
        if (det == 0 || !paint)
            return;
        t.m_paint = *paint;
        // the middle corner lies left of the long edge when the corners run clockwise on screen
        t.m_shortOnLeft = det < 0;
        t.m_det = static_cast<double>(det) / (kSub * kSub);
        t.m_rowMid = Boundary(fy[1], t.m_row0, t.m_row1);
        for (int i = 0; i < 3; ++i) {
            t.m_x[i] = static_cast<double>(fx[i]) / kSub;
            t.m_y[i] = static_cast<double>(fy[i]) / kSub;
        }
        Fill(target, area, t, FixedEdge(fx[0], fy[0], fx[2], fy[2]), FixedEdge(fx[0], fy[0], fx[1], fy[1]),
             FixedEdge(fx[1], fy[1], fx[2], fy[2]));
        return;
    }

    t.m_row0 = Boundary(std::min({py[0], py[1], py[2]}), area.m_y0, area.m_y1);
    t.m_row1 = Boundary(std::max({py[0], py[1], py[2]}), area.m_y0, area.m_y1);
    if (t.m_row0 >= t.m_row1 ||
        Boundary(std::max({px[0], px[1], px[2]}), area.m_x0, area.m_x1) <= area.m_x0 ||
        Boundary(std::min({px[0], px[1], px[2]}), area.m_x0, area.m_x1) >= area.m_x1)
        return;
    for (int i = 0; i < 3; ++i)
        t.m_argb[i] = ToArgb(v[i]->m_color);
    SortByY(px, py, t.m_argb);
    const double det = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
    const std::optional<Paint> paint = Classify(t.m_argb[0], t.m_argb[1], t.m_argb[2]);
    if (!(det != 0) || !paint)
        return;
    t.m_paint = *paint;
    t.m_shortOnLeft = det < 0;
    t.m_det = det;
    t.m_rowMid = Boundary(py[1], t.m_row0, t.m_row1);
    for (int i = 0; i < 3; ++i) {
        t.m_x[i] = px[i];
        t.m_y[i] = py[i];
    }
    Fill(target, area, t, FarEdge(px[0], py[0], px[2], py[2]), FarEdge(px[0], py[0], px[1], py[1]),
         FarEdge(px[1], py[1], px[2], py[2]));
}

/// Rows [y0, y1) of `area` cut into `count` bands of nearly equal height; band `index` of them.
RasterRect Band(const RasterRect& area, int index, int count) {
    const long rows = area.m_y1 - area.m_y0;
    RasterRect band = area;
    band.m_y0 = area.m_y0 + static_cast<int>(rows * index / count);
    band.m_y1 = area.m_y0 + static_cast<int>(rows * (index + 1) / count);
    return band;
}

void FillBand(const RasterTarget& target, const RasterRect& band, const Mesh& mesh) {
    const std::vector<Vertex>& v = mesh.m_vertices;
    const std::vector<int>& idx = mesh.m_indices;
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
        FillTriangle(target, band, v[static_cast<std::size_t>(idx[i])],
                     v[static_cast<std::size_t>(idx[i + 1])], v[static_cast<std::size_t>(idx[i + 2])]);
}

void ClearRows(const RasterTarget& target, int y0, int y1, std::uint32_t argb) {
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* p = target.m_pixels + static_cast<std::ptrdiff_t>(y) * target.m_stride;
        std::fill(p, p + target.m_width, argb);
    }
}

} // namespace

// ---- helper threads --------------------------------------------------------------------------------------

/// Threads that wait for bands to fill. Run hands out one job for bands 1 to count - 1 (band 0 runs on the
/// caller) and returns once every band is done, so no job outlives the call that gave it.
///
/// A frame's fills come in bursts, and waking a sleeping thread costs more than a small fill: helpers and the
/// caller watch for the next round or the last band for a moment before they sleep.
class SoftwareRaster::Pool {
public:
    using Job = void (*)(void* context, int band);

    explicit Pool(int helpers) {
        m_threads.reserve(static_cast<std::size_t>(helpers));
        for (int i = 1; i <= helpers; ++i)
            m_threads.emplace_back([this, i] { Work(i); });
    }
    ~Pool() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
            m_round.fetch_add(1, std::memory_order_release);
        }
        m_start.notify_all();
        for (std::thread& t : m_threads)
            t.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void Run(int count, Job job, void* context) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_job = job;
            m_context = context;
            m_count = count;
            m_pending.store(count - 1, std::memory_order_relaxed);
            m_round.fetch_add(1, std::memory_order_release);
        }
        m_start.notify_all();
        job(context, 0);
        Watch([this] { return m_pending.load(std::memory_order_acquire) == 0; });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_pending.load(std::memory_order_acquire) == 0; });
    }

private:
    /// Spins until `ready` or for a short while, whichever comes first.
    template <class Ready> static void Watch(Ready&& ready) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kWatchMicroseconds);
        for (int spin = 1; !ready(); ++spin) {
            if (spin % 64 == 0 && std::chrono::steady_clock::now() >= until)
                return;
#if defined(__SSE2__)
            _mm_pause();
#endif
        }
    }

    void Work(int band) {
        std::uint64_t seen = 0;
        for (;;) {
            Watch([&] { return m_round.load(std::memory_order_acquire) != seen; });
            Job job = nullptr;
            void* context = nullptr;
            {
                // the round's job is read under the lock, together with the round it belongs to
                std::unique_lock<std::mutex> lock(m_mutex);
                m_start.wait(lock, [&] { return m_round.load(std::memory_order_relaxed) != seen; });
                if (m_quit)
                    return;
                seen = m_round.load(std::memory_order_relaxed);
                if (band >= m_count)
                    continue;
                job = m_job;
                context = m_context;
            }
            job(context, band);
            if (m_pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_done.notify_one();
            }
        }
    }

    static constexpr int kWatchMicroseconds = 100;

    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    std::vector<std::thread> m_threads;
    Job m_job = nullptr;
    void* m_context = nullptr;
    int m_count = 0;
    std::atomic<int> m_pending{0};
    std::atomic<std::uint64_t> m_round{0};
    bool m_quit = false;
};

// ---- raster ----------------------------------------------------------------------------------------------

namespace {
/// A few threads: beyond that the bands get thin and the fill is bound by memory anyway.
constexpr int kMaxThreads = 8;
/// Fills smaller than this (triangles, or pixels of their boxes) are not worth waking threads for.
constexpr std::size_t kShareTriangles = 256;
constexpr double kSharePixels = 65536;
constexpr std::size_t kShareClearPixels = 1u << 18;
/// Meshes of this many triangles are filled bin by bin, and a bin is about this many bytes of pixels.
constexpr std::size_t kBinTriangles = 256;
constexpr int kBinBytes = 256 * 1024;
/// Sorting into bins takes a few nanoseconds a triangle: a thread of its own only for many.
constexpr std::size_t kShareSortTriangles = 4096;
} // namespace

SoftwareRaster::SoftwareRaster(int threads) {
    ENGINE_ASSERT(threads <= 64, "a raster shares its fills among a few threads, not hundreds");
    if (threads <= 0) {
        const unsigned cores = std::thread::hardware_concurrency();
        threads = static_cast<int>(std::clamp(cores, 1u, static_cast<unsigned>(kMaxThreads)));
    }
    m_threads = threads;
}

SoftwareRaster::~SoftwareRaster() = default;

void SoftwareRaster::SetTarget(const RasterTarget& target) {
    ENGINE_ASSERT(target.m_width >= 0 && target.m_height >= 0 && target.m_stride >= target.m_width,
                  "a raster target needs a size and a stride of at least its width");
    m_target = target;
    SetClip(std::nullopt);
}

void SoftwareRaster::SetClip(const std::optional<RasterRect>& clip) {
    RasterRect whole{0, 0, m_target.m_width, m_target.m_height};
    if (!clip) {
        m_clip = whole;
        return;
    }
    m_clip = {std::max(clip->m_x0, 0), std::max(clip->m_y0, 0), std::min(clip->m_x1, whole.m_x1),
              std::min(clip->m_y1, whole.m_y1)};
}

template <class Job> void SoftwareRaster::RunBands(int count, Job& job) {
    if (count <= 1) {
        job(0);
        return;
    }
    if (!m_pool)
        m_pool = std::make_unique<Pool>(m_threads - 1);
    m_pool->Run(
        count, [](void* context, int band) { (*static_cast<Job*>(context))(band); }, &job);
}

void SoftwareRaster::DrawImage(const RasterImage& image, int x, int y, std::uint32_t tint) {
    if (!m_target.m_pixels || !image.m_pixels || (tint >> 24) == 0)
        return;
    const int x0 = std::max(x, m_clip.m_x0), x1 = std::min(x + image.m_width, m_clip.m_x1);
    const int y0 = std::max(y, m_clip.m_y0), y1 = std::min(y + image.m_height, m_clip.m_y1);
    for (int row = y0; row < y1; ++row) {
        std::uint32_t* p = m_target.m_pixels + static_cast<std::ptrdiff_t>(row) * m_target.m_stride;
        const std::uint32_t* source = image.m_pixels + static_cast<std::ptrdiff_t>(row - y) * image.m_stride;
        if (x0 < x1)
            BlendImageSpan(p + x0, source + (x0 - x), x1 - x0, tint);
    }
}

void SoftwareRaster::Clear(std::uint32_t argb) {
    if (!m_target.m_pixels || m_target.m_width == 0 || m_target.m_height == 0)
        return;
    const RasterRect whole{0, 0, m_target.m_width, m_target.m_height};
    const std::size_t pixels =
        static_cast<std::size_t>(m_target.m_width) * static_cast<std::size_t>(m_target.m_height);
    const int bands = pixels >= kShareClearPixels ? std::min(m_threads, m_target.m_height) : 1;
    auto job = [&](int band) {
        const RasterRect rows = Band(whole, band, bands);
        ClearRows(m_target, rows.m_y0, rows.m_y1, argb);
    };
    RunBands(bands, job);
}

bool SoftwareRaster::ShouldShare(const Mesh& mesh) const {
    if (m_threads <= 1 || m_clip.m_y1 - m_clip.m_y0 < 8 * m_threads)
        return false;
    if (mesh.TriangleCount() >= kShareTriangles)
        return true;
    // a few triangles may still cover much of the target, like a background's two
    const double height = m_target.m_height;
    double pixels = 0;
    for (std::size_t i = 0; i + 2 < mesh.m_indices.size(); i += 3) {
        float x0 = std::numeric_limits<float>::max(), x1 = -x0, y0 = x0, y1 = -x0;
        for (std::size_t k = 0; k < 3; ++k) {
            const Vector2 p = mesh.m_vertices[static_cast<std::size_t>(mesh.m_indices[i + k])].m_pos;
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        const double w = std::clamp<double>(x1, m_clip.m_x0, m_clip.m_x1) -
                         std::clamp<double>(x0, m_clip.m_x0, m_clip.m_x1);
        const double h = std::clamp<double>(height - y0, m_clip.m_y0, m_clip.m_y1) -
                         std::clamp<double>(height - y1, m_clip.m_y0, m_clip.m_y1);
        pixels += w * h;
    }
    return pixels >= kSharePixels;
}

void SoftwareRaster::FillMesh(const Mesh& mesh) {
    if (mesh.Empty() || !m_target.m_pixels || m_clip.Empty())
        return;
    ENGINE_ASSERT(mesh.m_indices.size() % 3 == 0, "a mesh's indices come in threes");
    const std::size_t vertices = mesh.m_vertices.size();
    for (int i : mesh.m_indices)
        ENGINE_ASSERT(i >= 0 && static_cast<std::size_t>(i) < vertices, "a mesh index names no vertex");
    if (mesh.TriangleCount() >= kBinTriangles) {
        FillBinned(mesh);
        return;
    }
    const int bands = ShouldShare(mesh) ? m_threads : 1;
    auto job = [&](int band) { FillBand(m_target, Band(m_clip, band, bands), mesh); };
    RunBands(bands, job);
}

void SoftwareRaster::FillBinned(const Mesh& mesh) {
    const std::size_t triangles = mesh.TriangleCount();
    const double height = m_target.m_height;
    const RasterRect clip = m_clip;
    const bool shareSort = triangles >= kShareSortTriangles;
    const int slices = shareSort ? m_threads : 1;

    // the rows to cut into bins: the clip's, or for a smaller mesh only those its corners reach, so that a
    // button's few hundred rows still make bins for every thread
    int rows0 = clip.m_y0, rows1 = clip.m_y1;
    if (!shareSort) {
        float low = std::numeric_limits<float>::max(), high = -low;
        for (int i : mesh.m_indices) {
            // in this order a NaN corner leaves the bounds as they were
            const float y = mesh.m_vertices[static_cast<std::size_t>(i)].m_pos.y;
            low = std::min(low, y);
            high = std::max(high, y);
        }
        auto row = [&](double v) {
            return static_cast<int>(std::clamp(v, clip.m_y0 - 1.0, clip.m_y1 + 1.0));
        };
        rows0 = std::max(rows0, row(height - high - 2));
        rows1 = std::min(rows1, row(height - low + 2));
        if (rows0 >= rows1)
            return;
    }
    // bins small enough to stay in a core's cache while their triangles fill them, and at least two a thread
    const int cacheRows = std::clamp(kBinBytes / (4 * std::max(m_target.m_width, 1)), 8, 256);
    const int binRows = m_threads > 1
                            ? std::clamp((rows1 - rows0 + 2 * m_threads - 1) / (2 * m_threads), 8, cacheRows)
                            : cacheRows;
    const int binCount = (rows1 - rows0 + binRows - 1) / binRows;
    const std::size_t lists = static_cast<std::size_t>(slices) * static_cast<std::size_t>(binCount);
    if (m_bins.size() < lists)
        m_bins.resize(lists);
    for (std::size_t i = 0; i < lists; ++i)
        m_bins[i].clear();

    // each slice of the triangles sorts its own into the bins they may touch, so that a bin's lists, read
    // slice after slice, hold its triangles in the mesh's order
    auto sort = [&](int slice) {
        const std::size_t from =
            triangles * static_cast<std::size_t>(slice) / static_cast<std::size_t>(slices);
        const std::size_t to =
            triangles * static_cast<std::size_t>(slice + 1) / static_cast<std::size_t>(slices);
        std::vector<std::uint32_t>* bins = &m_bins[static_cast<std::size_t>(slice) * binCount];
        for (std::size_t t = from; t < to; ++t) {
            const Vector2 a = mesh.m_vertices[static_cast<std::size_t>(mesh.m_indices[3 * t])].m_pos;
            const Vector2 b = mesh.m_vertices[static_cast<std::size_t>(mesh.m_indices[3 * t + 1])].m_pos;
            const Vector2 c = mesh.m_vertices[static_cast<std::size_t>(mesh.m_indices[3 * t + 2])].m_pos;
            const double top = height - std::max({a.y, b.y, c.y}),
                         bottom = height - std::min({a.y, b.y, c.y});
            const double left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
            // a pixel beyond these bounds (with a pixel to spare for snapping) cannot be covered; the
            // comparisons also drop triangles with NaN corners, which fill nothing
            if (!(bottom >= rows0 - 1 && top <= rows1 + 1 && right >= clip.m_x0 - 1 && left <= clip.m_x1 + 1))
                continue;
            const int first = static_cast<int>(std::max(top - 1, static_cast<double>(rows0))) - rows0;
            const int last = static_cast<int>(std::min(bottom + 1, static_cast<double>(rows1 - 1))) - rows0;
            for (int bin = first / binRows; bin <= last / binRows; ++bin)
                bins[bin].push_back(static_cast<std::uint32_t>(t));
        }
    };
    RunBands(slices, sort);

    // threads take bins as they finish others: the pixels of a bin are filled by one thread, in order
    std::atomic<int> next{0};
    auto fill = [&](int) {
        for (int bin = next.fetch_add(1); bin < binCount; bin = next.fetch_add(1)) {
            RasterRect area = clip;
            area.m_y0 = rows0 + bin * binRows;
            area.m_y1 = std::min(rows1, area.m_y0 + binRows);
            for (int slice = 0; slice < slices; ++slice) {
                for (std::uint32_t t : m_bins[static_cast<std::size_t>(slice) * binCount + bin]) {
                    const std::size_t i = 3 * static_cast<std::size_t>(t);
                    FillTriangle(m_target, area, mesh.m_vertices[static_cast<std::size_t>(mesh.m_indices[i])],
                                 mesh.m_vertices[static_cast<std::size_t>(mesh.m_indices[i + 1])],
                                 mesh.m_vertices[static_cast<std::size_t>(mesh.m_indices[i + 2])]);
                }
            }
        }
    };
    RunBands(ShouldShare(mesh) ? std::min(m_threads, binCount) : 1, fill);
}

// ---- texture quads and clips -----------------------------------------------------------------------------

namespace {
/// `v` when it lies within a thousandth of a whole number.
std::optional<int> Whole(double v) {
    const double r = std::round(v);
    if (std::fabs(v - r) > 1e-3 || std::fabs(r) > 1e9)
        return std::nullopt;
    return static_cast<int>(r);
}
} // namespace

std::optional<TexelBlit> AsTexelBlit(int textureWidth, int textureHeight, const TextureQuad& quad,
                                     int viewportHeight) {
    const std::array<Vector2, 4>& k = quad.m_corners; // lower-left, lower-right, upper-right, upper-left
    auto same = [](float a, float b) { return std::fabs(a - b) <= 1e-3f; };
    if (!same(k[0].y, k[1].y) || !same(k[2].y, k[3].y) || !same(k[0].x, k[3].x) || !same(k[1].x, k[2].x))
        return std::nullopt;
    const Rect& uv = quad.m_uv;
    const std::optional<int> sx = Whole(static_cast<double>(uv.x) * textureWidth);
    const std::optional<int> sy = Whole(static_cast<double>(uv.y) * textureHeight);
    const std::optional<int> sw = Whole(static_cast<double>(uv.width) * textureWidth);
    const std::optional<int> sh = Whole(static_cast<double>(uv.height) * textureHeight);
    const std::optional<int> w = Whole(static_cast<double>(k[1].x) - k[0].x);
    const std::optional<int> h = Whole(static_cast<double>(k[3].y) - k[0].y);
    if (!sx || !sy || !sw || !sh || !w || !h || *sw <= 0 || *sh <= 0 || *w != *sw || *h != *sh || *sx < 0 ||
        *sy < 0 || *sx + *sw > textureWidth || *sy + *sh > textureHeight)
        return std::nullopt;
    const double left = std::round(static_cast<double>(k[0].x));
    const double top = viewportHeight - std::round(static_cast<double>(k[3].y));
    if (std::fabs(left) > 1e9 || std::fabs(top) > 1e9)
        return std::nullopt;
    return TexelBlit{{*sx, *sy, *sx + *sw, *sy + *sh}, static_cast<int>(left), static_cast<int>(top)};
}

void SoftwareRaster::DrawBlit(const std::uint32_t* texels, int textureWidth, const TexelBlit& blit,
                              std::uint32_t tint) {
    const RasterRect& from = blit.m_source;
    const RasterImage image{texels + static_cast<std::ptrdiff_t>(from.m_y0) * textureWidth + from.m_x0,
                            from.m_x1 - from.m_x0, from.m_y1 - from.m_y0, textureWidth};
    DrawImage(image, blit.m_x, blit.m_y, tint);
}

RasterRect ClipToRows(const Rect& rect, int viewportHeight) {
    const long left = std::lround(rect.x), right = std::lround(rect.x + rect.width);
    const long top = viewportHeight - std::lround(rect.y + rect.height);
    const long bottom = viewportHeight - std::lround(rect.y);
    if (right <= left || bottom <= top)
        return {-2, -2, -1, -1};
    return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right), static_cast<int>(bottom)};
}

void RgbaToArgb(std::span<const std::uint8_t> rgba, std::vector<std::uint32_t>& out) {
    out.resize(rgba.size() / 4);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = PackArgb({rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], rgba[4 * i + 3]});
}

} // namespace eng
