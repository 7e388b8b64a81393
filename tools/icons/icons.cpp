// tidyrow_icons: draws the game's icons (money, the stack, the four upgrades,
// offers, locks, settings and one for each kind of item a zone counts) into
// PNGs, in the colours of the game's palette. Run by the build:
//
//   tidyrow_icons PALETTE.json OUTPUT_FOLDER
//
// Every icon is shapes given as signed distances, so its edges are smooth at
// any size; each gets the same dark outline and soft shadow, so the set reads
// as one family on the dark panels and over the plot alike. The pictures are
// the same, byte for byte, on every run.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <nlohmann/json.hpp>

#include "common/raster.h"

namespace {

using raster::Over;
using raster::Rgba;
using raster::Smooth;

constexpr int kSize = 128;           // pixels a side; the HUD shows them at 40 to 90
constexpr float kOutline = 4.5f;     // pixels of dark rim round each icon
constexpr float kShadowDrop = 4.0f;  // the shadow's offset downwards
constexpr float kPi = 3.14159265358979f;

// [SECTION] Shapes

struct V2 {
    float x = 0, y = 0;
};
V2 operator+(V2 a, V2 b) {
    return {a.x + b.x, a.y + b.y};
}
V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.y - b.y};
}
V2 operator*(V2 a, float k) {
    return {a.x * k, a.y * k};
}
float Dot(V2 a, V2 b) {
    return a.x * b.x + a.y * b.y;
}
float Length(V2 a) {
    return std::sqrt(Dot(a, a));
}

// A shape: the signed distance from a point (pixels, y down) to its edge.
using Shape = std::function<float(V2)>;

