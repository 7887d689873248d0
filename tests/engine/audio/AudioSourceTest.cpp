/*
 * Drives audio sources through a headless app and checks what reaches the silent null backend. A
 * test builds a speaker object, calls Play or lets play-on-awake do it, runs frames to move time
 * on, then compares three views of the same voice: the source's IsPlaying, the system's voice
 * count and the backend's voice list. Setters and Stop are often checked before a frame runs,
 * which pins down the effects that must be immediate, while volume and position changes are read
 * after a frame has refreshed the voice. The later tests load fields from JSON into a detached
 * object before the world adopts it.
 */
#include "AudioTestSupport.hpp"

#include "engine/app/HeadlessApp.hpp"

#include <gtest/gtest.h>

using namespace eng;
using namespace audio_test;

namespace {

// GoogleTest builds a new fixture for each test, so voices and objects of one test can't leak into
// the next through this app and world.
class Audio : public ::testing::Test {
protected:
    AudioSystem& System() { return world.GetSystem<AudioSystem>(); }
    // The cast is to a reference, so it throws std::bad_cast if the system holds another kind of
    // backend. It is looked up on each call and therefore stays right after SetBackend.
    NullAudioBackend& Null() { return dynamic_cast<NullAudioBackend&>(System().GetBackend()); }

    // The object is in the world before the clip is set, so a test can call Play at once.
    // Play-on-awake tests build a detached object instead, because there the fields must be set
    // before the source is enabled. The returned pointer is borrowed and must not be used once the
    // object has been destroyed.
    AudioSource* MakeSource(std::shared_ptr<const AudioClip> clip, Vector2 position = {}) {
        GameObject* go = world.CreateGameObject("speaker");
        go->GetTransform().SetPosition(Vector3(position));
        auto* source = go->AddComponent<AudioSource>();
        source->SetClip(std::move(clip));
        return source;
    }

    // The listener is the camera that Camera::Main finds. Its z of -10 must not count as distance:
    // a source at the same x and y is expected at full volume even with a max distance of 10,
    // where a depth of 10 would silence it.
    void MakeListener(Vector2 position) {
        GameObject* go = world.CreateGameObject("camera");
        go->SetTag("MainCamera");
        go->AddComponent<Camera>();
        go->GetTransform().SetPosition(Vector3(position.x, position.y, -10));
    }

    /// Frames run until the source falls silent (at most `limit`).
    int FramesUntilSilent(const AudioSource& source, int limit = 600) {
        int n = 0;
        while (source.IsPlaying() && n < limit) {
            app.Frame();
            ++n;
        }
        return n;
    }

    /// The backend's view of the only voice (fails the test when there is not exactly one).
    VoiceParams OnlyVoiceParams() {
        EXPECT_EQ(Null().Voices().size(), 1u);
        return Null().Voices().empty() ? VoiceParams{-1, -9} : Null().Voices().front().m_params;
    }

    // Must stay above world, which is initialised from it: members are built in declaration order.
    HeadlessApp app;
    World& world = app.GetWorld();
};

} // namespace

TEST_F(Audio, AHalfSecondClipPlaysForHalfASecondOfRealTimeEvenWhenGameTimeIsFrozen) {
    // Both scales must give the same 30 frames, so voice length can't depend on scaled game time,
    // which stands still at 0.
    for (float scale : {1.0f, 0.0f}) {
        SCOPED_TRACE(scale);
        Time::SetTimeScale(scale);
        AudioSource* source = MakeSource(ClipOfSeconds(0.5));
        app.Frame();
        source->Play();
        EXPECT_TRUE(source->IsPlaying());
        // 30 frames of 1/60 s: still heard after the 29th, silent after the 30th
        EXPECT_EQ(FramesUntilSilent(*source), 30);
        EXPECT_EQ(System().ActiveVoiceCount(), 0u);
        EXPECT_TRUE(Null().Voices().empty());
        // Clears this pass's speaker away before the next scale is tried.
        Destroy(&source->GetGameObject());
        app.Frame();
    }
}

