#include "engine/physics/capsule_sweep.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

// Capsule against solid is a point against their Minkowski sum: the capsule's
// centre touches the solid exactly when it lies on the surface of the solid's
// core swept along the capsule's segment (a zonotope: a box, a segment, a
// parallelogram, or a box swept along a slanted segment), grown by the two
// radii together. A sweep is then a ray cast from the capsule's centre against
// that rounded zonotope: its faces pushed out by the radius, and around its
// edges capsules (whose end spheres round the corners). Worked in doubles,
// with the capsule's centre as the origin, so nothing large is subtracted.

namespace {

using D3 = glm::dvec3;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A box axis (or a capsule's) this close to vertical takes the capsule's
// segment into its own length: the error is the segment times this, far
// under a millimetre.
constexpr double kVerticalSine = 1e-4;
// Relative slack of "this point lies on that face", so a ray that meets the
// solid exactly on an edge is not lost between the face and the edge tests.
constexpr double kFaceSlack = 1e-7;
const D3 kUp(0.0, 1.0, 0.0);

using Form = PreparedSolid::Form;
using Facet = PreparedSolid::Facet;

// The prepared solid placed in a capsule's frame: its centre relative to the
// capsule's, and the two radii together. Only a view, so a query copies
// nothing of the shape.
struct Minkowski {
    const PreparedSolid& shape;
    D3 c;           // the zonotope's centre, the capsule's centre being the origin
    double radius;  // the solid's rounding plus the capsule's radius
};

bool Vertical(const D3& unit) {
    return glm::length(glm::cross(unit, kUp)) < kVerticalSine;
}

D3 UnitOr(const D3& v, const D3& fallback) {
    const double length = glm::length(v);
    return length > 0.0 ? v / length : fallback;
}

int Facets(const PreparedSolid& m, std::array<Facet, 6>& out);

// Everything but where the capsule stands: `c` is the solid's own centre and
// `radius` its rounding until a query moves them to the capsule's frame.
PreparedSolid Shape(float halfSegment, const RoundedSolid& solid) {
    PreparedSolid m;
    m.c = D3(solid.center);
    m.radius = std::max(static_cast<double>(solid.rounding), 0.0);
    const double h = std::max(static_cast<double>(halfSegment), 0.0);
    switch (solid.core) {
        case RoundedSolid::Core::Box: {
            bool merged = h == 0.0;
            for (int i = 0; i < 3; ++i) {
                m.axes[i] = UnitOr(D3(solid.axes[i]), D3(i == 0, i == 1, i == 2));
                // A flat core still has some thickness, so its faces stay faces.
                m.half[i] = std::max(static_cast<double>(solid.halfExtents[i]), 1e-7);
            }
            for (int i = 0; i < 3 && !merged; ++i) {
                if (!Vertical(m.axes[i])) continue;
                m.half[i] += h;
                merged = true;
            }
            for (int i = 0; i < 3; ++i) m.g[i] = m.axes[i] * m.half[i];
            m.n = 3;
            m.form = Form::Box;
            if (!merged) {
                m.form = Form::SweptBox;
                m.h = h;
                m.g[3] = kUp * h;
                m.n = 4;
            }
            break;
        }
        case RoundedSolid::Core::Point:
            if (h > 0.0) {
                m.form = Form::Segment;
                m.g[0] = kUp * h;
                m.n = 1;
            }
            break;
        case RoundedSolid::Core::Segment: {
            const D3 axis = UnitOr(D3(solid.axes[1]), kUp);
            const double length = std::max(static_cast<double>(solid.halfExtents.y), 0.0);
            if (length == 0.0 && h == 0.0) break;
            m.form = Form::Segment;
            m.n = 1;
            if (length == 0.0) {
                m.g[0] = kUp * h;
            } else if (h == 0.0) {
                m.g[0] = axis * length;
            } else if (Vertical(axis)) {
                m.g[0] = axis * (length + h);
            } else {
                m.form = Form::Parallelogram;
                m.g[0] = axis * length;
                m.g[1] = kUp * h;
                m.n = 2;
            }
            break;
        }
    }
    if (m.form == Form::Box || m.form == Form::SweptBox) m.facetCount = Facets(m, m.facets);
    return m;
}

// The prepared solid seen from a capsule of `radius` centred at `centre`.
Minkowski At(const PreparedSolid& prepared, Vec3 centre, float radius) {
    return {prepared, prepared.c - D3(centre), static_cast<double>(radius) + prepared.radius};
}

// The faces of a box form, one per pair of generators that are not parallel.
int Facets(const PreparedSolid& m, std::array<Facet, 6>& out) {
    int count = 0;
    for (int j = 0; j < m.n; ++j) {
        for (int k = j + 1; k < m.n; ++k) {
            const D3 cross = glm::cross(m.g[j], m.g[k]);
            const double length = glm::length(cross);
            if (length <= 1e-9 * glm::length(m.g[j]) * glm::length(m.g[k])) continue;
            Facet& f = out[static_cast<size_t>(count++)];
            f.normal = cross / length;
            f.extent = 0.0;
            for (int l = 0; l < m.n; ++l) f.extent += std::abs(glm::dot(f.normal, m.g[l]));
        }
    }
    return count;
}

// [SECTION] Distance from a point to the zonotope (negative inside: minus the depth)

struct Closest {
    double distance = 0.0;
    D3 normal{0.0, 1.0, 0.0};  // unit, from the zonotope towards the point
};

Closest PointDistance(const D3& p, const D3& c) {
    const D3 v = p - c;
    return {glm::length(v), UnitOr(v, kUp)};
}

D3 Perpendicular(const D3& axis, const D3& hint) {
    D3 v = hint - axis * (glm::dot(hint, axis) / glm::dot(axis, axis));
    if (glm::length(v) > 1e-12) return glm::normalize(v);
    v = glm::cross(axis, kUp);
    if (glm::length(v) < 1e-12) v = glm::cross(axis, D3(1, 0, 0));
    return glm::normalize(v);
}

Closest SegmentDistance(const D3& p, const D3& c, const D3& g) {
    const double t = std::clamp(glm::dot(p - c, g) / glm::dot(g, g), -1.0, 1.0);
    const D3 v = p - (c + g * t);
    const double length = glm::length(v);
    return {length, length > 0.0 ? v / length : Perpendicular(g, kUp)};
}

// Closest points of the segments [p - q, p + q] and [c - g, c + g].
Closest SegmentSegmentDistance(const D3& p, const D3& q, const D3& c, const D3& g) {
    const D3 p1 = p - q, d1 = 2.0 * q;
    const D3 p2 = c - g, d2 = 2.0 * g;
    const D3 r = p1 - p2;
    const double a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    const double b = glm::dot(d1, d2), cc = glm::dot(d1, r);
    const double denom = a * e - b * b;
    double s = denom > 1e-18 * a * e ? std::clamp((b * f - cc * e) / denom, 0.0, 1.0) : 0.0;
    double t = (b * s + f) / e;
    if (t < 0.0) {
        t = 0.0;
        s = std::clamp(-cc / a, 0.0, 1.0);
    } else if (t > 1.0) {
        t = 1.0;
        s = std::clamp((b - cc) / a, 0.0, 1.0);
    }
    const D3 v = (p1 + d1 * s) - (p2 + d2 * t);
    const double length = glm::length(v);
    if (length > 0.0) return {length, v / length};
    // On the parallelogram itself: out through its nearer face.
    const D3 n = glm::normalize(glm::cross(q, g));
    return {0.0, glm::dot(p - c, n) >= 0.0 ? n : -n};
}

Closest InsideByFacets(const D3& p, const Minkowski& m) {
    const std::array<Facet, 6>& facets = m.shape.facets;
    const int count = m.shape.facetCount;
    Closest best{-kInfinity, kUp};
    for (int i = 0; i < count; ++i) {
        const double along = glm::dot(facets[static_cast<size_t>(i)].normal, p - m.c);
        const double gap = std::abs(along) - facets[static_cast<size_t>(i)].extent;
        if (gap > best.distance) best = {gap, along >= 0.0 ? facets[i].normal : -facets[i].normal};
    }
    best.distance = std::min(best.distance, 0.0);
    return best;
}

Closest BoxDistance(const D3& p, const Minkowski& m) {
    const D3 v = p - m.c;
    D3 outside(0.0);
    int deepest = 0;
    double deepestGap = -kInfinity;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const double u = glm::dot(v, m.shape.axes[i]);
        const double gap = std::abs(u) - m.shape.half[i];
        const double side = u >= 0.0 ? 1.0 : -1.0;
        if (gap > 0.0) {
            inside = false;
            outside += m.shape.axes[i] * (gap * side);
        }
        if (gap > deepestGap) {
            deepestGap = gap;
            deepest = i;
        }
    }
    if (!inside) {
        const double length = glm::length(outside);
        return {length, outside / length};
    }
    const double u = glm::dot(v, m.shape.axes[deepest]);
    return {deepestGap, m.shape.axes[deepest] * (u >= 0.0 ? 1.0 : -1.0)};
}

// The box swept along the capsule's segment: the least over s in [-h, h] of the
// distance from p - s·up to the box, a convex function of s made of quadratic
// pieces between the values of s where p - s·up crosses a face plane.
Closest SweptBoxDistance(const D3& p, const Minkowski& m) {
    D3 u0, v;
    for (int i = 0; i < 3; ++i) {
        u0[i] = glm::dot(p - m.c, m.shape.axes[i]);
        v[i] = m.shape.axes[i].y;
    }
    std::array<double, 8> cuts{};
    int count = 0;
    cuts[static_cast<size_t>(count++)] = -m.shape.h;
    cuts[static_cast<size_t>(count++)] = m.shape.h;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(v[i]) < 1e-12) continue;
        for (double side : {-1.0, 1.0}) {
            const double s = (u0[i] - side * m.shape.half[i]) / v[i];
            if (s > -m.shape.h && s < m.shape.h) cuts[static_cast<size_t>(count++)] = s;
        }
    }
    std::sort(cuts.begin(), cuts.begin() + count);
    auto excess = [&](double s, D3& over) {
        double sum = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double u = u0[i] - s * v[i];
            over[i] = u > m.shape.half[i] ? u - m.shape.half[i]
                                          : (u < -m.shape.half[i] ? u + m.shape.half[i] : 0.0);
            sum += over[i] * over[i];
        }
        return sum;
    };
    double bestSquared = kInfinity;
    D3 bestOver(0.0);
    for (int k = 0; k + 1 < count; ++k) {
        const double a = cuts[static_cast<size_t>(k)], b = cuts[static_cast<size_t>(k + 1)];
        const double mid = 0.5 * (a + b);
        // The faces the point is beyond all along this piece.
        double a2 = 0.0, a1 = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double u = u0[i] - mid * v[i];
            if (std::abs(u) <= m.shape.half[i]) continue;
            const double k0 = u0[i] - (u > 0.0 ? m.shape.half[i] : -m.shape.half[i]);
            a2 += v[i] * v[i];
            a1 -= 2.0 * k0 * v[i];
        }
        const double s = a2 > 0.0 ? std::clamp(-a1 / (2.0 * a2), a, b) : a;
        D3 over;
        const double squared = excess(s, over);
        if (squared < bestSquared) {
            bestSquared = squared;
            bestOver = over;
        }
        if (k + 2 == count) {  // the far end, for a piece whose least lies there
            const double end = excess(b, over);
            if (end < bestSquared) {
                bestSquared = end;
                bestOver = over;
            }
        }
    }
    if (bestSquared > 0.0) {
        const D3 out = m.shape.axes[0] * bestOver.x + m.shape.axes[1] * bestOver.y +
                       m.shape.axes[2] * bestOver.z;
        const double length = glm::length(out);
        return {length, out / length};
    }
    return InsideByFacets(p, m);
}

