// The level's small effects: the hurt flash and fade written through the renderer's property block, the
// one-shot smoke, and the camera zoom.

#include "DoorsFixture.hpp"

#include "game/gameplay/CameraView.hpp"
#include "game/gameplay/EffectSmoke.hpp"
#include "game/gameplay/HurtFlashEffect.hpp"

#include "engine/core/Camera.hpp"

#include <cmath>
#include <limits>

using namespace loo;

namespace {

/// Sends "Flash" to its object in the Update of one frame, as a template's own event would.
class FlashOnFrame : public eng::Component {
    LOO_COMPONENT(FlashOnFrame, eng::Component)
public:
    // The value -1 keeps the component idle until a test names a frame.
    std::int64_t m_frame = -1;
    // The test for equality, not for "at or after", makes the message go out on one frame only.
    void Update() override {
        if (eng::Time::FrameCount() == m_frame)
            GetGameObject().SendMessage("Flash");
    }
};

class Effects : public test::DoorsLevel {
protected:
    // The renderer and the effect share one object because the effect looks for its renderer
    // there. The renderer is returned and the effect comes back through the pointer argument.
    eng::SpriteRenderer* AddFlashed(HurtFlashEffect** effect) {
        eng::GameObject* go = world->CreateGameObject("flashed", &level->GetTransform());
        auto* renderer = go->AddComponent<eng::SpriteRenderer>();
        renderer->SetSprite(test::DoorSprite());
        *effect = go->AddComponent<HurtFlashEffect>();
        return renderer;
    }
    // The block is a snapshot, so a test has to ask again after each frame to see what the effect
    // wrote.
    static eng::MaterialPropertyBlock Block(const eng::RendererComponent& renderer) {
        eng::MaterialPropertyBlock block;
        renderer.GetPropertyBlock(block);
        return block;
    }
};

struct FlashCase {
    const char* name;
    int count;
    float interval;
    /// One character per frame from the frame of the flash: '1' filled in the flash colour, '0' clear.
    const char* pattern;
    // The value flashCount holds afterwards: a negative count is replaced in the field itself, so
    // -4 reads back as 3, while 0 stays 0.
    int storedCount;
};

class Flash : public Effects, public ::testing::WithParamInterface<FlashCase> {};

} // namespace

// Each flash is filled for one interval and clear for the next. Three flashes of one frame give
// 101010; two flashes with an interval of two frames give 11001100.
TEST_P(Flash, FillsForEveryHalfOfEveryFlash) {
    const FlashCase& c = GetParam();
    HurtFlashEffect* effect = nullptr;
    eng::SpriteRenderer* renderer = AddFlashed(&effect);
    effect->flashCount = c.count;
    effect->interval = c.interval;
    effect->flashColor = eng::Color(1, 0, 0, 1);
    eng::MaterialPropertyBlock before;
    before.SetFloat("_Other", 0.7f); // the renderer's own values survive the flash
    renderer->SetPropertyBlock(before);
    auto* trigger = effect->GetGameObject().AddComponent<FlashOnFrame>();
    Begin();
    // The next frame is the first pass of the loop, so the first character of the pattern belongs
    // to the very frame in which the flash is sent.
    trigger->m_frame = eng::Time::FrameCount() + 1;
    std::string seen;
    // Three more clear frames check that no further flash follows. For a count of 0 the pattern is
    // empty and these are the only frames looked at.
    const std::string expected = std::string(c.pattern) + "000";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        app->Frame();
        const eng::MaterialPropertyBlock block = Block(*renderer);
        // Phase and colour must both match, so a full phase in the wrong colour is recorded as
        // clear and breaks the pattern.
        const bool filled =
            block.GetFloat("_FillPhase") == 1 && block.GetColor("_FillColor") == effect->flashColor;
        seen += filled ? '1' : '0';
        // Checked on every frame, filled or clear: the effect has to add its values to the
        // renderer's existing block, not put a new block in its place.
        EXPECT_EQ(block.GetFloat("_Other"), 0.7f);
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(effect->flashCount, c.storedCount);
}