// Ten seconds are 40 lengths of the clip, so a voice that ended after one pass would be noticed.
// Stop takes effect before the next frame, and that frame must not bring the voice back.
TEST_F(Audio, ALoopingSourcePlaysUntilStopped) {
    AudioSource* source = MakeSource(ClipOfSeconds(0.25));
    source->SetLoop(true);
    source->Play();
    app.AdvanceRealTime(10);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(Null().Voices().empty());
    app.Frame();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(System().ActiveVoiceCount(), 0u);
}

TEST_F(Audio, PlayRestartsAPlayingClipFromItsBeginning) {
    AudioSource* source = MakeSource(ClipOfSeconds(0.5));
    source->Play();
    // 20 frames are a third of a second, so the first play has 10 frames left. Counting 30 after
    // the second Play proves a restart; a voice that merely went on would fall silent after 10.
    app.Frames(20);
    ASSERT_TRUE(source->IsPlaying());
    source->Play();
    ASSERT_EQ(Null().Voices().size(), 1u) << "the first voice must not go on under the second";
    EXPECT_EQ(FramesUntilSilent(*source), 30);
}

TEST_F(Audio, DestroyingTheSourcesObjectStopsItsVoice) {
    AudioSource* source = MakeSource(ClipOfSeconds(1));
    // Looping rules out that the voice simply reached its end; only the destruction can have
    // stopped it.
    source->SetLoop(true);
    source->Play();
    // The Ref can still be asked after the object is gone, when the raw pointer may no longer be
    // touched.
    Ref<AudioSource> ref(source);
    Destroy(&source->GetGameObject());
    app.Frame();
    EXPECT_FALSE(ref);
    EXPECT_TRUE(Null().Voices().empty());
    EXPECT_EQ(System().ActiveVoiceCount(), 0u);
    // Further frames have no check of their own: they must run without the system reaching for the
    // destroyed source.
    app.Frames(2);
}

// Here the game object survives and just the component goes. The clip lasts 60 frames, so the
// single frame run here can't have ended it naturally.
TEST_F(Audio, DestroyingOnlyTheComponentStopsItsVoice) {
    AudioSource* source = MakeSource(ClipOfSeconds(1));
    source->Play();
    Destroy(source);
    app.Frame();
    EXPECT_TRUE(Null().Voices().empty());
    EXPECT_EQ(System().ActiveVoiceCount(), 0u);
}

// No frame runs in this test, so both ways of disabling have to end the voice within the call
// itself. The second half plays again first, since the source would otherwise be silent already.
TEST_F(Audio, DisablingTheSourceOrItsObjectStopsIt) {
    AudioSource* source = MakeSource(ClipOfSeconds(1));
    source->Play();
    source->SetEnabled(false);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(Null().Voices().empty());
    source->SetEnabled(true);
    EXPECT_FALSE(source->IsPlaying()) << "re-enabling plays only with play-on-awake";

    source->Play();
    source->GetGameObject().SetActive(false);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(Null().Voices().empty());
}

// Each refusal is isolated: the first source has a clip but is disabled, the second is enabled but
// has no clip. The capture is created first so that it sees both messages.
TEST_F(Audio, PlayIsRefusedWhileDisabledOrWithoutAClip) {
    LogCapture log;
    AudioSource* source = MakeSource(ClipOfSeconds(1));
    source->SetEnabled(false);
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(log.Contains("cannot play while inactive or disabled"));

    AudioSource* silent = MakeSource(nullptr);
    silent->Play();
    EXPECT_FALSE(silent->IsPlaying());
    EXPECT_TRUE(log.Contains("Play without a clip"));
    EXPECT_TRUE(Null().Voices().empty());
}