Closest Distance(const D3& p, const Minkowski& m) {
    switch (m.shape.form) {
        case Form::Point:
            return PointDistance(p, m.c);
        case Form::Segment:
            return SegmentDistance(p, m.c, m.shape.g[0]);
        case Form::Parallelogram:
            return SegmentSegmentDistance(p, m.shape.g[1], m.c, m.shape.g[0]);
        case Form::Box:
            return BoxDistance(p, m);
        case Form::SweptBox:
            return SweptBoxDistance(p, m);
    }
    return {};
}

// [SECTION] Ray casts (the ray starts outside what it is cast against)

struct RayHit {
    double t = kInfinity;
    D3 normal{0.0};
};

void RaySphere(const D3& o, const D3& d, double length, const D3& center, double radius,
               RayHit& best) {
    const D3 q = o - center;
    const double b = glm::dot(q, d);
    const double c = glm::dot(q, q) - radius * radius;
    if (c > 0.0 && b > 0.0) return;
    const double disc = b * b - c;
    if (disc < 0.0) return;
    const double t = std::max(-b - std::sqrt(disc), 0.0);
    if (t > length || t >= best.t) return;
    best = {t, UnitOr(o + d * t - center, -d)};
}

void RayCapsule(const D3& o, const D3& d, double length, const D3& a, const D3& b, double radius,
                RayHit& best) {
    const D3 w = b - a;
    const double dd = glm::dot(w, w);
    if (dd > 1e-18) {
        const D3 m = o - a;
        const double md = glm::dot(m, w), nd = glm::dot(d, w), mn = glm::dot(m, d);
        const double qa = dd - nd * nd;
        if (qa > 1e-12 * dd) {
            const double qc = dd * (glm::dot(m, m) - radius * radius) - md * md;
            const double qb = dd * mn - nd * md;
            const double disc = qb * qb - qa * qc;
            if (disc >= 0.0) {
                const double t = (-qb - std::sqrt(disc)) / qa;
                const double axial = md + t * nd;
                if (t >= 0.0 && t <= length && t < best.t && axial >= 0.0 && axial <= dd)
                    best = {t, UnitOr(o + d * t - (a + w * (axial / dd)), -d)};
            }
        }
        RaySphere(o, d, length, b, radius, best);
    }
    RaySphere(o, d, length, a, radius, best);
}

