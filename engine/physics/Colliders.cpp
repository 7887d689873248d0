// The collider components' geometry: shapes in body space, point containment, bounds, and the
// splitting of concave outlines into convex pieces.

#include "engine/physics/Internal.hpp"

#include <cmath>
#include <cstring>
#include <map>

namespace eng {
namespace physics_detail {

Pose ComputePose(const Transform& transform) {
    return ComputePose(transform.GetLocalToWorld());
}

// Splits the matrix into position, angle and a per-axis scale. The x scale is a length and so
// never negative; a mirror shows up as a negative y scale. Mirroring x, with axes (-1, 0) and (0,
// 1), gives an angle of pi and a scale of (1, -1). Any shear, the part of the y axis along the
// rotated x axis, is dropped.
Pose ComputePose(const Affine3& m) {
    const Vector2 xAxis{m.m[0][0], m.m[1][0]};
    const Vector2 yAxis{m.m[0][1], m.m[1][1]};
    Pose pose;
    pose.position = {m.m[0][3], m.m[1][3]};
    const float sx = xAxis.Length();
    // An x axis of zero length has no direction, so the angle then comes from the y axis, which a
    // rotation turns to (-sin, cos). With both axes zero the angle stays 0.
    if (sx > 0)
        pose.angle = std::atan2(xAxis.y, xAxis.x);
    else if (yAxis.SqrLength() > 0)
        pose.angle = std::atan2(-yAxis.x, yAxis.y);
    pose.cos = std::cos(pose.angle);
    pose.sin = std::sin(pose.angle);
    // The y scale is the y axis projected on the rotated y direction, which keeps its sign.
    pose.scale = {sx, -pose.sin * yAxis.x + pose.cos * yAxis.y};
    return pose;
}

} // namespace physics_detail

using physics_detail::Pose;

namespace {

bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

Vector2 Scaled(Vector2 v, Vector2 s) {
    return {v.x * s.x, v.y * s.y};
}

/// Twice the signed area (positive for counter-clockwise).
template <class Get> float TwiceArea(int n, Get point) {
    // Sums the cross products of successive points, wrapping from the last to the first. The unit
    // square from (0, 0) counter-clockwise gives 0 + 1 + 1 + 0 = 2.
    float sum = 0;
    for (int i = 0; i < n; ++i)
        sum += Vector2::Cross(point(i), point((i + 1) % n));
    return sum;
}

/// Inside or on the edge of a convex polygon of either winding; a polygon without area holds nothing.
bool ConvexContains(const ColliderShapes::Polygon& poly, Vector2 q) {
    const int n = poly.count;
    const float area = TwiceArea(n, [&](int i) { return poly.points[static_cast<std::size_t>(i)]; });
    // Without this exit each product below would be 0 and never negative, so a box of size 0 would
    // contain every point.
    if (area == 0)
        return false;
    for (int i = 0; i < n; ++i) {
        const Vector2 a = poly.points[static_cast<std::size_t>(i)];
        const Vector2 b = poly.points[static_cast<std::size_t>((i + 1) % n)];
        // the same sign as the area means inside of that edge
        if (Vector2::Cross(b - a, q - a) * area < 0)
            return false;
    }
    return true;
}

// Segments are not looked at, so an edge collider contains no point, not even one lying on it.
bool ShapesContain(const ColliderShapes& shapes, Vector2 q) {
    for (const auto& c : shapes.circles)
        if ((q - c.center).SqrLength() <= c.radius * c.radius)
            return true;
    for (const auto& p : shapes.polygons)
        if (ConvexContains(p, q))
            return true;
    return false;
}

/// One scratch buffer for the point and bounds queries: they run on the frame thread and never nest.
ColliderShapes& Scratch() {
    // The content lasts until the next query, and each user clears it before building shapes into
    // it.
    static ColliderShapes shapes;
    return shapes;
}

void AppendFloats(std::vector<float>& key, std::initializer_list<float> values) {
    key.insert(key.end(), values.begin(), values.end());
}

// ---- convex decomposition ---------------------------------------------------------------------------

bool SegmentsTouch(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
    // Each value tells on which side of one segment an end of the other lies: positive is left,
    // negative right, 0 on its line. Ends strictly on opposite sides, both ways round, make a
    // proper crossing.
    const float o1 = Vector2::Cross(b - a, c - a), o2 = Vector2::Cross(b - a, d - a);
    const float o3 = Vector2::Cross(d - c, a - c), o4 = Vector2::Cross(d - c, b - c);
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0)))
        return true;
    // A box test alone, which is enough because it is asked only about a point r already found to
    // be on the line through p and q. It catches touching ends and collinear overlap.
    auto onSegment = [](Vector2 p, Vector2 q, Vector2 r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    return (o1 == 0 && onSegment(a, b, c)) || (o2 == 0 && onSegment(a, b, d)) ||
           (o3 == 0 && onSegment(c, d, a)) || (o4 == 0 && onSegment(c, d, b));
}

bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
    // counter-clockwise triangle, edges included
    return Vector2::Cross(b - a, p - a) >= 0 && Vector2::Cross(c - b, p - b) >= 0 &&
           Vector2::Cross(a - c, p - c) >= 0;
}

// Expects a counter-clockwise ring, where a right turn is a dent. Turns within the tolerance pass,
// so nearly straight corners do not block a merge.
bool IsConvex(const std::vector<int>& poly, const std::vector<Vector2>& pts, float tolerance) {
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vector2 a = pts[static_cast<std::size_t>(poly[i])];
        Vector2 b = pts[static_cast<std::size_t>(poly[(i + 1) % n])];
        Vector2 c = pts[static_cast<std::size_t>(poly[(i + 2) % n])];
        if (Vector2::Cross(b - a, c - b) < -tolerance)
            return false;
    }
    return true;
}

/// Splits a simple outline into convex pieces of at most 8 points: ear clipping into triangles, then
/// neighbours merged while the union stays convex (Hertel-Mehlhorn). Returns "" or what is wrong.
std::string Decompose(const std::vector<Vector2>& pts, std::vector<Vector2>& outPoints,
                      std::vector<int>& outCounts) {
    // Points and counts are filled only at the very end, so every error return leaves both empty.
    outPoints.clear();
    outCounts.clear();
    const int n = static_cast<int>(pts.size());
    if (n < 3)
        return "a polygon needs at least 3 points, it has " + std::to_string(n);
    Vector2 lo = pts[0], hi = pts[0];
    for (int i = 0; i < n; ++i) {
        const Vector2 p = pts[static_cast<std::size_t>(i)];
        // Tested before any geometry: comparisons with NaN are false, so such a point could slip
        // through the later checks.
        if (!Finite(p))
            return "point " + std::to_string(i) + " is not a finite number";
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    // Wraps at both ends: at(-1) is the last point and at(n) the first.
    auto at = [&](int i) { return pts[static_cast<std::size_t>(((i % n) + n) % n)]; };
    for (int i = 0; i < n; ++i)
        if (at(i) == at(i + 1))
            return "points " + std::to_string(i) + " and " + std::to_string((i + 1) % n) + " coincide";
    // cross products below this count as collinear: float rounding of the outline's own size
    const float extent = std::max(hi.x - lo.x, hi.y - lo.y);
    // Cross products are areas, so the tolerance grows with the square of the extent: an outline
    // 10 units wide gets about 1e-4.
    const float tolerance = 1e-6f * extent * extent;
    const float area2 = TwiceArea(n, at);
    if (std::fabs(area2) <= tolerance)
        return "the points enclose no area";
    for (int i = 0; i < n; ++i) {
        // No turn together with a reversed direction means a spike. A point passed straight
        // through has a positive dot product; it is allowed here and dropped during clipping.
        const Vector2 d1 = at(i) - at(i - 1), d2 = at(i + 1) - at(i);
        if (std::fabs(Vector2::Cross(d1, d2)) <= tolerance && Vector2::Dot(d1, d2) < 0)
            return "the outline folds back on itself at point " + std::to_string(i);
    }
    // Compares each pair of edges that share no point, so the work grows with the square of n.
    // Neighbouring edges always meet at their common point and are left out.
    for (int i = 0; i < n; ++i)
        for (int j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue; // neighbours through the closing edge
            if (SegmentsTouch(at(i), at(i + 1), at(j), at(j + 1)))
                return "edges " + std::to_string(i) + " and " + std::to_string(j) + " cross or touch";
        }

    // ear clipping on a counter-clockwise ring of indices
    std::vector<int> ring(static_cast<std::size_t>(n));
    // A clockwise outline is read backwards, because the turn and triangle tests below assume
    // counter-clockwise order.
    for (int i = 0; i < n; ++i)
        ring[static_cast<std::size_t>(i)] = area2 > 0 ? i : n - 1 - i;
    auto p = [&](int index) { return pts[static_cast<std::size_t>(index)]; };
    std::vector<std::vector<int>> pieces;
    // the search resumes where the last ear was cut: ears tend to lie next to each other
    std::size_t start = 0;
    // Each pass removes one vertex, either a collinear one or the tip of an ear, or gives up, so
    // the loop ends. Three remaining vertices form the last piece.
    while (ring.size() > 3) {
        const std::size_t m = ring.size();
        bool clipped = false;
        for (std::size_t t = 0; t < m && !clipped; ++t) {
            const std::size_t k = (start + t) % m;
            const int ia = ring[(k + m - 1) % m], ib = ring[k], ic = ring[(k + 1) % m];
            const float turn = Vector2::Cross(p(ib) - p(ia), p(ic) - p(ib));
            if (std::fabs(turn) <= tolerance) {
                // a vertex on the line through its neighbours adds nothing to the shape
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
                // After the erase, k is the index of the vertex that followed the removed one. If
                // that was the last, the modulo in the next pass brings it back into range.
                start = k;
                clipped = true;
                break;
            }
            // A right turn is a reflex corner, whose triangle lies outside the outline.
            if (turn < 0)
                continue;
            // An ear may be cut only if no other vertex of the ring lies in its triangle or on its
            // edges; otherwise the cut could run across another part of the outline.
            bool empty = true;
            for (int other : ring) {
                if (other == ia || other == ib || other == ic)
                    continue;
                if (InTriangle(p(other), p(ia), p(ib), p(ic))) {
                    empty = false;
                    break;
                }
            }
            if (!empty)
                continue;
            pieces.push_back({ia, ib, ic});
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
            start = k;
            clipped = true;
        }
        if (!clipped)
            return "the outline cannot be split into convex pieces";
    }
    // What is left may have collapsed to a line after the cuts; such a sliver is not kept as a
    // piece.
    if (Vector2::Cross(p(ring[1]) - p(ring[0]), p(ring[2]) - p(ring[1])) > tolerance)
        pieces.push_back(ring);

    // merge neighbours across their shared diagonal while the union is convex and small enough; the
    // neighbour across an edge u -> v is the piece that owns v -> u
    std::map<std::pair<int, int>, std::size_t> owner;
    // The pieces are all counter-clockwise, so a shared diagonal appears once in each direction.
    // An edge of the outline has no reverse entry and thus no neighbour to merge.
    for (std::size_t k = 0; k < pieces.size(); ++k)
        for (std::size_t e = 0; e < pieces[k].size(); ++e)
            owner[{pieces[k][e], pieces[k][(e + 1) % pieces[k].size()]}] = k;
    std::vector<bool> alive(pieces.size(), true);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Keeps absorbing neighbours into piece i until a full round finds none. Pieces already
        // absorbed start with false and are skipped.
        for (bool grew = alive[i]; grew;) {
            grew = false;
            const std::vector<int>& a = pieces[i];
            for (std::size_t ea = 0; ea < a.size() && !grew; ++ea) {
                const int u = a[ea], v = a[(ea + 1) % a.size()];
                const auto across = owner.find({v, u});
                if (across == owner.end() || across->second == i || !alive[across->second])
                    continue;
                const std::size_t j = across->second;
                const std::vector<int>& b = pieces[j];
                // The two ends of the shared diagonal occur in both pieces and count once in the
                // union: two triangles give 3 + 3 - 2 = 4 points.
                if (a.size() + b.size() - 2 > 8)
                    continue;
                const std::size_t eb =
                    static_cast<std::size_t>(std::find(b.begin(), b.end(), v) - b.begin()); // b has v -> u
                // a from v round to u, then b's points strictly between u and v
                std::vector<int> joined;
                // With a = {0, 1, 2}, b = {0, 2, 3} and the diagonal u = 2, v = 0, a contributes
                // 0, 1, 2 and b adds 3, giving {0, 1, 2, 3}.
                for (std::size_t s = 0; s < a.size(); ++s)
                    joined.push_back(a[(ea + 1 + s) % a.size()]);
                for (std::size_t s = 2; s < b.size(); ++s)
                    joined.push_back(b[(eb + s) % b.size()]);
                if (!IsConvex(joined, pts, tolerance))
                    continue;
                // The diagonal is now inside the union, so both its directions go. The loop below
                // then assigns the remaining edges, including those taken from j, to piece i.
                owner.erase({u, v});
                owner.erase({v, u});
                // Marked dead instead of erased, because the map stores indices into pieces that
                // have to stay valid.
                alive[j] = false;
                pieces[i] = std::move(joined);
                for (std::size_t e = 0; e < pieces[i].size(); ++e)
                    owner[{pieces[i][e], pieces[i][(e + 1) % pieces[i].size()]}] = i;
                grew = true;
            }
        }
    }
    // The pieces are laid end to end in one point list: counts of 4 and 3 mean points 0 to 3, then
    // points 4 to 6.
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (!alive[k])
            continue;
        const std::vector<int>& piece = pieces[k];
        for (int index : piece)
            outPoints.push_back(p(index));
        outCounts.push_back(static_cast<int>(piece.size()));
    }
    return {};
}

} // namespace

