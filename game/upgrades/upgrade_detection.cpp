/*
 * Hands UpgradeDetection to the component macro; its behaviour is inline in the header.
 */
#include "game/upgrades/upgrade_detection.h"

namespace Tidyrow::Scripts::Upgrades {

TIDYROW_COMPONENT(UpgradeDetection);

}  // namespace Tidyrow::Scripts::Upgrades