// Every edge of the zonotope as a capsule of the radius: for each generator,
// the segments along it through each corner of the others (some run inside;
// they can only be met after the surface is).
// An edge whose axis lies further from the ray's start than the ray's length
// and the radius together cannot be met, and is not cast against: a capsule
// resting on a big box would otherwise cast against all of its far edges.
void CastEdges(const Minkowski& m, const D3& o, const D3& d, double length, RayHit& best) {
    const double reach = (length + m.radius) * (1.0 + 1e-9) + 1e-9;
    const PreparedSolid& s = m.shape;
    if (s.form == Form::Box) {
        // A box's edges run along its axes, so the start's distance to an edge
        // is at least its distance along each of the two other axes from the
        // edge's faces: most edges are ruled out from three projections. (The
        // axes are square to a float's precision: a micrometre of slack.)
        D3 u;
        for (int i = 0; i < 3; ++i) u[i] = glm::dot(o - m.c, s.axes[static_cast<size_t>(i)]);
        const double far = reach + 1e-6 * (1.0 + s.half.x + s.half.y + s.half.z);
        auto beyond = [&](int axis, bool positive) {
            return std::abs(u[axis] - (positive ? s.half[axis] : -s.half[axis])) > far;
        };
        for (int k = 0; k < 3; ++k) {
            const int a = k == 0 ? 1 : 0, b = k == 2 ? 1 : 2;  // the two other axes, in order
            for (int mask = 0; mask < 4; ++mask) {
                if (beyond(a, mask & 1) || beyond(b, mask & 2)) continue;
                const D3 center =
                    m.c + ((mask & 1) ? s.g[a] : -s.g[a]) + ((mask & 2) ? s.g[b] : -s.g[b]);
                RayCapsule(o, d, length, center - s.g[k], center + s.g[k], m.radius, best);
            }
        }
        return;
    }
    for (int k = 0; k < m.shape.n; ++k) {
        const D3& g = m.shape.g[k];
        const double gg = glm::dot(g, g);
        const int others = m.shape.n - 1;
        for (int mask = 0; mask < (1 << others); ++mask) {
            D3 center = m.c;
            for (int l = 0, bit = 0; l < m.shape.n; ++l) {
                if (l == k) continue;
                center += ((mask >> bit++) & 1) ? m.shape.g[l] : -m.shape.g[l];
            }
            const D3 toStart = o - center;
            const double t = gg > 0.0 ? std::clamp(glm::dot(toStart, g) / gg, -1.0, 1.0) : 0.0;
            const D3 away = toStart - g * t;
            if (glm::dot(away, away) > reach * reach) continue;
            RayCapsule(o, d, length, center - g, center + g, m.radius, best);
        }
    }
}