// ---- Collider2D -------------------------------------------------------------------------------------

bool Collider2D::OverlapPoint(Vector2 worldPoint) const {
    // Moves the point into body space rather than the shapes into the world. ToBody undoes
    // position and rotation only, as the scale is already built into the shapes. A collider with a
    // shape error builds nothing and so contains no point.
    const Pose pose = physics_detail::ComputePose(GetTransform());
    ColliderShapes& shapes = Scratch();
    shapes.Clear();
    BuildShapes(pose.scale, shapes);
    return ShapesContain(shapes, pose.ToBody(worldPoint));
}

Rect Collider2D::GetBounds() const {
    const Pose pose = physics_detail::ComputePose(GetTransform());
    ColliderShapes& shapes = Scratch();
    shapes.Clear();
    BuildShapes(pose.scale, shapes);
    bool any = false;
    Vector2 lo, hi;
    // The first shape sets both corners, so no starting value can stretch the bounds. The radius
    // is added after the rotation, which does not change a circle.
    auto add = [&](Vector2 w, float r) {
        const Vector2 a{w.x - r, w.y - r}, b{w.x + r, w.y + r};
        lo = any ? Vector2{std::min(lo.x, a.x), std::min(lo.y, a.y)} : a;
        hi = any ? Vector2{std::max(hi.x, b.x), std::max(hi.y, b.y)} : b;
        any = true;
    };
    for (const auto& c : shapes.circles)
        add(pose.ToWorld(c.center), c.radius);
    for (const auto& poly : shapes.polygons)
        for (int i = 0; i < poly.count; ++i)
            add(pose.ToWorld(poly.points[static_cast<std::size_t>(i)]), 0);
    for (const auto& s : shapes.segments) {
        add(pose.ToWorld(s.a), 0);
        add(pose.ToWorld(s.b), 0);
    }
    // With no shapes the result is an empty rectangle at the object's position.
    if (!any)
        return {pose.position.x, pose.position.y, 0, 0};
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Rigidbody2D* Collider2D::GetAttachedRigidbody() const {
    return GetGameObject().GetComponent<Rigidbody2D>();
}

// Holds the check common to the colliders; the derived versions test their own fields first and
// end by calling this one. An empty string means the shape can be built.
std::string Collider2D::ShapeError() const {
    if (!Finite(m_offset))
        return "the offset is not a finite number";
    return {};
}

// The key stands for the values a shape is built from. Each derived version adds its own fields,
// and a new field that affects the shape belongs there too, or a change to it would leave the key
// the same.
void Collider2D::AppendShapeKey(std::vector<float>& key) const {
    AppendFloats(key, {m_isTrigger ? 1.0f : 0.0f, m_offset.x, m_offset.y});
}

void Collider2D::OnEnable() {
    physics_detail::AddCollider(GetGameObject().GetWorld()->GetSystem<PhysicsSystem>(), *this);
}

void Collider2D::OnDisable() {
    physics_detail::RemoveCollider(*this);
}

Collider2D::~Collider2D() {
    // normally OnDisable has already taken it out; this covers an object freed without that
    physics_detail::RemoveCollider(*this);
}

// ---- BoxCollider2D ----------------------------------------------------------------------------------

std::string BoxCollider2D::ShapeError() const {
    if (!Finite(m_size) || m_size.x < 0 || m_size.y < 0)
        return "the size must be two finite numbers of at least 0";
    return Collider2D::ShapeError();
}

// The offset is added before scaling, so it scales along with the size: size (2, 1), offset (1, 0)
// and scale (2, 1) span x from 0 to 4. A negative y scale turns the corners clockwise, which
// ConvexContains accepts.
void BoxCollider2D::BuildShapes(Vector2 scale, ColliderShapes& out) const {
    if (!ShapeError().empty())
        return;
    const Vector2 h = m_size * 0.5f;
    ColliderShapes::Polygon poly;
    poly.count = 4;
    poly.points = {Scaled(m_offset + Vector2{-h.x, -h.y}, scale),
                   Scaled(m_offset + Vector2{h.x, -h.y}, scale), Scaled(m_offset + Vector2{h.x, h.y}, scale),
                   Scaled(m_offset + Vector2{-h.x, h.y}, scale)};
    out.polygons.push_back(poly);
}

void BoxCollider2D::AppendShapeKey(std::vector<float>& key) const {
    Collider2D::AppendShapeKey(key);
    AppendFloats(key, {m_size.x, m_size.y});
}

// ---- CircleCollider2D -------------------------------------------------------------------------------

std::string CircleCollider2D::ShapeError() const {
    if (!std::isfinite(m_radius) || m_radius < 0)
        return "the radius must be a finite number of at least 0";
    return Collider2D::ShapeError();
}

void CircleCollider2D::BuildShapes(Vector2 scale, ColliderShapes& out) const {
    if (!ShapeError().empty())
        return;
    // A circle cannot become an ellipse, so the larger scale wins: radius 0.5 at scale (2, -3)
    // becomes 1.5. The absolute value is needed because the y scale may be negative.
    out.circles.push_back(
        {Scaled(m_offset, scale), m_radius * std::max(std::fabs(scale.x), std::fabs(scale.y))});
}

void CircleCollider2D::AppendShapeKey(std::vector<float>& key) const {
    Collider2D::AppendShapeKey(key);
    key.push_back(m_radius);
}

// ---- PolygonCollider2D ------------------------------------------------------------------------------

const PolygonCollider2D::Pieces& PolygonCollider2D::GetPieces() const {
    // The decomposition is reused while the points are the same byte for byte. Comparing bytes
    // also lets an outline with NaN match itself, so its error is not worked out again on each
    // call. The valid flag tells an empty outline already examined from one never looked at.
    const bool same = m_pieces.valid && m_pieces.source.size() == m_points.size() &&
                      (m_points.empty() || std::memcmp(m_pieces.source.data(), m_points.data(),
                                                       m_points.size() * sizeof(Vector2)) == 0);
    if (!same) {
        m_pieces.source = m_points;
        m_pieces.error = Decompose(m_points, m_pieces.points, m_pieces.counts);
        m_pieces.valid = true;
    }
    return m_pieces;
}

std::string PolygonCollider2D::ShapeError() const {
    const Pieces& pieces = GetPieces();
    if (!pieces.error.empty())
        return pieces.error;
    return Collider2D::ShapeError();
}

// The cached pieces hold neither offset nor scale, so changing those needs no new decomposition.
// Scaling each axis keeps a convex piece convex.
void PolygonCollider2D::BuildShapes(Vector2 scale, ColliderShapes& out) const {
    if (!ShapeError().empty())
        return;
    const Pieces& pieces = GetPieces();
    // Runs on across the pieces, since their points lie in one list.
    std::size_t next = 0;
    for (int count : pieces.counts) {
        ColliderShapes::Polygon poly;
        poly.count = count;
        for (int i = 0; i < count; ++i)
            poly.points[static_cast<std::size_t>(i)] = Scaled(pieces.points[next++] + m_offset, scale);
        out.polygons.push_back(poly);
    }
}

void PolygonCollider2D::AppendShapeKey(std::vector<float>& key) const {
    Collider2D::AppendShapeKey(key);
    key.push_back(static_cast<float>(m_points.size()));
    for (Vector2 p : m_points)
        AppendFloats(key, {p.x, p.y});
}

// ---- EdgeCollider2D ---------------------------------------------------------------------------------

std::string EdgeCollider2D::ShapeError() const {
    if (m_points.size() < 2)
        return "an edge needs at least 2 points, it has " + std::to_string(m_points.size());
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        if (!Finite(m_points[i]))
            return "point " + std::to_string(i) + " is not a finite number";
        // Only successive points are compared, so a chain may end on its first point to form a
        // closed loop.
        if (i > 0 && m_points[i] == m_points[i - 1])
            return "points " + std::to_string(i - 1) + " and " + std::to_string(i) + " coincide";
    }
    return Collider2D::ShapeError();
}

