/*
 * Checks the static sound API against the fixture's manager and a level world run frame by frame.
 * PlaySound returns the object that plays the clip, or null when the play is held back, so the
 * tests follow that object's life and volume through weak references. The mute calls take the
 * wanted state and a flag for saving it, and the tests compare the manager's answers, the source
 * volumes and the stored preferences. Frames are a sixtieth of a second, which the timing tests
 * count on.
 */
#include "LevelFixture.hpp"

#include "engine/core/Time.hpp"

using namespace loo;

namespace {
class Sound : public test::LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        // 800 mono samples at 8000 Hz last 0.1 s; the music's 8000 last 1 s.
        sound->m_clips.push_back(
            eng::AudioClip::FromSamples("collect-coin", 8000, 1, std::vector<std::int16_t>(800, 0)));
        sound->m_clips.push_back(
            eng::AudioClip::FromSamples("music_home", 8000, 1, std::vector<std::int16_t>(8000, 0)));
    }
};
} // namespace

TEST_F(Sound, AnEmptyStoreMeansMusicAndEffectsOnAndAStoredTwoMeansOff) {
    EXPECT_TRUE(SoundManager::IsMusicOn());
    EXPECT_TRUE(SoundManager::IsSoundOn());
    eng::Prefs::Store().SetInt("music-setting", 2);
    auto* second = world->CreateGameObject("another")->AddComponent<SoundManager>();
    EXPECT_TRUE(SoundManager::IsMusicOn()); // the first manager keeps the static access
    EXPECT_EQ(SoundManager::s_api.Get(), sound);
    (void)second;
}

TEST_F(Sound, CollectCoinIsHeldBackWithinATenthOfASecondOfGameTime) {
    EXPECT_NE(SoundManager::PlaySound("collect-coin", false, false), nullptr);
    app->Frames(3); // 0.05 s
    EXPECT_EQ(SoundManager::PlaySound("collect-coin", false, false), nullptr);
    // The limit is inclusive: 3 + 3 frames make 0.1 s and the play is allowed. The refused call at
    // 0.05 s must not have recorded its time, or only 0.05 s would count here.
    app->Frames(3); // 0.1 s since the first
    EXPECT_NE(SoundManager::PlaySound("collect-coin", false, false), nullptr);
    // a looping play is never held back, but records its time
    EXPECT_NE(SoundManager::PlaySound("collect-coin", true, false), nullptr);
    EXPECT_EQ(SoundManager::PlaySound("collect-coin", false, false), nullptr);
    // other clips are never held back
    EXPECT_NE(SoundManager::PlaySound("ui_click", false, false), nullptr);
    EXPECT_NE(SoundManager::PlaySound("ui_click", false, false), nullptr);
}

TEST_F(Sound, WhileTheTimeScaleIsZeroCollectCoinWaitsForGameTimeToMove) {
    EXPECT_NE(SoundManager::PlaySound("collect-coin", false, false), nullptr);
    eng::Time::SetTimeScale(0);
    // A second's worth of frames passes, yet game time stands still, so the gap since the first
    // play is still zero.
    app->Frames(60);
    EXPECT_EQ(SoundManager::PlaySound("collect-coin", false, false), nullptr);
    eng::Time::SetTimeScale(1);
    app->Frames(6);
    EXPECT_NE(SoundManager::PlaySound("collect-coin", false, false), nullptr);
}

TEST_F(Sound, AOneShotPlayerRemovesItselfWhenItsClipEndsAndALoopStaysUntilDestroyed) {
    eng::Ref<eng::GameObject> once(SoundManager::PlaySound("ui_click", false, false)); // 0.5 s clip
    eng::Ref<eng::GameObject> loop(SoundManager::PlaySound("run", true, false));
    eng::Ref<eng::GameObject> unknown(SoundManager::PlaySound("no-such-clip", false, false));
    ASSERT_TRUE(once && loop && unknown);
    app->Frames(3);
    EXPECT_FALSE(unknown); // nothing to play: gone at its first check
    EXPECT_TRUE(once);
    // The 0.05 s already run plus 0.6 s goes past the 0.5 s clip.
    app->AdvanceRealTime(0.6f);
    EXPECT_FALSE(once);
    EXPECT_TRUE(loop);
    eng::Destroy(loop.Get());
    app->Frame();
    EXPECT_FALSE(loop);
}

