#pragma once

#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/core/transform.h"

namespace Tidyrow::Scripts::Tools {

// A level designer's note of three lists of floor tiles; nothing reads them during play.
class TileTool : public engine::Behaviour {
public:
    std::vector<engine::Transform*> allTilesWithCorrectPosition;
    std::vector<engine::Transform*> grayTiles;
    std::vector<engine::Transform*> coloredTiles;

    static void Describe(engine::Fields<TileTool>& f) {
        f.Add("allTilesWithCorrectPosition", &TileTool::allTilesWithCorrectPosition)
            .About("the tiles in their correct positions")
            .Add("grayTiles", &TileTool::grayTiles)
            .About("the gray tiles")
            .Add("coloredTiles", &TileTool::coloredTiles)
            .About("the colored tiles");
    }
};

}  // namespace Tidyrow::Scripts::Tools