bool CastBox(const Minkowski& m, const D3& o, const D3& d, double length, RayHit& hit) {
    const std::array<Facet, 6>& facets = m.shape.facets;
    const int count = m.shape.facetCount;
    // Clip the ray by every face slab pushed out by the radius (a polytope
    // holding the rounded one).
    double tIn = -kInfinity, tOut = kInfinity;
    int entered = -1;
    double enteredSide = 1.0;
    for (int i = 0; i < count; ++i) {
        const Facet& f = facets[static_cast<size_t>(i)];
        const double reach = f.extent + m.radius;
        const double along = glm::dot(f.normal, o - m.c);
        const double rate = glm::dot(f.normal, d);
        if (std::abs(rate) < 1e-15) {
            if (std::abs(along) > reach) return false;
            continue;
        }
        // Entering through the plane on the side the ray comes from.
        const double side = rate > 0.0 ? -1.0 : 1.0;
        const double tEnter = (side * reach - along) / rate;
        const double tLeave = (-side * reach - along) / rate;
        if (tEnter > tIn) {
            tIn = tEnter;
            entered = i;
            enteredSide = side;
        }
        tOut = std::min(tOut, tLeave);
        if (tIn > tOut) return false;
    }
    if (tOut < 0.0 || tIn > length) return false;
    if (tIn >= 0.0 && entered >= 0) {
        // Met on the pushed-out face itself when the point under it lies on the face.
        const D3 normal = facets[static_cast<size_t>(entered)].normal * enteredSide;
        const D3 under = o + d * tIn - normal * m.radius - m.c;
        bool onFace = true;
        for (int i = 0; i < count && onFace; ++i) {
            if (i == entered) continue;
            const Facet& f = facets[static_cast<size_t>(i)];
            onFace =
                std::abs(glm::dot(f.normal, under)) <= f.extent + kFaceSlack * (1.0 + f.extent);
        }
        if (onFace) {
            hit = {tIn, normal};
            return true;
        }
    } else {
        const Closest start = Distance(o, m);
        if (start.distance <= m.radius) {
            hit = {0.0, start.normal};
            return true;
        }
    }
    RayHit best;
    CastEdges(m, o, d, length, best);
    if (best.t == kInfinity) return false;
    hit = best;
    return true;
}