// Setting the flag on a detached object starts nothing; entering the world enables the source and
// does. The raw pointer stays good across Adopt because ownership moves and the object itself
// doesn't.
TEST_F(Audio, PlayOnAwakeStartsWhenEnabledAndAgainOnEachEnable) {
    auto detached = std::make_unique<GameObject>("jingle");
    auto* source = detached->AddComponent<AudioSource>();
    source->SetClip(ClipOfSeconds(1));
    source->SetPlayOnAwake(true);
    EXPECT_FALSE(source->IsPlaying());
    world.Adopt(std::move(detached));
    EXPECT_TRUE(source->IsPlaying());
    source->SetEnabled(false);
    EXPECT_FALSE(source->IsPlaying());
    source->SetEnabled(true);
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(Audio, ChangingTheClipStopsWhatPlays) {
    // The two clips differ in name alone, which lets the last check tell which one the new voice
    // was given.
    AudioSource* source = MakeSource(ClipOfSeconds(1, "a"));
    source->Play();
    source->SetClip(ClipOfSeconds(1, "b"));
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    ASSERT_EQ(Null().Voices().size(), 1u);
    EXPECT_EQ(Null().Voices().front().m_clip->Name(), "b");
}

// A clip of zero samples is a valid clip but has nothing to play, so Play leaves no voice behind,
// not even one that would end in the next frame.
TEST_F(Audio, AnEmptyClipNeverPlays) {
    AudioSource* source = MakeSource(AudioClip::FromSamples("empty", 8000, 1, {}));
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(System().ActiveVoiceCount(), 0u);
}

// One row of the distance table, for a max distance of 10. Expected volume is 1 - blend *
// min(distance / 10, 1), and expected pan is blend times the horizontal offset / 10, held within
// -1..1.
struct SpatialCase {
    // Offset from the listener, not a world position.
    Vector2 m_position;
    // 0 ignores distance and direction, 1 applies them fully, and values between mix the two
    // results.
    float m_blend;
    float m_volume;
    float m_pan;
};

// Audio already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class AudioSpatial : public Audio, public ::testing::WithParamInterface<SpatialCase> {};

TEST_P(AudioSpatial, AttenuatesLinearlyToMaxDistanceAndPansByHorizontalOffset) {
    const SpatialCase& c = GetParam();
    // The listener is kept off the origin so that a result computed from the source's absolute
    // position would not match.
    MakeListener({1, 2});
    AudioSource* source = MakeSource(ClipOfSeconds(1), Vector2{1, 2} + c.m_position);
    source->SetSpatialBlend(c.m_blend);
    source->SetMaxDistance(10);
    source->Play();
    // once from Play, once more from the frame's refresh: both must agree
    VoiceParams atStart = OnlyVoiceParams();
    EXPECT_NEAR(atStart.m_volume, c.m_volume, 1e-5f);
    EXPECT_NEAR(atStart.m_pan, c.m_pan, 1e-5f);
    app.Frame();
    VoiceParams p = OnlyVoiceParams();
    EXPECT_NEAR(p.m_volume, c.m_volume, 1e-5f);
    EXPECT_NEAR(p.m_pan, c.m_pan, 1e-5f);
}

// Two rows traced: offset (3, 4) has distance 5, so volume is 1 - 5/10 = 0.5, while pan takes the
// x part alone, 3/10 = 0.3. Offset (15, 0) at blend 0.5 is silent and fully right when spatial, so
// it ends at half volume and pan 0.5.
INSTANTIATE_TEST_SUITE_P(Distances, AudioSpatial,
                         ::testing::Values(SpatialCase{{0, 0}, 1, 1, 0},           // at the listener
                                           SpatialCase{{5, 0}, 1, 0.5f, 0.5f},     // half way, right
                                           SpatialCase{{-5, 0}, 1, 0.5f, -0.5f},   // half way, left
                                           SpatialCase{{0, -5}, 1, 0.5f, 0},       // below: no pan
                                           SpatialCase{{3, 4}, 1, 0.5f, 0.3f},     // distance 5 on a diagonal
                                           SpatialCase{{10, 0}, 1, 0, 1},          // exactly at max distance
                                           SpatialCase{{0, 30}, 1, 0, 0},          // far beyond
                                           SpatialCase{{15, 0}, 0.5f, 0.5f, 0.5f}, // half blended, beyond
                                           SpatialCase{{5, 0}, 0.5f, 0.75f, 0.25f},
                                           SpatialCase{{40, 0}, 0, 1, 0})); // plain: distance ignored

// Play happens with both at the origin, so the later values can only come from the refresh in a
// frame. At x = -4 with max distance 8, volume is 1 - 4/8 = 0.5 and pan -4/8 = -0.5. Moving the
// camera to the same x brings the distance back to 0.
TEST_F(Audio, ASpatialSourceFollowsItsAndTheListenersMovement) {
    MakeListener({0, 0});
    AudioSource* source = MakeSource(ClipOfSeconds(1));
    source->SetSpatialBlend(1);
    source->SetMaxDistance(8);
    source->Play();
    source->GetTransform().SetPosition({-4, 0, 0});
    app.Frame();
    EXPECT_NEAR(OnlyVoiceParams().m_volume, 0.5f, 1e-5f);
    EXPECT_NEAR(OnlyVoiceParams().m_pan, -0.5f, 1e-5f);
    Camera::Main()->GetTransform().SetPosition({-4, 0, -10});
    app.Frame();
    EXPECT_NEAR(OnlyVoiceParams().m_volume, 1, 1e-5f);
    EXPECT_NEAR(OnlyVoiceParams().m_pan, 0, 1e-5f);
}

TEST_F(Audio, WithoutAMainCameraASpatialSourceIsHeardPlainAndCentred) {
    // 50 units is beyond the default max distance of 20, so the source would be silent if the
    // origin were taken for a missing listener.
    AudioSource* source = MakeSource(ClipOfSeconds(1), {50, 0});
    source->SetSpatialBlend(1);
    source->SetVolume(0.5f);
    source->Play();
    app.Frame();
    EXPECT_NEAR(OnlyVoiceParams().m_volume, 0.5f, 1e-6f);
    EXPECT_NEAR(OnlyVoiceParams().m_pan, 0, 1e-6f);
}

TEST_F(Audio, VolumeAndMasterVolumeChangesReachAPlayingVoice) {
    AudioSource* source = MakeSource(ClipOfSeconds(1));
    source->Play();
    source->SetVolume(0.25f);
    app.Frame();
    EXPECT_NEAR(OnlyVoiceParams().m_volume, 0.25f, 1e-6f);
    System().SetMasterVolume(0.5f);
    app.Frame();
    // The backend gets the product 0.25 * 0.5, while the source's own volume must stay 0.25: the
    // master is applied on the way out and not written back.
    EXPECT_NEAR(OnlyVoiceParams().m_volume, 0.125f, 1e-6f);
    EXPECT_FLOAT_EQ(source->GetVolume(), 0.25f);
}

// The source learns of the loss without a frame in between, and it isn't restarted on the new
// backend even though it loops. An explicit Play is needed, and that voice must land in the new
// backend.
TEST_F(Audio, ReplacingTheBackendEndsTheOldVoicesAndTellsTheirSources) {
    AudioSource* source = MakeSource(ClipOfSeconds(1));
    source->SetLoop(true);
    source->Play();
    System().SetBackend(std::make_unique<NullAudioBackend>());
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(System().ActiveVoiceCount(), 0u);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(Null().Voices().size(), 1u);
}

TEST_F(Audio, TheWorldGoingAwayWhilePlayingLeavesNothingBehind) {
    // Taken while the fixture's own app is alive, so its objects are part of the count and only
    // those of the inner app must disappear.
    const std::size_t before = ObjectRegistry::LiveCount();
    auto clip = ClipOfSeconds(1);
    {
        HeadlessApp other;
        GameObject* go = other.GetWorld().CreateGameObject("speaker");
        auto* source = go->AddComponent<AudioSource>();
        source->SetClip(clip);
        source->SetLoop(true);
        source->Play();
        other.Frame();
        ASSERT_TRUE(source->IsPlaying());
    }
    EXPECT_EQ(ObjectRegistry::LiveCount(), before);
    // The local variable must be the one owner left; a higher count would mean that a source or
    // voice outlived its world.
    EXPECT_EQ(clip.use_count(), 1) << "no voice may keep the clip";
}

// ---- declared fields ---------------------------------------------------------------------------------

namespace {

// Supplies field loading with a single known asset. Object references and other assets are
// reported through Fail and yield null, so a field that asks for something unexpected can't load
// quietly.
class AssetsOnly : public FieldLoadContext {
public:
    explicit AssetsOnly(std::shared_ptr<const AudioClip> clip) : m_clip(std::move(clip)) {}
    Object* ResolveObject(const Json&, const std::function<Object*(GameObject&)>&, const char*) override {
        Fail("no objects here");
        return nullptr;
    }
    std::shared_ptr<const void> ResolveAsset(const Json& value, std::type_index type, const char*) override {
        // The type is compared as well as the name because the result is returned as
        // shared_ptr<const void>: a caller casting it back has no other guard against a wrong
        // type.
        if (type == std::type_index(typeid(AudioClip)) && value == "sounds/flush")
            return m_clip;
        Fail("unknown asset");
        return nullptr;
    }

private:
    // May be null when the loaded fields name no asset.
    std::shared_ptr<const AudioClip> m_clip;
};

// Sets each JSON member through the type's field table, as a template would, without using the
// setters. An ASSERT here leaves just this function, so the test that called it goes on with the
// fields loaded so far.
void LoadFields(AudioSource& source, const Json& fields, FieldLoadContext& ctx) {
    const TypeInfo& type = AudioSource::StaticType();
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const FieldInfo* field = type.FindField(it.key());
        ASSERT_NE(field, nullptr) << it.key();
        // m_load works on the address that m_adjust derives from the source, not on the source
        // pointer directly.
        ASSERT_TRUE(field->m_load(field->m_adjust(&source), it.value(), ctx)) << it.key();
    }
}

} // namespace

