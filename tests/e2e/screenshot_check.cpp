// Checks a screenshot of a level: a real picture, not one flat colour, with the
// variety a lit plot has (ground, sky or background, objects, shade). Prints
// what it measured; exit 0 when the picture passes, 1 when not, 2 when it
// cannot be read.
//   tidyrow_screenshot_check shot.png
//   tidyrow_screenshot_check shot.png --colour #rrggbb least-share ...   (a screen)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// Thresholds a blank, black, white or half-drawn frame fails.
constexpr int kMinSide = 64;  // pixels
constexpr double kMaxShareOfOneColour = 0.85;
constexpr int kMinCommonColours = 8;     // colours (4 bits a channel) covering at least 0.1% each
constexpr double kMinLumaSpread = 0.04;  // standard deviation of brightness, 0..1
constexpr double kMinMeanLuma = 0.08, kMaxMeanLuma = 0.95;
constexpr double kMinBandDifference = 0.02;
constexpr int kColourTolerance = 36;  // sum of the channels' differences for "that colour"  // mean
                                      // colour of the top and bottom thirds must differ

}  // namespace

int main(int argc, char** argv) {
    auto usage = [&] {
        std::fprintf(stderr, "usage: %s shot.png [--colour #rrggbb least-share]...\n", argv[0]);
        return 2;
    };
    if (argc < 2) return usage();
    // A screen rather than a level (the loading screen: mostly one colour by
    // design) is judged by the colours it must show instead.
    struct Wanted {
        int r, g, b;
        double share;
        size_t seen = 0;
    };
    std::vector<Wanted> wanted;
    for (int i = 2; i < argc; i += 3) {
        unsigned rgb = 0;
        if (i + 2 >= argc || std::string(argv[i]) != "--colour" ||
            std::sscanf(argv[i + 1], "#%06x", &rgb) != 1)
            return usage();
        wanted.push_back(
            {int(rgb >> 16 & 255), int(rgb >> 8 & 255), int(rgb & 255), std::atof(argv[i + 2])});
    }
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(argv[1], &w, &h, &channels, 3);
    if (!pixels) {
        std::fprintf(stderr, "%s: cannot read the picture (%s)\n", argv[1], stbi_failure_reason());
        return 2;
    }
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::map<int, size_t> colours;
    double sum = 0.0, sumSquares = 0.0;
    double band[2][3] = {{0, 0, 0}, {0, 0, 0}};
    size_t bandCount[2] = {0, 0};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = pixels + (static_cast<size_t>(y) * w + x) * 3;
            ++colours[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
            for (Wanted& c : wanted)
                if (std::abs(p[0] - c.r) + std::abs(p[1] - c.g) + std::abs(p[2] - c.b) <=
                    kColourTolerance)
                    ++c.seen;
            const double luma = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0;
            sum += luma;
            sumSquares += luma * luma;
            const int b = y < h / 3 ? 0 : y >= h - h / 3 ? 1 : -1;
            if (b < 0) continue;
            for (int c = 0; c < 3; ++c) band[b][c] += p[c] / 255.0;
            ++bandCount[b];
        }
    }
    stbi_image_free(pixels);

    size_t largest = 0;
    int common = 0;
    for (const auto& [colour, n] : colours) {
        largest = std::max(largest, n);
        if (n * 1000 >= count) ++common;
    }
    const double share = count ? static_cast<double>(largest) / static_cast<double>(count) : 1.0;
    const double mean = count ? sum / static_cast<double>(count) : 0.0;
    const double spread =
        count ? std::sqrt(std::max(0.0, sumSquares / static_cast<double>(count) - mean * mean))
              : 0.0;
    double bandDifference = 0.0;
    for (int c = 0; c < 3 && bandCount[0] && bandCount[1]; ++c)
        bandDifference = std::max(bandDifference,
                                  std::abs(band[0][c] / bandCount[0] - band[1][c] / bandCount[1]));

    std::printf(
        "%s: %dx%d, %zu colours (%d common), largest colour %.1f%%, brightness %.3f +- %.3f, "
        "top/bottom difference %.3f\n",
        argv[1], w, h, colours.size(), common, 100.0 * share, mean, spread, bandDifference);
    bool ok = true;
    auto require = [&ok](bool condition, const char* what) {
        if (!condition) {
            std::printf("FAIL: %s\n", what);
            ok = false;
        }
    };
    require(w >= kMinSide && h >= kMinSide, "the picture is too small");
    if (!wanted.empty()) {
        for (const Wanted& c : wanted) {
            const double got =
                count ? static_cast<double>(c.seen) / static_cast<double>(count) : 0.0;
            std::printf("#%02x%02x%02x covers %.2f%% (at least %.2f%% wanted)\n", c.r, c.g, c.b,
                        100.0 * got, 100.0 * c.share);
            require(got >= c.share, "a colour the screen must show is missing or too small");
        }
        return ok ? 0 : 1;
    }
    require(share <= kMaxShareOfOneColour, "one colour covers most of the picture (blank frame?)");
    require(common >= kMinCommonColours, "too few colours for a lit plot");
    require(spread >= kMinLumaSpread, "almost no light and shade");
    require(mean >= kMinMeanLuma && mean <= kMaxMeanLuma,
            "the picture is nearly black or nearly white");
    require(bandDifference >= kMinBandDifference,
            "the top and the bottom of the picture look the same");
    return ok ? 0 : 1;
}
