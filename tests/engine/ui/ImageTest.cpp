// Image geometry: rectangles, rounded panels and sprites, and the exact clipping of filled images.

#include "UiTestSupport.hpp"

#include <cmath>

using namespace eng;

namespace {

/// The area the mesh covers, each triangle weighted by its mean alpha: anti-aliased fringes count for the
/// part of the pixel they cover, so this is the shape's area.
float CoveredArea(const Mesh& mesh) {
    double area = 0;
    for (std::size_t i = 0; i + 2 < mesh.m_indices.size(); i += 3) {
        const Vertex& a = mesh.m_vertices[static_cast<std::size_t>(mesh.m_indices[i])];
        const Vertex& b = mesh.m_vertices[static_cast<std::size_t>(mesh.m_indices[i + 1])];
        const Vertex& c = mesh.m_vertices[static_cast<std::size_t>(mesh.m_indices[i + 2])];
        const double twice = std::fabs(Vector2::Cross(b.m_pos - a.m_pos, c.m_pos - a.m_pos));
        area += twice * 0.5 * (a.m_color.a + b.m_color.a + c.m_color.a) / 3.0;
    }
    return static_cast<float>(area);
}

Rect MeshBounds(const Mesh& mesh) {
    Vector2 lo = mesh.m_vertices.front().m_pos, hi = lo;
    for (const Vertex& v : mesh.m_vertices) {
        lo = {std::min(lo.x, v.m_pos.x), std::min(lo.y, v.m_pos.y)};
        hi = {std::max(hi.x, v.m_pos.x), std::max(hi.y, v.m_pos.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

std::shared_ptr<const VectorSprite> CircleSprite(float radius) {
    auto sprite = std::make_shared<VectorSprite>();
    Shape s;
    s.m_kind = ShapeKind::Circle;
    s.m_radius = radius;
    sprite->m_shapes = {s};
    sprite->m_bounds = ComputeBounds(sprite->m_shapes);
    return sprite;
}

class ImageGeometry : public test::UiWorld {
protected:
    ImageGeometry() {
        Canvas* canvas = MakeCanvas("UI");
        m_image = MakeRect("image", *canvas)->GetGameObject().AddComponent<UiImage>();
    }
    Mesh Build(const Rect& rect, const Affine2& placement = Affine2::FromTranslation({500, 500})) const {
        Mesh mesh;
        m_image->AppendGeometry(mesh, placement, rect, Color::White());
        return mesh;
    }
    UiImage* m_image = nullptr;
    // 400 x 200 around the pivot
    static constexpr Rect kRect{-200, -100, 400, 200};
};

} // namespace

TEST_F(ImageGeometry, FillsTheWholeRectWhenSimple) {
    EXPECT_NEAR(CoveredArea(Build(kRect)), 80000, 80);
    m_image->SetCornerRadius(50);
    // curves are drawn within a quarter pixel of the true outline
    EXPECT_NEAR(CoveredArea(Build(kRect)), 80000 - (4 - kPi) * 2500, 150);
}

TEST_F(ImageGeometry, AFilledImageCoversTheFillAmountsPart) {
    struct Case {
        FillMethod m_method;
        float m_amount;
        float m_area;
    };
    // the radial sweeps start straight up from the centre: an eighth turn of a 2:1 rect is the triangle
    // from the centre to the top edge at x = 100; 0.6 is the right half and a 36 degree sliver below the
    // centre, the triangle down to the bottom edge at x = -100 tan 36
    const Case cases[] = {
        {FillMethod::Horizontal, 0.3f, 24000},
        {FillMethod::Horizontal, 0.95f, 76000},
        {FillMethod::Vertical, 0.7f, 56000},
        {FillMethod::Radial360, 0.125f, 5000},
        {FillMethod::Radial360, 0.25f, 20000},
        {FillMethod::Radial360, 0.6f, 40000 + 5000 * std::tan(36 * kDeg2Rad)},
        {FillMethod::Radial360, 0.875f, 75000},
    };
    m_image->SetImageType(ImageType::Filled);
    for (const Case& c : cases) {
        m_image->SetFillMethod(c.m_method);
        m_image->SetFillAmount(c.m_amount);
        EXPECT_NEAR(CoveredArea(Build(kRect)), c.m_area, 80)
            << static_cast<int>(c.m_method) << " " << c.m_amount;
    }
}

TEST_F(ImageGeometry, CutsAtTheFillEdgeWithAFringeCentredOnIt) {
    m_image->SetImageType(ImageType::Filled);
    m_image->SetFillAmount(0.25f);
    const Mesh horizontal = Build(kRect);
    // placed at x 500: the rect runs from 300, a quarter of 400 ends at 400; the cut fades over the pixel
    // around it, as outlines do
    const Rect bounds = MeshBounds(horizontal);
    EXPECT_NEAR(bounds.x + bounds.width, 400.5f, 1e-3f);
    for (const Vertex& v : horizontal.m_vertices) {
        if (v.m_pos.x > 400.49f) {
            EXPECT_NEAR(v.m_color.a, 0, 1e-3f);
        }
        if (v.m_pos.x < 399.5f && v.m_pos.y > 401 && v.m_pos.y < 599 && v.m_pos.x > 301) {
            EXPECT_NEAR(v.m_color.a, 1, 1e-3f);
        }
    }

    m_image->SetFillMethod(FillMethod::Radial360);
    const Rect quarter = MeshBounds(Build(kRect));
    // the first quarter turn is the top-right quadrant around the centre (500, 500)
    EXPECT_NEAR(quarter.x, 499.5f, 1e-3f);
    EXPECT_NEAR(quarter.y, 499.5f, 1e-3f);
}

TEST_F(ImageGeometry, ClipsASpriteAndItsShadowToo) {
    m_image->SetSprite(CircleSprite(1));
    m_image->SetImageType(ImageType::Filled);
    m_image->SetFillMethod(FillMethod::Radial360);
    m_image->SetFillAmount(0.25f);
    // the unit circle stretched over a 200 x 200 rect
    EXPECT_NEAR(CoveredArea(Build({-100, -100, 200, 200})), kPi * 10000 / 4, 60);

    m_image->SetSprite(nullptr);
    m_image->SetShadowColor(Color(0, 0, 0, 1));
    m_image->SetShadowOffset({0, -50});
    m_image->SetFillMethod(FillMethod::Horizontal);
    m_image->SetFillAmount(0.5f);
    // half of the rect and half of its shadow, which overlap by 150 of their 200
    const Mesh mesh = Build(kRect);
    EXPECT_NEAR(CoveredArea(mesh), 40000 * 2, 120);
    EXPECT_NEAR(MeshBounds(mesh).y, 500 - 150, 0.6f);
}

TEST_F(ImageGeometry, FillsNothingAtZeroAndTakesOvershootAsTheEnd) {
    m_image->SetImageType(ImageType::Filled);
    m_image->SetFillAmount(0);
    EXPECT_TRUE(Build(kRect).Empty());
    m_image->SetFillAmount(1.3f);
    EXPECT_FLOAT_EQ(m_image->GetFillAmount(), 1.0f);
    EXPECT_NEAR(CoveredArea(Build(kRect)), 80000, 80);
}

TEST_F(ImageGeometry, FitsASpriteKeepingItsAspectWhenAsked) {
    m_image->SetSprite(CircleSprite(1));
    const Rect stretched = MeshBounds(Build(kRect, Affine2::Identity()));
    EXPECT_NEAR(stretched.width, 401, 1.0f);
    EXPECT_NEAR(stretched.height, 201, 1.0f);
    m_image->SetPreserveAspect(true);
    const Rect fitted = MeshBounds(Build(kRect, Affine2::Identity()));
    EXPECT_NEAR(fitted.width, 201, 1.0f);
    EXPECT_NEAR(fitted.x + fitted.width / 2, 0, 0.5f);
}