TEST_F(Audio, TemplateFieldsConfigureTheSourceAndItPlaysOnAwake) {
    auto clip = ClipOfSeconds(1);
    AssetsOnly ctx(clip);
    auto detached = std::make_unique<GameObject>("toilet");
    auto* source = detached->AddComponent<AudioSource>();
    LoadFields(*source,
               Json::parse(R"({"m_clip": "sounds/flush", "m_loop": true, "m_volume": 0.5, "m_spatialBlend": 1,
                               "m_maxDistance": 4, "m_playOnAwake": true})"),
               ctx);
    // All fields are in place before this call, so the voice started by it already has the loaded
    // clip, loop flag and volume.
    world.Adopt(std::move(detached));
    EXPECT_EQ(source->GetClip(), clip);
    EXPECT_TRUE(source->GetLoop());
    EXPECT_FLOAT_EQ(source->GetSpatialBlend(), 1);
    EXPECT_FLOAT_EQ(source->GetMaxDistance(), 4);
    EXPECT_TRUE(source->IsPlaying());
    // The blend is 1 but there is no main camera, so the loaded volume arrives unchanged and
    // centred.
    EXPECT_NEAR(OnlyVoiceParams().m_volume, 0.5f, 1e-6f);
    EXPECT_TRUE(OnlyVoiceParams() == (VoiceParams{0.5f, 0}));
}

