/*
 * Checks the renderer components through a headless world: the world boxes they report, the state
 * they store, and how that state is loaded, copied and turned into a draw style. No frame is
 * drawn; the tests set values on a component and read results straight back. Expected boxes are
 * worked out by hand from the transform, so a change in the order of flip, scale, rotation or
 * translation shows up as a shifted or resized rectangle.
 */
#include "tests/engine/render/RenderTestSupport.hpp"

#include <cmath>

namespace {

using namespace eng;
using test::RenderWorld;

// Compares within 1e-4 because rotated and scaled corners carry float rounding. The checks are
// non-fatal, so one call reports each side that is off, labelled with `what`.
void ExpectRectNear(Rect actual, Rect expected, const std::string& what) {
    constexpr float eps = 1e-4f;
    EXPECT_NEAR(actual.x, expected.x, eps) << what;
    EXPECT_NEAR(actual.y, expected.y, eps) << what;
    EXPECT_NEAR(actual.width, expected.width, eps) << what;
    EXPECT_NEAR(actual.height, expected.height, eps) << what;
}

// One placement and the box it should give. The rotation is in degrees about z, and the expected
// rectangle is in world units, as lower-left corner and size.
struct BoundsCase {
    const char* m_name;
    Vector3 m_position;
    float m_rotation;
    Vector3 m_scale;
    bool m_flipX, m_flipY;
    Rect m_expected;
};

// The sprite covers local x 0..2, y 0..1, off its origin, so that every flip and mirror moves the box.
TEST_F(RenderWorld, SpriteBoundsFollowTheTransformScaleFlipsAndMirrors) {
    // Flips act on local coordinates before the transform. With flipX, x 0..2 becomes -2..0, and
    // position 1 moves it to -1..1. The quarter turn sends local x 0..2 to world y 0..2 and local
    // y 0..1 to world x -1..0, hence {-1, 0, 1, 2}.
    const BoundsCase cases[] = {
        {"placed", {3, 4, 0}, 0, {1, 1, 1}, false, false, {3, 4, 2, 1}},
        {"scaled", {0, 0, 0}, 0, {2, 3, 1}, false, false, {0, 0, 4, 3}},
        {"flipX mirrors about the origin", {1, 0, 0}, 0, {1, 1, 1}, true, false, {-1, 0, 2, 1}},
        {"flipY mirrors about the origin", {0, 1, 0}, 0, {1, 1, 1}, false, true, {0, 0, 2, 1}},
        {"negative scale x mirrors", {0, 0, 0}, 0, {-2, 1, 1}, false, false, {-4, 0, 4, 1}},
        {"flip and negative scale cancel", {0, 0, 0}, 0, {-1, 1, 1}, true, false, {0, 0, 2, 1}},
        {"rotated a quarter turn counter-clockwise", {0, 0, 0}, 90, {1, 1, 1}, false, false, {-1, 0, 1, 2}},
    };
    auto sprite = test::RectSprite({0, 0, 2, 1});
    for (const BoundsCase& c : cases) {
        SpriteRenderer* r = AddSprite(c.m_name, sprite);
        r->GetTransform().SetPosition(c.m_position);
        r->GetTransform().SetLocalEulerAngles({0, 0, c.m_rotation});
        r->GetTransform().SetLocalScale(c.m_scale);
        r->SetFlipX(c.m_flipX);
        r->SetFlipY(c.m_flipY);
        ExpectRectNear(r->GetBounds(), c.m_expected, c.m_name);
        // the sprite's own bounds stay local, whatever the object does
        ExpectRectNear(r->GetSprite()->m_bounds, {0, 0, 2, 1}, c.m_name);
    }
}

TEST_F(RenderWorld, SpriteBoundsIncludeTheParentsPlacement) {
    GameObject* parent = World().CreateGameObject("parent");
    parent->GetTransform().SetPosition({10, 0, 0});
    parent->GetTransform().SetLocalScale({2, 2, 1});
    SpriteRenderer* r = AddSprite("child", test::RectSprite({0, 0, 2, 1}), {}, &parent->GetTransform());
    // Replaces the position AddSprite gave the child, so it has to follow that call. The parent
    // scales the offset and the size: x = 10 + 2 * 1 = 12, y = 0 + 2 * 1 = 2, and 2x1 becomes 4x2.
    r->GetTransform().SetLocalPosition({1, 1, 0});
    ExpectRectNear(r->GetBounds(), {12, 2, 4, 2}, "child of a scaled parent");
}

TEST_F(RenderWorld, ARendererWithNothingToDrawHasAnEmptyBoxAtItsPosition) {
    SpriteRenderer* r = AddSprite("empty", nullptr, {2, 3});
    // ComputeWorldBounds reports that there is no box at all, while GetBounds still has to return
    // a rectangle and falls back to a zero-sized one at the object's position.
    EXPECT_FALSE(r->ComputeWorldBounds());
    ExpectRectNear(r->GetBounds(), {2, 3, 0, 0}, "no sprite");

    auto* line = World().CreateGameObject("line")->AddComponent<LineRenderer>();
    EXPECT_FALSE(line->ComputeWorldBounds());
}

TEST_F(RenderWorld, LineBoundsCoverThePointsAndHalfTheWidestEnd) {
    GameObject* go = World().CreateGameObject("line");
    go->GetTransform().SetPosition({5, 5, 0});
    go->GetTransform().SetLocalScale({2, 2, 1});
    auto* line = go->AddComponent<LineRenderer>();
    line->SetPositions(std::vector<Vector3>{{0, 0}, {4, 1}, {2, -2}});
    line->SetStartWidth(0.2f);
    // The wider end sets the margin, 1 / 2 = 0.5 here. The points span x 0..4 and y -2..1, so the
    // world-space box runs from (-0.5, -2.5) to (4.5, 1.5).
    line->SetEndWidth(1);
    // world space ignores the transform
    ExpectRectNear(line->GetBounds(), {-0.5f, -2.5f, 5, 4}, "world space");
    // local space: points and widths follow the object (scale 2 doubles the widths too)
    line->SetUseWorldSpace(false);
    // Doubling and adding 5 takes the points to x 5..13 and y 1..7. The margin doubles to 1,
    // giving x 4..14 and y 0..8.
    ExpectRectNear(line->GetBounds(), {4, 0, 10, 8}, "local space");
}

TEST(LineRenderer, KeepsItsPointsInOrder) {
    HeadlessApp app(1.0f / 60.0f, test::kWidth, test::kHeight);
    auto* line = app.GetWorld().CreateGameObject("line")->AddComponent<LineRenderer>();
    line->SetPositionCount(3);
    line->SetPosition(0, {1, 2, 0});
    // Index 1 is skipped on purpose: a point that was added by the count but not set must read as
    // zero.
    line->SetPosition(2, {5, 6, 0});
    EXPECT_EQ(line->GetPositionCount(), 3);
    EXPECT_EQ(line->GetPosition(0), (Vector3{1, 2, 0}));
    EXPECT_EQ(line->GetPosition(1), (Vector3{0, 0, 0}));
    EXPECT_EQ(line->GetPosition(2), (Vector3{5, 6, 0}));
    // Shrinking drops points from the end, so the first one keeps its value.
    line->SetPositionCount(1);
    EXPECT_EQ(line->GetPositionCount(), 1);
    EXPECT_EQ(line->GetPosition(0), (Vector3{1, 2, 0}));
}

TEST(MaterialPropertyBlock, CopiesInAndOutOfARenderer) {
    HeadlessApp app(1.0f / 60.0f, test::kWidth, test::kHeight);
    auto* r = app.GetWorld().CreateGameObject("s")->AddComponent<SpriteRenderer>();
    MaterialPropertyBlock block;
    r->GetPropertyBlock(block);
    EXPECT_TRUE(block.IsEmpty());
    // Reading a property that was not set yields zero or a clear colour instead of failing.
    EXPECT_EQ(block.GetFloat("_FillPhase"), 0);
    EXPECT_EQ(block.GetColor("_FillColor"), Color::Clear());

    block.SetColor("_FillColor", Color::White());
    block.SetFloat("_FillPhase", 0.5f);
    block.SetFloat("_FillPhase", 0.75f); // a second set replaces
    r->SetPropertyBlock(block);
    block.Clear(); // the renderer keeps its own copy

    MaterialPropertyBlock read;
    r->GetPropertyBlock(read);
    EXPECT_EQ(read.GetFloat("_FillPhase"), 0.75f);
    EXPECT_EQ(read.GetColor("_FillColor"), Color::White());
    // The tint comes from the argument, while the fill colour and phase come from the stored
    // block.
    DrawStyle style = r->MakeDrawStyle(Color::FromRgb(0xff0000));
    EXPECT_EQ(style.m_fillPhase, 0.75f);
    EXPECT_EQ(style.m_fillColor, Color::White());
    EXPECT_EQ(style.m_tint, Color::FromRgb(0xff0000));
}

// Loads field values the way the template loader does, without one.
class FieldLoader : public FieldLoadContext {
public:
    // Both resolvers can return null because a sorting layer is a plain name or number and refers
    // to no object or asset.
    Object* ResolveObject(const Json&, const std::function<Object*(GameObject&)>&, const char*) override {
        return nullptr;
    }
    std::shared_ptr<const void> ResolveAsset(const Json&, std::type_index, const char*) override {
        return nullptr;
    }
};

TEST_F(RenderWorld, SortingLayersLoadFromNamesOrNumbersAndRefuseUnknownNames) {
    SortingLayer::Define("Characters", 5);
    auto* r = World().CreateGameObject("s")->AddComponent<SpriteRenderer>();
    const FieldInfo* field = SpriteRenderer::StaticType().FindField("sortingLayer");
    ASSERT_NE(field, nullptr);
    // The loader takes an untyped pointer, so passing the component itself would compile too.
    // m_adjust supplies the address that m_load has to be given.
    void* owner = field->m_adjust(r);

    FieldLoader ok;
    EXPECT_TRUE(field->m_load(owner, Json("Characters"), ok));
    EXPECT_EQ(r->GetSortingLayer(), 5);
    EXPECT_TRUE(field->m_load(owner, Json(-3), ok));
    EXPECT_EQ(r->GetSortingLayer(), -3);
    EXPECT_FALSE(ok.Failed());

    // A fresh loader for the failing case keeps its error list separate, so the count of one
    // belongs to this load alone.
    FieldLoader bad;
    EXPECT_FALSE(field->m_load(owner, Json("Nowhere"), bad));
    ASSERT_EQ(bad.Errors().size(), 1u);
    EXPECT_NE(bad.Errors()[0].find("Nowhere"), std::string::npos) << bad.Errors()[0];
    EXPECT_EQ(r->GetSortingLayer(), -3) << "a refused value leaves the layer alone";
    FieldLoader wrongType;
    // A boolean is neither a name nor a number, so it must be refused rather than converted to 1.
    EXPECT_FALSE(field->m_load(owner, Json(true), wrongType));

    EXPECT_TRUE(r->SetSortingLayerName("Default"));
    EXPECT_EQ(r->GetSortingLayer(), 0);
    EXPECT_FALSE(r->SetSortingLayerName("Nowhere"));
    EXPECT_EQ(r->GetSortingLayer(), 0);
}

TEST_F(RenderWorld, InstantiateCopiesEveryDeclaredRendererField) {
    GameObject* original = World().CreateGameObject("original");
    auto* line = original->AddComponent<LineRenderer>();
    line->SetPositions(std::vector<Vector3>{{1, 2}, {3, 4}});
    // Start and end get different colours and widths, so a copy that mixed up the two ends would
    // be caught.
    line->SetStartColor(Color::FromRgb(0x112233));
    line->SetEndColor(Color::FromRgb(0x445566));
    line->SetStartWidth(0.3f);
    line->SetEndWidth(0.6f);
    line->SetUseWorldSpace(false);
    line->SetSortingLayer(2);
    line->SetSortingOrder(7);
    auto sprite = test::Square(Color::White());
    auto* sr = original->AddComponent<SpriteRenderer>();
    sr->SetSprite(sprite);
    sr->SetColor(Color::FromRgb(0x778899));
    sr->SetFlipX(true);
    sr->SetFlipY(true);

    GameObject* copy = Instantiate(*original);
    auto* line2 = copy->GetComponent<LineRenderer>();
    auto* sr2 = copy->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(line2 && sr2);
    EXPECT_EQ(line2->GetPositions(), line->GetPositions());
    EXPECT_EQ(line2->GetStartColor(), line->GetStartColor());
    EXPECT_EQ(line2->GetEndColor(), line->GetEndColor());
    EXPECT_EQ(line2->GetStartWidth(), 0.3f);
    EXPECT_EQ(line2->GetEndWidth(), 0.6f);
    EXPECT_FALSE(line2->GetUseWorldSpace());
    EXPECT_EQ(line2->GetSortingLayer(), 2);
    EXPECT_EQ(line2->GetSortingOrder(), 7);
    // This compares shared pointers, so an equal but separate sprite would fail.
    EXPECT_EQ(sr2->GetSprite(), sprite) << "sprites are shared assets, not copied";
    EXPECT_EQ(sr2->GetColor(), Color::FromRgb(0x778899));
    EXPECT_TRUE(sr2->GetFlipX());
    EXPECT_TRUE(sr2->GetFlipY());
}

} // namespace