bool CastParallelogram(const Minkowski& m, const D3& o, const D3& d, double length, RayHit& hit) {
    const D3 normal = glm::normalize(glm::cross(m.shape.g[0], m.shape.g[1]));
    const double along = glm::dot(normal, o - m.c);
    const double rate = glm::dot(normal, d);
    const double side = along >= 0.0 ? 1.0 : -1.0;
    if (side * rate < 0.0) {
        const double t = (side * m.radius - along) / rate;
        if (t >= 0.0 && t <= length) {
            const D3 under = o + d * t - normal * (side * m.radius) - m.c;
            const double g00 = glm::dot(m.shape.g[0], m.shape.g[0]),
                         g01 = glm::dot(m.shape.g[0], m.shape.g[1]),
                         g11 = glm::dot(m.shape.g[1], m.shape.g[1]);
            const double r0 = glm::dot(m.shape.g[0], under), r1 = glm::dot(m.shape.g[1], under);
            const double det = g00 * g11 - g01 * g01;
            const double s0 = (r0 * g11 - r1 * g01) / det, s1 = (r1 * g00 - r0 * g01) / det;
            if (std::abs(s0) <= 1.0 + kFaceSlack && std::abs(s1) <= 1.0 + kFaceSlack) {
                hit = {t, normal * side};
                return true;
            }
        }
    }
    RayHit best;
    CastEdges(m, o, d, length, best);
    if (best.t == kInfinity) return false;
    hit = best;
    return true;
}