// An out-of-range number still loads, as LoadFields asserts; it is then replaced by the default
// and logged with the object's name. Volume and blend may equal their bounds 0 and 1, whereas max
// distance must be above 0, so 0 itself is refused.
TEST_F(Audio, OutOfRangeTemplateValuesFallBackToDefaultsWithAnError) {
    LogCapture log(LogLevel::Error);
    AssetsOnly ctx(nullptr);
    auto detached = std::make_unique<GameObject>("broken");
    auto* source = detached->AddComponent<AudioSource>();
    LoadFields(*source, Json::parse(R"({"m_volume": 1.5, "m_spatialBlend": -0.5, "m_maxDistance": 0})"), ctx);
    world.Adopt(std::move(detached));
    EXPECT_FLOAT_EQ(source->GetVolume(), 1);
    EXPECT_FLOAT_EQ(source->GetSpatialBlend(), 0);
    EXPECT_FLOAT_EQ(source->GetMaxDistance(), AudioSource::kDefaultMaxDistance);
    EXPECT_TRUE(log.Contains("\"broken\": m_volume 1.5 is outside 0..1; using 1"));
    EXPECT_TRUE(log.Contains("m_spatialBlend -0.5 is outside 0..1; using 0"));
    EXPECT_TRUE(log.Contains("m_maxDistance 0 is not above 0; using 20"));
}

TEST_F(Audio, TemplatesFindTheSourceByNameAndCanCallPlayByMessage) {
    // Registered first so that the lookup by name doesn't depend on another test having done it.
    RegisterAudioTypes();
    const TypeInfo* type = TypeRegistry::Find("AudioSource");
    ASSERT_EQ(type, &AudioSource::StaticType());
    AudioSource* source = MakeSource(ClipOfSeconds(1));
    // The result is compared with 1 because a single source on the object should take the message.
    EXPECT_EQ(source->GetGameObject().SendMessage("Play"), 1);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->GetGameObject().SendMessage("Stop"), 1);
    EXPECT_FALSE(source->IsPlaying());
}