Shape Circle(V2 c, float r) {
    return [=](V2 p) { return Length(p - c) - r; };
}
// An ellipse; the distance is exact on the axes and close enough between.
Shape Ellipse(V2 c, float rx, float ry) {
    return [=](V2 p) {
        const V2 q{(p.x - c.x) / rx, (p.y - c.y) / ry};
        return (Length(q) - 1.0f) * std::min(rx, ry);
    };
}
Shape Box(V2 c, float hw, float hh, float r = 0.0f) {
    return [=](V2 p) { return raster::RoundedBox(p.x, p.y, c.x, c.y, hw, hh, r); };
}
// A round-ended stroke from a to b, `r` thick on each side.
Shape Capsule(V2 a, V2 b, float r) {
    return [=](V2 p) {
        const V2 pa = p - a, ba = b - a;
        const float h = std::clamp(Dot(pa, ba) / Dot(ba, ba), 0.0f, 1.0f);
        return Length(pa - ba * h) - r;
    };
}
// Any simple polygon, its corners rounded by `r`.
Shape Polygon(std::vector<V2> v, float r = 0.0f) {
    return [v = std::move(v), r](V2 p) {
        float d = Dot(p - v[0], p - v[0]);
        float s = 1.0f;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            const V2 e = v[j] - v[i], w = p - v[i];
            const V2 b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
            d = std::min(d, Dot(b, b));
            const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d) - r;
    };
}
Shape Ring(V2 c, float r, float halfWidth) {
    return [=](V2 p) { return std::fabs(Length(p - c) - r) - halfWidth; };
}
Shape Union(Shape a, Shape b) {
    return [=](V2 p) { return std::min(a(p), b(p)); };
}
Shape Union(std::vector<Shape> shapes) {
    return [shapes = std::move(shapes)](V2 p) {
        float d = 1e9f;
        for (const Shape& s : shapes) d = std::min(d, s(p));
        return d;
    };
}
// Two shapes melted together over `k` pixels.
Shape SoftUnion(Shape a, Shape b, float k) {
    return [=](V2 p) {
        const float da = a(p), db = b(p);
        const float h = std::clamp(0.5f + 0.5f * (db - da) / k, 0.0f, 1.0f);
        return db + (da - db) * h - k * h * (1.0f - h);
    };
}
Shape Intersect(Shape a, Shape b) {
    return [=](V2 p) { return std::max(a(p), b(p)); };
}
Shape Subtract(Shape a, Shape b) {
    return [=](V2 p) { return std::max(a(p), -b(p)); };
}
// `s` turned by `degrees` (clockwise on screen) about `c`.
Shape Turn(Shape s, V2 c, float degrees) {
    const float a = -degrees * kPi / 180.0f, cs = std::cos(a), sn = std::sin(a);
    return [=](V2 p) {
        const V2 q = p - c;
        return s(V2{q.x * cs - q.y * sn, q.y * cs + q.x * sn} + c);
    };
}
// A star of `points` points.
Shape Star(V2 c, float outer, float inner, int points, float turnDegrees = -90.0f) {
    std::vector<V2> v;
    for (int i = 0; i < points * 2; ++i) {
        const float a = (turnDegrees + 180.0f * i / points) * kPi / 180.0f;
        const float r = i % 2 == 0 ? outer : inner;
        v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return Polygon(v, 1.5f);
}

// [SECTION] Painting

struct Palette {
    std::map<std::string, Rgba> colours;
    Rgba operator[](const std::string& name) const {
        auto it = colours.find(name);
        if (it == colours.end()) {
            std::fprintf(stderr, "tidyrow_icons: no colour '%s' in the palette\n", name.c_str());
            std::exit(1);
        }
        return it->second;
    }
};

Rgba WithAlpha(Rgba c, float a) {
    c.a = a;
    return c;
}
Rgba Shade(Rgba c, float k) {  // k > 1 lighter, < 1 darker
    auto ch = [k](float v) { return k >= 1.0f ? v + (1.0f - v) * (k - 1.0f) : v * k; };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

// One layer of an icon: a shape filled with a colour, lit from above (a
// little lighter at its top, darker at its foot) unless it is flat.
struct Layer {
    Shape shape;
    Rgba colour;
    bool flat = false;
    float top = 0.0f, bottom = kSize;  // the span the light runs over
};

class Icon {
public:
    // A part of the silhouette: outlined and shadowed with the rest.
    Icon& Fill(Shape s, Rgba c, float top = 0.0f, float bottom = kSize) {
        _silhouette.push_back(s);
        _layers.push_back({std::move(s), c, false, top, bottom});
        return *this;
    }
    // A detail inside the silhouette (a band, a hole, a glint): no outline of its own.
    Icon& Detail(Shape s, Rgba c) {
        _layers.push_back({std::move(s), c, true});
        return *this;
    }

    std::vector<Rgba> Paint(Rgba ink) const {
        const Shape body = Union(_silhouette);
        std::vector<Rgba> pixels(kSize * kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const V2 p{x + 0.5f, y + 0.5f};
                Rgba c;
                const float shadow = body(p - V2{0.0f, kShadowDrop}) - kOutline;
                c = Over(c, WithAlpha(ink, 0.3f * std::clamp(0.5f - shadow / 3.0f, 0.0f, 1.0f)));
                c = Over(c, WithAlpha(ink, Smooth(body(p) - kOutline)));
                for (const Layer& layer : _layers) {
                    const float cover = Smooth(layer.shape(p));
                    if (cover <= 0.0f) continue;
                    Rgba fill = layer.colour;
                    if (!layer.flat) {
                        const float t =
                            std::clamp((p.y - layer.top) / (layer.bottom - layer.top), 0.0f, 1.0f);
                        fill = Shade(fill, 1.12f - 0.24f * t);
                    }
                    c = Over(c, WithAlpha(fill, fill.a * cover));
                }
                pixels[y * kSize + x] = c;
            }
        return pixels;
    }

private:
    std::vector<Shape> _silhouette;
    std::vector<Layer> _layers;
};

// [SECTION] The icons

const Rgba kGlint{1.0f, 1.0f, 1.0f, 0.45f};

Icon Coin(const Palette& c) {
    Icon i;
    const V2 m{64, 64};
    i.Fill(Circle(m, 52), c["gold_deep"], 12, 116);
    i.Detail(Circle(m, 43), c["gold"]);
    i.Detail(Ring(m, 37, 2.0f), c["gold_deep"]);
    i.Detail(Star(m + V2{0, 2}, 24, 10.5f, 5), c["gold_deep"]);
    i.Detail(Star(m, 24, 10.5f, 5), c["gold_light"]);
    i.Detail(Subtract(Circle(m, 43), Circle(m + V2{7, 7}, 44)), kGlint);
    return i;
}

// Three items stacked as the hero carries them.
void StackOf(Icon& i, const Palette& c, V2 at, float k) {
    auto slab = [&](V2 centre, float hw, float hh, const char* colour) {
        const V2 p = at + centre * k;
        i.Fill(Box(p, hw * k, hh * k, 7 * k), c[colour], p.y - hh * k, p.y + hh * k);
        i.Detail(Box(p + V2{0, 2 * k}, hw * k - 8 * k, 2.2f * k, 2 * k), Shade(c[colour], 0.78f));
    };
    slab({0, 30}, 44, 14, "amber");
    slab({-4, 2}, 38, 13, "leaf");
    slab({5, -25}, 32, 12, "cyan");
}

Icon Stack(const Palette& c) {
    Icon i;
    StackOf(i, c, {64, 66}, 1.0f);
    return i;
}

void PlusBadge(Icon& i, const Palette& c, V2 at) {
    i.Fill(Circle(at, 22), c["go"], at.y - 22, at.y + 22);
    i.Detail(Union(Capsule(at - V2{11, 0}, at + V2{11, 0}, 4.5f),
                   Capsule(at - V2{0, 11}, at + V2{0, 11}, 4.5f)),
             c["white"]);
}

Icon Capacity(const Palette& c) {
    Icon i;
    StackOf(i, c, {56, 74}, 0.82f);
    PlusBadge(i, c, {98, 30});
    return i;
}

// A running shoe, toe to the right, with lines of speed behind it.
Icon Speed(const Palette& c) {
    Icon i;
    for (float y : {56.0f, 72.0f, 88.0f}) {
        const float x = y == 72.0f ? 2.0f : 8.0f;
        i.Fill(Capsule({x + 4, y}, {x + 12, y}, 4.0f), c["white"]);
    }
    const Shape upper =
        Polygon({{40, 94}, {38, 54}, {58, 46}, {68, 60}, {90, 66}, {112, 80}, {116, 94}}, 6);
    i.Fill(upper, c["blue"], 44, 100);
    i.Fill(Capsule({40, 98}, {114, 98}, 7.5f), c["white"], 90, 106);
    i.Detail(Capsule({46, 82}, {92, 74}, 4.0f), c["white"]);
    for (int k = 0; k < 3; ++k) {
        const V2 a{62.0f + 9 * k, 58.0f + 3 * k};
        i.Detail(Capsule(a, a + V2{6, -6}, 2.6f), c["white"]);
    }
    i.Detail(Capsule({42, 58}, {56, 52}, 3.0f), kGlint);
    return i;
}

Icon SpawnTime(const Palette& c) {
    Icon i;
    const V2 m{64, 70};
    i.Fill(Box({64, 20}, 12, 7, 4), c["cyan"], 12, 28);
    i.Fill(Box({64, 28}, 5, 6), c["cyan"]);
    i.Fill(Turn(Box({64, 26}, 6, 5, 2), m, 45), c["cyan"]);
    i.Fill(Circle(m, 46), c["cyan"], 24, 116);
    i.Detail(Circle(m, 36), c["white"]);
    // A quarter of the face gone round: time passing.
    i.Detail(Intersect(Circle(m, 30), Intersect(Box(m + V2{20, -20}, 20, 20), Circle(m, 30))),
             WithAlpha(c["cyan"], 0.45f));
    for (int k = 0; k < 4; ++k)
        i.Detail(Turn(Box(m + V2{0, -31}, 2.5f, 4.5f, 1), m, 90.0f * k), c["ink"]);
    i.Detail(Capsule(m, m + V2{0, -24}, 3.6f), c["ink"]);
    i.Detail(Capsule(m, m + V2{18, 0}, 3.6f), c["ink"]);
    i.Detail(Circle(m, 5.5f), c["red"]);
    return i;
}

// A parcel of the kind the spawners make.
void Parcel(Icon& i, const Palette& c, V2 at, float h) {
    i.Fill(Box(at, h, h, 6), c["orchid"], at.y - h, at.y + h);
    i.Detail(Box(at, 4.5f, h), c["lemon"]);
    i.Detail(Box(at, h, 4.5f), c["lemon"]);
}

Icon SpawnCount(const Palette& c) {
    Icon i;
    Parcel(i, c, {38, 88}, 24);
    Parcel(i, c, {90, 88}, 24);
    Parcel(i, c, {64, 42}, 24);
    return i;
}

// A price tag with a coin on it, hung on its string.
Icon Offer(const Palette& c) {
    Icon i;
    const V2 m{66, 66};
    const Shape tag = Polygon({{20, 66}, {44, 38}, {112, 38}, {112, 94}, {44, 94}}, 6);
    i.Fill(Turn(tag, m, -35), c["red"], 12, 116);
    const V2 hole = m + V2{-26, 18} * 0.82f + V2{-8, -22};
    i.Detail(Circle(hole, 6), c["white"]);
    i.Detail(Circle(m + V2{8, -2}, 20), c["gold_deep"]);
    i.Detail(Circle(m + V2{8, -2}, 16), c["gold"]);
    i.Detail(Star(m + V2{8, -2}, 10, 4.5f, 5), c["gold_light"]);
    return i;
}

Icon Lock(const Palette& c) {
    Icon i;
    const Shape shackle = Union(Intersect(Ring({64, 50}, 24, 8), Box({64, 30}, 40, 26)),
                                Union(Box({40, 62}, 8, 14), Box({88, 62}, 8, 14)));
    i.Fill(shackle, c["metal"], 18, 76);
    i.Fill(Box({64, 86}, 40, 30, 9), c["gold"], 56, 116);
    i.Detail(Union(Circle({64, 80}, 8), Polygon({{58, 82}, {70, 82}, {73, 102}, {55, 102}}, 1)),
             c["ink"]);
    i.Detail(Box({64, 62}, 32, 3, 2), kGlint);
    return i;
}

Icon Settings(const Palette& c) {
    Icon i;
    const V2 m{64, 64};
    std::vector<Shape> teeth;
    for (int k = 0; k < 8; ++k) teeth.push_back(Turn(Box(m + V2{0, -44}, 10, 12, 3), m, 45.0f * k));
    const Shape gear = Subtract(Union(Circle(m, 38), Union(teeth)), Circle(m, 15));
    i.Fill(gear, c["mist"], 8, 120);
    i.Detail(Subtract(Ring(m, 27, 3), Circle(m, 15)), Shade(c["mist"], 0.8f));
    return i;
}

// A bin bag: a full, soft sack wider at its foot, tied at the neck with a
// yellow band, the two ends of the knot standing up. Nothing round and black.
Icon TrashBag(const Palette& c) {
    Icon i;
    const Shape body = SoftUnion(Ellipse({64, 88}, 44, 30), Ellipse({64, 62}, 30, 28), 14);
    const Shape neck = Polygon({{50, 46}, {78, 46}, {70, 30}, {58, 30}}, 2);
    i.Fill(Turn(Ellipse({50, 20}, 9, 15), {50, 20}, -30), c["bag"], 4, 36);
    i.Fill(Turn(Ellipse({78, 20}, 9, 15), {78, 20}, 30), c["bag"], 4, 36);
    i.Fill(SoftUnion(body, neck, 8), c["bag"], 28, 118);
    i.Detail(Box({64, 32}, 13, 5, 3), c["lemon"]);
    i.Detail(Capsule({44, 66}, {40, 92}, 4), kGlint);
    i.Detail(Capsule({72, 96}, {92, 90}, 2.5f), Shade(c["bag"], 0.7f));
    i.Detail(Capsule({56, 54}, {62, 80}, 2.0f), Shade(c["bag"], 0.7f));
    return i;
}

Icon GiftBox(const Palette& c) {
    Icon i;
    i.Fill(Turn(Ellipse({48, 30}, 16, 10), {48, 30}, 25), c["lemon"]);
    i.Fill(Turn(Ellipse({80, 30}, 16, 10), {80, 30}, -25), c["lemon"]);
    i.Fill(Box({64, 84}, 38, 30, 5), c["violet"], 54, 114);
    i.Fill(Box({64, 50}, 46, 12, 5), c["violet"], 38, 62);
    i.Detail(Box({64, 84}, 7, 30), c["lemon"]);
    i.Detail(Box({64, 50}, 7, 12), c["lemon"]);
    i.Detail(Circle({64, 36}, 8), c["gold"]);
    return i;
}

Icon GrassTuft(const Palette& c) {
    Icon i;
    const struct {
        float x, lean, h;
    } kBlades[] = {{30, -14, 46}, {46, -6, 62}, {64, 2, 74}, {82, 8, 60}, {98, 16, 44}};
    for (const auto& b : kBlades)
        i.Fill(Polygon({{b.x - 9, 100}, {b.x + b.lean, 100 - b.h}, {b.x + 9, 100}}, 2), c["leaf"],
               24, 100);
    i.Fill(Box({64, 104}, 50, 10, 6), c["soil"], 94, 114);
    i.Detail(Polygon({{60, 98}, {66, 38}, {68, 98}}), Shade(c["leaf"], 1.25f));
    return i;
}

Icon FlowerPot(const Palette& c) {
    Icon i;
    i.Fill(Capsule({64, 70}, {64, 36}, 3.5f), c["foliage"]);
    i.Fill(Turn(Ellipse({50, 56}, 13, 6), {50, 56}, 30), c["foliage_light"]);
    i.Fill(Turn(Ellipse({78, 52}, 13, 6), {78, 52}, -30), c["foliage_light"]);
    std::vector<Shape> petals;
    for (int k = 0; k < 5; ++k) {
        const float a = (k * 72.0f - 90.0f) * kPi / 180.0f;
        petals.push_back(Circle({64 + 13 * std::cos(a), 30 + 13 * std::sin(a)}, 10));
    }
    i.Fill(Union(petals), c["rose"], 8, 52);
    i.Detail(Circle({64, 30}, 8), c["lemon"]);
    i.Fill(Polygon({{40, 78}, {88, 78}, {80, 114}, {48, 114}}, 3), c["brick"], 76, 116);
    i.Fill(Box({64, 76}, 30, 7, 3), c["brick"], 68, 84);
    i.Detail(Box({64, 77}, 26, 2), Shade(c["brick"], 1.2f));
    return i;
}

// An open sack of sand, its rim rolled down: open where the bin bag is tied.
Icon SandBag(const Palette& c) {
    Icon i;
    i.Fill(Ellipse({64, 42}, 36, 18), c["sand"], 24, 60);
    i.Fill(Polygon({{30, 54}, {98, 54}, {108, 110}, {20, 110}}, 9), c["burlap"], 44, 118);
    i.Fill(Box({64, 52}, 42, 8, 7), Shade(c["burlap"], 0.85f), 44, 60);
    i.Detail(Ellipse({60, 40}, 24, 8), Shade(c["sand"], 1.2f));
    for (const V2 grain : {V2{46, 44}, V2{74, 36}, V2{84, 46}, V2{58, 48}})
        i.Detail(Circle(grain, 2.2f), Shade(c["sand"], 0.75f));
    i.Detail(Box({64, 76}, 38, 3, 1.5f), Shade(c["burlap"], 0.75f));
    i.Detail(Box({64, 88}, 41, 3, 1.5f), Shade(c["burlap"], 0.75f));
    i.Detail(Capsule({34, 66}, {30, 96}, 3.5f), kGlint);
    return i;
}

// [SECTION] Reading the palette

bool ReadPalette(const char* path, Palette& out) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.contains("colors") || !json["colors"].is_object())
        return false;
    for (const auto& [name, value] : json["colors"].items()) {
        const std::string hex = value.is_string() ? value.get<std::string>() : "";
        if ((hex.size() != 7 && hex.size() != 9) || hex[0] != '#') return false;
        const unsigned long rgb = std::stoul(hex.substr(1, 6), nullptr, 16);
        const float a = hex.size() == 9 ? std::stoul(hex.substr(7, 2), nullptr, 16) / 255.0f : 1.0f;
        out.colours[name] = raster::Hex(static_cast<uint32_t>(rgb), a);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tidyrow_icons PALETTE.json OUTPUT_FOLDER\n");
        return 2;
    }
    Palette palette;
    if (!ReadPalette(argv[1], palette)) {
        std::fprintf(stderr, "tidyrow_icons: cannot read the palette %s\n", argv[1]);
        return 1;
    }
    const struct {
        const char* file;
        Icon (*draw)(const Palette&);
    } kIcons[] = {
        {"coin", Coin},
        {"stack", Stack},
        {"speed", Speed},
        {"capacity", Capacity},
        {"spawn_time", SpawnTime},
        {"spawn_count", SpawnCount},
        {"offer", Offer},
        {"lock", Lock},
        {"settings", Settings},
        {"trash", TrashBag},
        {"decoration", GiftBox},
        {"grass", GrassTuft},
        {"flower_pot", FlowerPot},
        {"sand_bag", SandBag},
    };
    for (const auto& icon : kIcons) {
        const std::string path = std::string(argv[2]) + "/" + icon.file + ".png";
        if (!raster::WritePng(path, kSize, kSize, icon.draw(palette).Paint(palette["ink"]))) {
            std::fprintf(stderr, "tidyrow_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