void EdgeCollider2D::BuildShapes(Vector2 scale, ColliderShapes& out) const {
    if (!ShapeError().empty())
        return;
    // Joins each point to the one before it: n points give n - 1 segments, with none from the last
    // back to the first.
    for (std::size_t i = 1; i < m_points.size(); ++i)
        out.segments.push_back(
            {Scaled(m_points[i - 1] + m_offset, scale), Scaled(m_points[i] + m_offset, scale)});
}

void EdgeCollider2D::AppendShapeKey(std::vector<float>& key) const {
    Collider2D::AppendShapeKey(key);
    key.push_back(static_cast<float>(m_points.size()));
    for (Vector2 p : m_points)
        AppendFloats(key, {p.x, p.y});
}

// ---- Rigidbody2D lifecycle --------------------------------------------------------------------------

void Rigidbody2D::OnEnable() {
    physics_detail::AddRigidbody(GetGameObject().GetWorld()->GetSystem<PhysicsSystem>(), *this);
}

void Rigidbody2D::OnDisable() {
    physics_detail::RemoveRigidbody(*this);
}

// Covers a body freed without OnDisable, as for colliders. In the usual case this is the second
// call for the same body.
Rigidbody2D::~Rigidbody2D() {
    physics_detail::RemoveRigidbody(*this);
}

// Registers the concrete components of this module; a new collider class needs its own line here.
void RegisterPhysicsTypes() {
    RegisterType<BoxCollider2D>();
    RegisterType<CircleCollider2D>();
    RegisterType<PolygonCollider2D>();
    RegisterType<EdgeCollider2D>();
    RegisterType<Rigidbody2D>();
}

} // namespace eng
