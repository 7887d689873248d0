#include "tests/engine/tween/TweenTestSupport.hpp"

#include <string>
#include <vector>

using namespace eng;
using test::Tweening;

namespace {

class Fader : public Component {
    LOO_COMPONENT(Fader, Component)
public:
    float m_alpha = 1;
};

// Counts what a tween calls back.
struct Calls {
    int updates = 0;
    int completes = 0;
    int kills = 0;
    TweenHandle Watch(TweenHandle h) {
        return h.OnUpdate([this] { ++updates; }).OnComplete([this] { ++completes; }).OnKill([this] {
            ++kills;
        });
    }
};

} // namespace

// ---- targets that go away -------------------------------------------------------------------------------

TEST_F(Tweening, TweensOfADestroyedObjectAreDroppedWithNoCallbacks) {
    Transform& child = world.CreateGameObject("child", &tr)->GetTransform();
    Fader* fader = mover->AddComponent<Fader>();
    GameObject* go = mover;
    Calls move, scale, fade, rename;
    auto h1 = move.Watch(Tweens::DOLocalMoveX(tr, 60, 1));
    auto h2 = scale.Watch(Tweens::DOScale(child, 2.0f, 1));
    // the getters and setters hold raw pointers: stepping one after its target is freed would be a use
    // after free
    auto h3 = fade.Watch(Tweens::DOFloat(
        Ref<Object>(fader), [fader] { return fader->m_alpha; }, [fader](float a) { fader->m_alpha = a; }, 0,
        1));
    auto h4 = rename.Watch(Tweens::DOFloat(
        Ref<Object>(go), [] { return 0.0f; }, [go](float v) { go->SetName(std::to_string(v)); }, 1, 1));
    Frames(10);
    Destroy(mover); // at the end of the next frame
    Frames(1);
    for (const Calls* c : {&move, &scale, &fade, &rename})
        EXPECT_EQ(c->updates, 11);
    Frames(60);
    for (const Calls* c : {&move, &scale, &fade, &rename}) {
        EXPECT_EQ(c->updates, 11);
        EXPECT_EQ(c->completes, 0);
        EXPECT_EQ(c->kills, 0);
    }
    for (const TweenHandle& h : {h1, h2, h3, h4})
        EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(Tweening, DestroyingAComponentDropsItsTweensAndLeavesItsObjectsOthers) {
    Fader* fader = mover->AddComponent<Fader>();
    Calls fade;
    auto faded = fade.Watch(Tweens::DOFloat(
        Ref<Object>(fader), [fader] { return fader->m_alpha; }, [fader](float a) { fader->m_alpha = a; }, 0,
        1));
    auto moved = Tweens::DOLocalMoveX(tr, 60, 1);
    Frames(5);
    Destroy(fader);
    Frames(1);
    EXPECT_FALSE(faded.IsActive());
    EXPECT_TRUE(moved.IsActive());
    // freed with the component, not at some later step: its callbacks may hold what the component held
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    Frames(60);
    EXPECT_EQ(fade.completes + fade.kills, 0);
    EXPECT_FLOAT_EQ(X(), 60.0f);
}

TEST_F(Tweening, ASceneUnloadedByACallbackMidStepStopsEveryTweenOfIt) {
    Transform& other = world.CreateGameObject("other")->GetTransform();
    Calls first, second;
    // the first tween's last step unloads the scene: neither its completion nor the second tween's step
    // in the same frame may touch the freed transforms
    first.Watch(Tweens::DOLocalMoveX(tr, 60, 0.5f)).OnUpdate([&] {
        if (++first.updates == 30)
            world.UnloadScene();
    });
    second.Watch(Tweens::DOLocalMoveX(other, 60, 1));
    Frames(40);
    EXPECT_EQ(first.updates, 30);
    EXPECT_EQ(first.completes + first.kills, 0);
    EXPECT_EQ(second.updates, 29);
    EXPECT_EQ(second.completes + second.kills, 0);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(Tweening, AWorldThatGoesAwayCallsNoTweenBackAndItsHandlesGoInactive) {
    Calls onTransform, onObject;
    TweenHandle h1, h2;
    {
        World other;
        GameObject* go = other.CreateGameObject("x");
        // the newest World is the current one: the tweens start in it
        ASSERT_EQ(&World::Current(), &other);
        h1 = onTransform.Watch(Tweens::DOLocalMoveX(go->GetTransform(), 5, 1));
        h2 = onObject.Watch(Tweens::DOFloat(
            Ref<Object>(go), [] { return 0.0f; }, [go](float) { go->GetName(); }, 1, 1));
        other.StepFrames(5);
        EXPECT_TRUE(h1.IsActive());
        EXPECT_TRUE(h2.IsActive());
    }
    EXPECT_FALSE(h1.IsActive());
    EXPECT_FALSE(h2.IsActive());
    h1.Kill(true);
    h2.Complete();
    EXPECT_EQ(onTransform.completes + onTransform.kills + onObject.completes + onObject.kills, 0);
    EXPECT_EQ(onTransform.updates, 5);
}

TEST_F(Tweening, AHandleToAnEndedTweenNeverReachesTheTweenThatTakesItsPlace) {
    auto old = Tweens::DOLocalMoveX(tr, 60, 1);
    old.Kill();
    auto fresh = Tweens::DOLocalMoveY(tr, 60, 1).SetEase(Ease::Linear);
    old.SetEase(Ease::InBack);
    old.Kill();
    EXPECT_FALSE(old.IsActive());
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_FALSE(old == fresh);
    Frames(30);
    EXPECT_NEAR(tr.GetLocalPosition().y, 30.0f, 1e-4f);
}

// ---- callbacks that change the set of tweens -------------------------------------------------------------

TEST_F(Tweening, AnUpdateCallbackMayKillItsOwnTween) {
    // the 60th update is the last step's, just before the tween would complete
    for (int killAt : {10, 60}) {
        tr.SetLocalPosition({0, 0, 0});
        Calls calls;
        TweenHandle h;
        h = calls.Watch(Tweens::DOLocalMoveX(tr, 60, 1).SetEase(Ease::Linear)).OnUpdate([&] {
            if (++calls.updates == killAt)
                h.Kill();
        });
        Frames(70);
        EXPECT_EQ(calls.updates, killAt);
        EXPECT_NEAR(X(), static_cast<float>(killAt), 1e-4f);
        EXPECT_EQ(calls.completes, 0) << killAt;
        EXPECT_EQ(calls.kills, 1) << killAt;
    }
}

TEST_F(Tweening, AZeroLengthTweenThatRestartsItselfRunsOncePerFrame) {
    // a callback's new tween waits for the next frame, or this would never leave the first one
    int runs = 0;
    std::function<void()> again = [&] {
        if (++runs < 100)
            Tweens::DOScale(tr, static_cast<float>(runs), 0).OnComplete(again);
    };
    Tweens::DOScale(tr, 0.0f, 0).OnComplete(again);
    Frames(5);
    EXPECT_EQ(runs, 5);
    EXPECT_EQ(tr.GetLocalScale(), (Vector3{4, 4, 4}));
}

TEST_F(Tweening, ACallbackMayKillATweenLaterInTheSameStep) {
    Transform& other = world.CreateGameObject("other")->GetTransform();
    TweenHandle later;
    int updates = 0;
    Tweens::DOLocalMoveX(tr, 60, 1).OnUpdate([&] {
        if (++updates == 5)
            later.Kill();
    });
    later = Tweens::DOLocalMoveX(other, 60, 1).SetEase(Ease::Linear);
    Frames(10);
    // killed before its fifth step
    EXPECT_NEAR(other.GetLocalPosition().x, 4.0f, 1e-4f);
}

TEST_F(Tweening, ACallbackMayCompleteEveryTweenOfItsTargetItselfIncluded) {
    Calls first, second;
    first.Watch(Tweens::DOLocalMoveX(tr, 60, 1)).OnUpdate([&] {
        if (++first.updates == 5)
            tweens.KillAll(tr, true);
    });
    second.Watch(Tweens::DOScale(tr, 3.0f, 1)).OnComplete([&] {
        ++second.completes;
        // started by a callback of KillAll: that KillAll leaves it alone
        Tweens::DOLocalMoveY(tr, 10, 1).SetEase(Ease::Linear);
    });
    Frames(5);
    EXPECT_FLOAT_EQ(X(), 60.0f);
    EXPECT_EQ(tr.GetLocalScale(), (Vector3{3, 3, 3}));
    EXPECT_EQ(first.completes, 1);
    EXPECT_EQ(second.completes, 1);
    EXPECT_EQ(second.updates, 4); // the second tween did not take its fifth step
    EXPECT_EQ(tweens.CountFor(tr), 1);
    Frames(60);
    EXPECT_EQ(first.updates, 5);
    EXPECT_FLOAT_EQ(tr.GetLocalPosition().y, 10.0f);
}

TEST_F(Tweening, ACallbackMayStartManyTweensMidStep) {
    std::vector<Transform*> others;
    for (int i = 0; i < 50; ++i)
        others.push_back(&world.CreateGameObject("o" + std::to_string(i))->GetTransform());
    bool started = false;
    Tweens::DOLocalMoveX(tr, 60, 1).OnUpdate([&] {
        if (started)
            return;
        started = true;
        for (Transform* o : others)
            Tweens::DOLocalMoveX(*o, 60, 1).SetEase(Ease::Linear);
    });
    Frames(1);
    EXPECT_EQ(tweens.ActiveCount(), 51u);
    EXPECT_FLOAT_EQ(others.back()->GetLocalPosition().x, 0.0f);
    Frames(1);
    for (Transform* o : others)
        EXPECT_NEAR(o->GetLocalPosition().x, 1.0f, 1e-4f);
}

TEST_F(Tweening, AnUpdateCallbackMayReplaceItself) {
    int firstCalls = 0, secondCalls = 0;
    TweenHandle h;
    h = Tweens::DOLocalMoveX(tr, 60, 1).OnUpdate([&] {
        ++firstCalls;
        h.OnUpdate([&] { ++secondCalls; });
    });
    Frames(10);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 9);
}
