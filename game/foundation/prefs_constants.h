#pragma once

namespace Tidyrow::CodeBase::Infrastructure {

// The keys of the saved progress. They are the save format: renaming one
// loses every player's progress under it.
class PrefsConstants {
public:
    PrefsConstants() = delete;

    static constexpr const char* Gamedone = "GD";                              // int
    static constexpr const char* CurrentLevel = "LVL";                         // int, default 1
    static constexpr const char* TutorialActive = "TUTORIAL";                  // int, default 1
    static constexpr const char* Money = "MONEY";                              // int
    static constexpr const char* PlayerSpeed = "SPEED";                        // float
    static constexpr const char* PlayerSpeedLevel = "SPEEDLVL";                // int
    static constexpr const char* InventoryCapacity = "CAPACITY";               // int
    static constexpr const char* InventoryCapacityLevel = "CAPACITYLVL";       // int
    static constexpr const char* PropsSpawnTimeLevel = "PROPSPAWNSTIMELVL";    // int
    static constexpr const char* PropsSpawnCountLevel = "PROPSPAWNSCOUNTLVL";  // int
    static constexpr const char* PlaytimeSaveKey = "PLAYTIME";                 // declared, unused
    static constexpr const char* GameStartsCountSaveKey = "GAMESTARTCOUNTER";  // declared, unused
};

}  // namespace Tidyrow::CodeBase::Infrastructure
