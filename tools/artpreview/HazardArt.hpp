#pragma once
// The hazards' and gadgets' artwork: cars and their route marker, doors and their rails, the monster, and
// the floor switch. Checks what the game relies on and renders sheets to judge them by eye.

#include "tools/artpreview/PreviewKit.hpp"

#include <memory>
#include <span>
#include <string>

namespace artpreview {

/// Sprite names the game asks for (content/sprites/<name>.json).
std::span<const char* const> HazardSpriteNames();

struct HazardArt {
    std::shared_ptr<const eng::SkeletonData> m_monster;
    std::shared_ptr<const eng::SkeletonData> m_switch;
    /// The plate: flat and square-cornered, so that it never passes for a switch.
    std::shared_ptr<const eng::SkeletonData> m_plate;
    /// For size: the monster and the switches are drawn next to a character.
    std::shared_ptr<const eng::SkeletonData> m_character;
    SpriteSet m_sprites;
    /// The level's own sprites (floor, walls, toilets), to set the rest among.
    SpriteSet m_levelSprites;
};

/// Names, origins and the poses the game relies on; every fault goes to `problems`, naming the file.
void CheckHazardArt(const HazardArt& art, const std::string& spriteFolder, Problems& problems);

/// art-cars.png: the cars close up and turned the way the game turns them, and the route marker.
void CarSheet(const HazardArt& art, const std::string& path, Problems& problems);
/// art-doors.png: every door close up and at the phone's size, with its rails, and sliding open.
void DoorSheet(const HazardArt& art, const std::string& path, Problems& problems);
/// art-monster.png: the monster through "idle" and "run" beside a character, `ppu` pixels a unit.
void MonsterSheet(const HazardArt& art, float ppu, const std::string& path, Problems& problems);
/// art-switch.png: each skin (rows) through "off" and "on" (columns), `ppu` pixels a unit.
void SwitchSheet(const HazardArt& art, float ppu, const std::string& path, Problems& problems);
/// art-level-hazards.png: a phone-sized mock level (1080 x 1920, 96 pixels a unit) with all of it in play
/// among the characters, toilets and walls.
void HazardLevelMock(const HazardArt& art, const std::string& path, Problems& problems);

} // namespace artpreview