bool Cast(const Minkowski& m, const D3& d, double length, RayHit& hit) {
    const D3 o(0.0);
    if (m.shape.form == Form::Box || m.shape.form == Form::SweptBox)
        return CastBox(m, o, d, length, hit);
    const Closest start = Distance(o, m);
    if (start.distance <= m.radius) {
        hit = {0.0, start.normal};
        return true;
    }
    RayHit best;
    switch (m.shape.form) {
        case Form::Point:
            RaySphere(o, d, length, m.c, m.radius, best);
            break;
        case Form::Segment:
            RayCapsule(o, d, length, m.c - m.shape.g[0], m.c + m.shape.g[0], m.radius, best);
            break;
        case Form::Parallelogram:
            return CastParallelogram(m, o, d, length, hit);
        default:
            break;
    }
    if (best.t == kInfinity) return false;
    hit = best;
    return true;
}

}  // namespace

namespace {

bool SweepFrom(const Minkowski& m, Vec3 direction, float length, CapsuleContact& contact) {
    const D3 d = UnitOr(D3(direction), kUp);
    RayHit hit;
    if (!Cast(m, d, std::max(static_cast<double>(length), 0.0), hit)) return false;
    contact.distance = static_cast<float>(hit.t);
    contact.normal = Vec3(glm::normalize(hit.normal));
    return true;
}

bool OverlapFrom(const Minkowski& m, float& depth, Vec3& out) {
    const Closest closest = Distance(D3(0.0), m);
    const double overlap = m.radius - closest.distance;
    if (!(overlap > 0.0)) return false;
    depth = static_cast<float>(overlap);
    out = Vec3(closest.normal);
    return true;
}

float GapFrom(const Minkowski& m, Vec3& normal) {
    const Closest closest = Distance(D3(0.0), m);
    normal = Vec3(closest.normal);
    return static_cast<float>(closest.distance - m.radius);
}

}  // namespace

void PrepareSolid(const RoundedSolid& solid, float capsuleHalfSegment, PreparedSolid& prepared) {
    prepared = Shape(capsuleHalfSegment, solid);
}

bool SweepCapsule(const UprightCapsule& capsule, Vec3 direction, float length,
                  const RoundedSolid& solid, CapsuleContact& contact) {
    const PreparedSolid shape = Shape(capsule.halfSegment, solid);
    return SweepFrom(At(shape, capsule.center, capsule.radius), direction, length, contact);
}

bool SweepCapsule(const PreparedSolid& solid, Vec3 centre, float radius, Vec3 direction,
                  float length, CapsuleContact& contact) {
    return SweepFrom(At(solid, centre, radius), direction, length, contact);
}

bool CapsuleOverlap(const UprightCapsule& capsule, const RoundedSolid& solid, float& depth,
                    Vec3& out) {
    const PreparedSolid shape = Shape(capsule.halfSegment, solid);
    return OverlapFrom(At(shape, capsule.center, capsule.radius), depth, out);
}

bool CapsuleOverlap(const PreparedSolid& solid, Vec3 centre, float radius, float& depth,
                    Vec3& out) {
    return OverlapFrom(At(solid, centre, radius), depth, out);
}

float CapsuleGap(const UprightCapsule& capsule, const RoundedSolid& solid, Vec3& normal) {
    const PreparedSolid shape = Shape(capsule.halfSegment, solid);
    return GapFrom(At(shape, capsule.center, capsule.radius), normal);
}

float CapsuleGap(const PreparedSolid& solid, Vec3 centre, float radius, Vec3& normal) {
    return GapFrom(At(solid, centre, radius), normal);
}

Vec3 CapsuleSupport(const UprightCapsule& capsule, Vec3 normal) {
    float along = 0.0f;
    if (normal.y > 1e-6f) along = -capsule.halfSegment;
    if (normal.y < -1e-6f) along = capsule.halfSegment;
    return capsule.center + Vec3(0.0f, along, 0.0f) - normal * capsule.radius;
}

}  // namespace engine