INSTANTIATE_TEST_SUITE_P(Counts, Flash,
                         ::testing::Values(FlashCase{"ThreeSixtiethsByDefault", 3, 1.0f / 60.0f, "101010", 3},
                                           FlashCase{"ANegativeCountFlashesThreeTimes", -4, 1.0f / 60.0f,
                                                     "101010", 3},
                                           FlashCase{"TwoLongerFlashes", 2, 2.0f / 60.0f, "11001100", 2},
                                           FlashCase{"NoFlash", 0, 1.0f / 60.0f, "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Effects, TheDefaultsFlashWhiteThreeTimes) {
    // The component is attached to no object, so nothing but its field initialisers is under test.
    HurtFlashEffect effect;
    EXPECT_EQ(effect.flashCount, 3);
    EXPECT_EQ(effect.flashColor, eng::Color::White());
    EXPECT_FLOAT_EQ(effect.interval, 1.0f / 60.0f);
    EXPECT_EQ(effect.fillPhaseProperty, "_FillPhase");
    EXPECT_EQ(effect.fillColorProperty, "_FillColor");
}

TEST_F(Effects, AFadeStartsAtOneAndIsHalfwayAfterAQuarterOfASecondOfHalfASecond) {
    HurtFlashEffect* effect = nullptr;
    eng::SpriteRenderer* renderer = AddFlashed(&effect);
    Begin();
    effect->Fade(0.5f); // before any flash: the fade finds its renderer itself
    EXPECT_EQ(Block(*renderer).GetFloat("_FillPhase"), 1);
    float last = 1;
    for (int i = 1; i <= 40; ++i) {
        app->Frame();
        const float phase = Block(*renderer).GetFloat("_FillPhase");
        // Half a second is 30 frames, so frame 15 is the middle of the fade.
        if (i == 15) {
            EXPECT_NEAR(phase, 0.5f, 1e-3f);
        }
        if (i < 30) {
            EXPECT_LT(phase, last) << "frame " << i;
        } else {
            EXPECT_EQ(phase, last) << "no write once the time is up, frame " << i;
        }
        last = phase;
    }
    // The last write comes on frame 29, where a straight fall has reached 1 - 29/30, about 0.033.
    // The fade therefore stops just above zero and leaves that remainder in the block.
    EXPECT_GT(last, 0);
    EXPECT_LT(last, 0.05f);
}

TEST_F(Effects, AFlashOrFadeOnAnObjectWithoutARendererDoesNotFail) {
    eng::GameObject* go = world->CreateGameObject("bare", &level->GetTransform());
    auto* effect = go->AddComponent<HurtFlashEffect>();
    Begin();
    effect->Fade(0.2f);
    effect->Flash();
    // Twenty frames outlast both effects: the fade takes 12 and the default flash of three
    // on-and-off pairs takes 6, so each runs to its end without a renderer.
    app->Frames(20);
    // The property block is created even though there is no renderer to give it to.
    EXPECT_TRUE(effect->mpb.has_value());
    EXPECT_FALSE(effect->meshRenderer);
}

struct SmokeCase {
    const char* name;
    bool loop;
};

class Smoke : public Effects, public ::testing::WithParamInterface<SmokeCase> {};

// A looping animation completes again and again, yet the smoke must go at the first completion, so
// both cases expect the same result.
TEST_P(Smoke, IsGoneAtTheEndOfTheFrameOfItsFirstCompletion) {
    auto go = std::make_unique<eng::GameObject>("smoke");
    auto* skeleton = go->AddComponent<eng::SkeletonAnimation>();
    skeleton->m_skeletonData = test::PadSkeleton();
    skeleton->m_startingAnimation = "on"; // 0.2 s
    skeleton->m_startingLoop = GetParam().loop;
    // The skeleton is handed over while the object is still detached, so the field is set before
    // the object joins the world.
    go->AddComponent<EffectSmoke>()->m_skeleton = skeleton;
    eng::GameObject* smoke = world->Adopt(std::move(go), &level->GetTransform());
    // The effect destroys its own object, so the raw pointer must not be used once the loop has
    // run; the reference can still be asked.
    eng::Ref<eng::GameObject> ref(smoke);
    app->Frame(); // the effect's first frame: it listens from here on
    std::int64_t completed = -1;
    skeleton->GetAnimationState().m_onComplete.Add([&](const eng::TrackEntry&) {
        // Only the first completion is kept, because a later one of a looping animation would
        // overwrite the frame being checked.
        if (completed < 0)
            completed = eng::Time::FrameCount();
    });
    // The animation lasts 0.2 s, or 12 frames. The limit at frame 60 ends the loop if no
    // completion is ever reported, and the assertion below then fails.
    while (ref && eng::Time::FrameCount() < 60) {
        app->Frame();
        // Leaving at once keeps the test on the frame of the completion, so the reference is
        // examined at the end of that same frame.
        if (completed >= 0)
            break;
    }
    ASSERT_GE(completed, 0);
    EXPECT_EQ(completed, eng::Time::FrameCount());
    EXPECT_FALSE(ref);
}

INSTANTIATE_TEST_SUITE_P(Loops, Smoke,
                         ::testing::Values(SmokeCase{"PlayedOnce", false}, SmokeCase{"Looping", true}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct ZoomCase {
    const char* name;
    std::vector<float> ratios;
    // The expected factor on the starting sizes, which is the last ratio of the list and not the
    // product of them all.
    float size;
};

class ZoomView : public Effects {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the world and the camera are used straight
        // after it.
        Effects::SetUp();
        camera = eng::Camera::Main();
        background = world->CreateGameObject("background");
        // Different x and y scales reveal a zoom that touches one axis only or copies one onto the
        // other.
        background->GetTransform().SetLocalScale({1.5f, 2, 1});
        auto go = std::make_unique<eng::GameObject>("view");
        auto* view = go->AddComponent<CameraView>();
        view->m_camera = camera;
        view->m_background = &background->GetTransform();
        world->Adopt(std::move(go));
    }
    eng::Camera* camera = nullptr;
    eng::GameObject* background = nullptr;
};

class Zoom : public ZoomView, public ::testing::WithParamInterface<ZoomCase> {};

} // namespace

// Ratios 1.5 and then 1.2 must give a size of 12, that is 10 times 1.2. Applying each ratio to the
// current size would give 18.
TEST_P(Zoom, ScalesTheSizesOfCreationSoZoomsDoNotCompound) {
    const ZoomCase& c = GetParam();
    // The expected numbers below are multiples of 10, so another starting size would make them
    // meaningless.
    ASSERT_EQ(camera->GetOrthographicSize(), 10);
    for (float ratio : c.ratios)
        GameController::ZoomCamera(ratio);
    EXPECT_FLOAT_EQ(camera->GetOrthographicSize(), 10 * c.size);
    // The orthographic size is half the visible height, hence 20 for a size of 10.
    EXPECT_FLOAT_EQ(camera->WorldRect().height, 20 * c.size);
    const eng::Vector3 scale = background->GetTransform().GetLocalScale();
    EXPECT_FLOAT_EQ(scale.x, 1.5f * c.size);
    EXPECT_FLOAT_EQ(scale.y, 2 * c.size);
}

INSTANTIATE_TEST_SUITE_P(Ratios, Zoom,
                         ::testing::Values(ZoomCase{"OneKeepsTheSizes", {1}, 1},
                                           ZoomCase{"OneAndAHalfThenOnePointTwo", {1.5f, 1.2f}, 1.2f},
                                           ZoomCase{"AboveOneShowsMore", {1.25f}, 1.25f},
                                           ZoomCase{"BelowOneShowsLess", {0.8f}, 0.8f},
                                           ZoomCase{"OneRestoresAfterAZoom", {2, 1}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZoomView, ARatioThatIsNotAPositiveNumberLeavesTheView) {
    // Zooming first makes "left alone" differ from "reset": the size must stay 15, not return to
    // 10, and the background's x scale must stay at 1.5 times 1.5, or 2.25.
    GameController::ZoomCamera(1.5f);
    for (float bad :
         {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        GameController::ZoomCamera(bad);
    EXPECT_FLOAT_EQ(camera->GetOrthographicSize(), 15);
    EXPECT_FLOAT_EQ(background->GetTransform().GetLocalScale().x, 2.25f);
}
