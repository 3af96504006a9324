#include "model/picture_import.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace picture_import {
namespace {

// How much of source pixel src one destination pixel dst takes, as a share of dst.
struct Tap {
    int dst;
    int src;
    double weight;
};

// The taps along one axis: n_dst pixels covering [start, start + length) of the source.
std::vector<Tap> taps(double start, double length, int n_dst, int n_src)
{
    std::vector<Tap> out;
    for (int i = 0; i < n_dst; ++i) {
        const double a = start + length * i / n_dst, b = start + length * (i + 1) / n_dst;
        for (int j = std::max(0, static_cast<int>(std::floor(a))); j < std::min(n_src, static_cast<int>(std::ceil(b))); ++j) {
            const double overlap = std::min(b, j + 1.0) - std::max(a, static_cast<double>(j));
            if (overlap > 0)
                out.push_back({i, j, overlap / (b - a)});
        }
    }
    return out;
}

// The source rectangle (x, y, w, h) averaged into a w_out x h_out block of out at (left, top).
void resample(const Grey& src, double x, double y, double w, double h, Grey& out, int left, int top, int w_out, int h_out)
{
    const std::vector<Tap> across = taps(x, w, w_out, src.width);
    const std::vector<Tap> down = taps(y, h, h_out, src.height);
    std::vector<double> sum(static_cast<std::size_t>(w_out * h_out), 0.0);
    for (const Tap& v : down) {
        const std::uint8_t* row = &src.pixels[static_cast<std::size_t>(v.src) * static_cast<std::size_t>(src.width)];
        double* dst = &sum[static_cast<std::size_t>(v.dst * w_out)];
        for (const Tap& t : across)
            dst[t.dst] += v.weight * t.weight * row[t.src];
    }
    for (int j = 0; j < h_out; ++j)
        for (int i = 0; i < w_out; ++i)
            out.at(left + i, top + j) = static_cast<std::uint8_t>(std::clamp(std::lround(sum[static_cast<std::size_t>(j * w_out + i)]), 0L, 255L));
}

// A 4 x 4 Bayer matrix: the order in which a growing darkness fills a tile.
constexpr std::array<std::array<int, 4>, 4> BAYER{{{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};
}  // namespace

Grey::Grey(int w, int h, std::uint8_t fill)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill)
{
}

Grey fit(const Grey& picture, Fit fit, logo::Size size)
{
    Grey out(size.width, size.height);
    const int w = picture.width, h = picture.height;
    if (w <= 0 || h <= 0)
        return out;
    switch (fit) {
    case Fit::scale_to_fit: {
        const double s = std::min(double(size.width) / w, double(size.height) / h);
        const int fw = std::clamp(static_cast<int>(std::lround(w * s)), 1, size.width);
        const int fh = std::clamp(static_cast<int>(std::lround(h * s)), 1, size.height);
        resample(picture, 0, 0, w, h, out, (size.width - fw) / 2, (size.height - fh) / 2, fw, fh);
        break;
    }
    case Fit::fill_and_crop: {
        const double s = std::max(double(size.width) / w, double(size.height) / h);
        const double cw = size.width / s, ch = size.height / s;
        resample(picture, (w - cw) / 2, (h - ch) / 2, cw, ch, out, 0, 0, size.width, size.height);
        break;
    }
    case Fit::stretch:
        resample(picture, 0, 0, w, h, out, 0, 0, size.width, size.height);
        break;
    case Fit::top_left:
        for (int y = 0; y < std::min(h, size.height); ++y)
            for (int x = 0; x < std::min(w, size.width); ++x)
                out.at(x, y) = picture.at(x, y);
        break;
    }
    return out;
}

logo::Bitmap to_logo(const Grey& fitted, const Tone& tone, logo::Size size)
{
    const auto grey = [&fitted](int x, int y) { return x < fitted.width && y < fitted.height ? fitted.at(x, y) : 255; };
    logo::Bitmap out(size);
    switch (tone.dither) {
    case Dither::none:
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                out.set_pixel(x, y, grey(x, y) < tone.threshold);
        break;
    case Dither::floyd_steinberg: {
        // Each pixel's error against black or white goes on to its unvisited neighbours:
        // 7/16 right, 3/16 below left, 5/16 below, 1/16 below right.
        std::array<std::array<double, logo::MAX_WIDTH + 2>, logo::MAX_HEIGHT + 1> error{};
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                const double v = grey(x, y) + error[static_cast<std::size_t>(y)][static_cast<std::size_t>(x + 1)];
                const bool dark = v < tone.threshold;
                out.set_pixel(x, y, dark);
                const double e = v - (dark ? 0.0 : 255.0);
                auto& below = error[static_cast<std::size_t>(y + 1)];
                error[static_cast<std::size_t>(y)][static_cast<std::size_t>(x + 2)] += e * 7 / 16;
                below[static_cast<std::size_t>(x)] += e * 3 / 16;
                below[static_cast<std::size_t>(x + 1)] += e * 5 / 16;
                below[static_cast<std::size_t>(x + 2)] += e * 1 / 16;
            }
        break;
    }
    case Dither::ordered:
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                // The tile moves the threshold by up to half the grey range either way.
                const double offset = ((BAYER[static_cast<std::size_t>(y % 4)][static_cast<std::size_t>(x % 4)] + 0.5) / 16 - 0.5) * 255;
                out.set_pixel(x, y, grey(x, y) + offset < tone.threshold);
            }
        break;
    }
    if (tone.invert)
        out.invert();
    return out;
}

}  // namespace picture_import
