/*
 * Hands the game's component types to the engine's registry, one call for each type, so that
 * templates can use them. RegisterEverything calls this last, once the engine's own types and
 * asset kinds are in. The list is kept by hand: a new component needs its header included above
 * and a line of its own below.
 */
#include "game/Game.hpp"
#include "game/appservices/AdsManager.hpp"
#include "game/appservices/AppOpenAdManager.hpp"
#include "game/appservices/AttributionManager.hpp"
#include "game/appservices/InAppReviewManager.hpp"
#include "game/appservices/InAppUpdateManager.hpp"
#include "game/audio/SoundLibrary.hpp"
#include "game/audio/SoundManager.hpp"
#include "game/data/ConfigLoader.hpp"
#include "game/gameplay/BoardManager.hpp"
#include "game/gameplay/CameraView.hpp"
#include "game/gameplay/CaptionView.hpp"
#include "game/gameplay/DoorSlide.hpp"
#include "game/gameplay/EffectSmoke.hpp"
#include "game/gameplay/HurtFlashEffect.hpp"
#include "game/gameplay/InputHandler.hpp"
#include "game/gameplay/LevelInfo.hpp"
#include "game/gameplay/LevelSolution.hpp"
#include "game/gameplay/ObjectCar.hpp"
#include "game/gameplay/ObjectDoor.hpp"
#include "game/gameplay/ObjectHint.hpp"
#include "game/gameplay/ObjectMonster.hpp"
#include "game/gameplay/ObjectPlayer.hpp"
#include "game/gameplay/ObjectSwitch.hpp"
#include "game/gameplay/ObjectToilet.hpp"
#include "game/gameplay/ObjectWall.hpp"
#include "game/gameplay/RoadArt.hpp"
#include "game/gameplay/ToiletGlow.hpp"
#include "game/gameplay/Trigger2DHelper.hpp"
#include "game/gameplay/WallArt.hpp"
#include "game/scenes/GameAssetManager.hpp"
#include "game/scenes/GameScene.hpp"
#include "game/scenes/GameSceneManager.hpp"
#include "game/scenes/HomeScene.hpp"
#include "game/scenes/LevelLoader.hpp"
#include "game/scenes/LoadingScene.hpp"
#include "game/services/RemoteConfig.hpp"
#include "game/ui/PopupManager.hpp"
#include "game/ui/SafeArea.hpp"
#include "game/ui/overlays/Overlays.hpp"
#include "game/ui/popups/ListLayout.hpp"
#include "game/ui/popups/PopupBoss.hpp"
#include "game/ui/popups/PopupCheat.hpp"
#include "game/ui/popups/PopupCollection.hpp"
#include "game/ui/popups/PopupLose.hpp"
#include "game/ui/popups/PopupRescue.hpp"
#include "game/ui/popups/PopupSetting.hpp"
#include "game/ui/popups/PopupSkin.hpp"
#include "game/ui/popups/PopupUpdate.hpp"
#include "game/ui/popups/PopupWin.hpp"

namespace loo {

// Neither this function nor RegisterEverything has a guard, so a second start runs the whole list
// again and relies on RegisterType accepting a type it already holds.
void RegisterGameTypes() {
    eng::RegisterType<AudioHelper>();
    eng::RegisterType<SoundManager>();
    eng::RegisterType<SoundLibrary>();
    eng::RegisterType<ConfigLoader>();
    eng::RegisterType<InputHandler>();
    eng::RegisterType<BoardManager>();
    eng::RegisterType<ObjectPlayer>();
    eng::RegisterType<ObjectToilet>();
    eng::RegisterType<Trigger2DHelper>();
    eng::RegisterType<LevelSolution>();
    eng::RegisterType<LevelInfo>();
    eng::RegisterType<CaptionView>();
    eng::RegisterType<ToiletGlow>();
    eng::RegisterType<WallArt>();
    eng::RegisterType<ObjectSwitch>();
    // No include above bears this type's name; it comes in with another component's header.
    eng::RegisterType<ObjectPress>();
    eng::RegisterType<ObjectDoor>();
    eng::RegisterType<ObjectHint>();
    eng::RegisterType<EffectSmoke>();
    eng::RegisterType<HurtFlashEffect>();
    eng::RegisterType<CameraView>();
    eng::RegisterType<ObjectWall>();
    eng::RegisterType<ObjectCar>();
    eng::RegisterType<ObjectMonster>();
    // after the components they refer to
    eng::RegisterType<RoadArt>();
    eng::RegisterType<DoorSlide>();
    eng::RegisterType<LevelLoader>();
    eng::RegisterType<GameSceneManager>();
    // GameStart::OnBackKey finds this type and GameScene in the World to choose its answer: a
    // GameScene gives Back, otherwise a HomeScene gives Quit.
    eng::RegisterType<HomeScene>();
    eng::RegisterType<GameScene>();
    // The component in this namespace, whose Current() the ads code reads;
    // plat::RemoteConfigService, which GameStart configures, is a separate class.
    eng::RegisterType<RemoteConfig>();
    eng::RegisterType<AdsManager>();
    eng::RegisterType<AppOpenAdManager>();
    eng::RegisterType<AttributionManager>();
    eng::RegisterType<InAppReviewManager>();
    eng::RegisterType<InAppUpdateManager>();
    eng::RegisterType<GameAssetManager>();
    // GameStart::Begin registers everything before it builds the loading scene, so the types that
    // scene uses must be known by then.
    eng::RegisterType<LoadingScene>();
    eng::RegisterType<PopupManager>();
    eng::RegisterType<ListLayout>();
    eng::RegisterType<PopupWin>();
    eng::RegisterType<PopupLose>();
    eng::RegisterType<PopupRescue>();
    // Like ObjectPress, this type has no include under its own name.
    eng::RegisterType<StoreSkinItem>();
    eng::RegisterType<PopupSkin>();
    eng::RegisterType<PopupCollection>();
    eng::RegisterType<PopupBoss>();
    eng::RegisterType<PopupSetting>();
    eng::RegisterType<PopupUpdate>();
    eng::RegisterType<PopupCheat>();
    // Also found by type in GameStart::OnBackKey, which ignores the key while a transition's input
    // blocker is active.
    eng::RegisterType<SceneTransition>();
    eng::RegisterType<CircleLoading>();
    eng::RegisterType<MessageUI>();
    eng::RegisterType<InternetUI>();
    eng::RegisterType<SafeAreaHelper>();
}

} // namespace loo