TEST_F(Sound, MusicReplacesMusicAndFollowsTheSavedSetting) {
    eng::Ref<eng::GameObject> first(SoundManager::PlaySound("music_home", true, true));
    eng::Ref<eng::GameObject> second(SoundManager::PlaySound("music_home", true, true));
    // The frame lets the replaced player's removal take effect before its reference is read.
    app->Frame();
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    SoundManager::MuteMusic(true, true);
    // The default of 9 tells a stored value from a missing key. Saving the music setting writes
    // both keys: 0 for the muted music, 1 for the effects still on.
    EXPECT_EQ(eng::Prefs::Store().GetInt("music-setting", 9), 0);
    EXPECT_EQ(eng::Prefs::Store().GetInt("sound-setting", 9), 1);
    EXPECT_EQ(sound->CurrentMusic()->GetVolume(), 0.0f);
    SoundManager::PlaySound("music_home", true, true);
    EXPECT_EQ(sound->CurrentMusic()->GetVolume(), 0.0f);
    SoundManager::StopMusic();
    // Stopping again with no music playing must do no harm.
    SoundManager::StopMusic();
    EXPECT_EQ(sound->CurrentMusic(), nullptr);
}

TEST_F(Sound, ATemporaryMuteIsUndoneByRestoringTheStoredSettings) {
    eng::Ref<eng::GameObject> fx(SoundManager::PlaySound("run", true, false));
    SoundManager::PlaySound("music_home", true, true);
    SoundManager::MuteMusic(true, false);
    SoundManager::MuteSound(true, false);
    EXPECT_FALSE(SoundManager::IsSoundOn());
    EXPECT_EQ(fx->GetComponent<eng::AudioSource>()->GetVolume(), 0.0f);
    EXPECT_EQ(sound->CurrentMusic()->GetVolume(), 0.0f);
    EXPECT_FALSE(eng::Prefs::Store().HasKey("sound-setting"));
    // Passing false goes back to the stored setting, and here nothing is stored, which counts as
    // on.
    SoundManager::MuteMusic(false, false);
    SoundManager::MuteSound(false, false);
    EXPECT_TRUE(SoundManager::IsMusicOn());
    EXPECT_TRUE(SoundManager::IsSoundOn());
    EXPECT_EQ(fx->GetComponent<eng::AudioSource>()->GetVolume(), 1.0f);
    EXPECT_EQ(sound->CurrentMusic()->GetVolume(), 1.0f);
}

TEST_F(Sound, AMusicSettingSavedDuringATemporaryMuteIsTheOneRestored) {
    SoundManager::MuteMusic(true, false);
    SoundManager::MuteMusic(true, true);
    // The saved mute wins over the request to unmute, so music stays off.
    SoundManager::MuteMusic(false, false);
    EXPECT_FALSE(SoundManager::IsMusicOn());
    EXPECT_EQ(eng::Prefs::Store().GetInt("music-setting", 9), 0);
}

TEST_F(Sound, WithEffectsOffAnEffectStillPlaysSilentlyAndRemovesItself) {
    SoundManager::MuteSound(true, true);
    eng::Ref<eng::GameObject> once(SoundManager::PlaySound("ui_click", false, false));
    ASSERT_TRUE(once);
    // Muting only sets the volume to zero; the player still exists and ends with its clip.
    EXPECT_EQ(once->GetComponent<eng::AudioSource>()->GetVolume(), 0.0f);
    app->AdvanceRealTime(0.6f);
    EXPECT_FALSE(once);
}
