// The game's feedback moments. Each moment of play a player should notice
// (an item picked up, a sale, a zone done, the level's end...) is named here
// once, with what it plays: its own sound, and the haptic impact the moment
// has (light for small confirmations, medium for a finished group, heavy for
// the end of a level; none for the rest). One call plays a moment everywhere
// the player can hear or feel it; what it shows is the calling code's own
// (the item's flight, the badge's shake, the counter's count-up).
#pragma once

#include <optional>

#include "engine/platform/haptics.h"
#include "engine/tween/tweens.h"

namespace engine {
class Runtime;
class Transform;
}  // namespace engine

namespace game {

enum class FeedbackMoment {
    PickUp,             // an item lands on the stack
    HandOver,           // the stack hands an item to a placeholder or the bin
    Sale,               // a piece of trash lands in the bin and is paid for
    PlaceholderFilled,  // a pile takes its last prop
    SpotFilled,         // a spot takes its prop (the same sound; the hand-over tapped already)
    DirtCleaned,        // a dirt patch takes its last delivery
    ZoneDone,           // every spot of a zone holds its prop
    GroupDone,          // a group of piles is finished and rises
    StageReached,       // the level reaches its first or second stage
    UpgradeBought,      // an upgrade is bought
    ButtonTapped,       // a button press that did something
    FullBadge,          // the stack has just become full
    LevelEnd,           // the level's last stage: the cheer
    WinScreen,          // the win screen opens
    NewOffer,           // the win screen shows another offer
};

inline constexpr FeedbackMoment kAllFeedbackMoments[] = {
    FeedbackMoment::PickUp,       FeedbackMoment::HandOver,
    FeedbackMoment::Sale,         FeedbackMoment::PlaceholderFilled,
    FeedbackMoment::SpotFilled,   FeedbackMoment::DirtCleaned,
    FeedbackMoment::ZoneDone,     FeedbackMoment::GroupDone,
    FeedbackMoment::StageReached, FeedbackMoment::UpgradeBought,
    FeedbackMoment::ButtonTapped, FeedbackMoment::FullBadge,
    FeedbackMoment::LevelEnd,     FeedbackMoment::WinScreen,
    FeedbackMoment::NewOffer,
};

// The moment's name in docs and tests ("pick_up", "sale", ...).
const char* FeedbackMomentName(FeedbackMoment moment);
// The moment's sound, a file inside content/ (made by the build's synthesiser).
const char* FeedbackSoundPath(FeedbackMoment moment);
// The haptic impact the moment plays, if it has one.
std::optional<engine::HapticImpact> FeedbackHaptic(FeedbackMoment moment);

// Plays the moment: its haptic (if any), then its sound.
void PlayFeedback(engine::Runtime& runtime, FeedbackMoment moment);

// [SECTION] Looks

// A quick swell of `transform` and back, so a widget whose value changed
// catches the eye. The punch before it (`previous`) ends first, on its rest
// scale, so punches in a row never leave the widget grown.
engine::TweenHandle Punch(engine::Runtime& runtime, engine::Transform& transform,
                          engine::TweenHandle previous, float swell = 1.18f, float seconds = 0.12f);

// [SECTION] The run of sales
//
// A sale that comes soon after the one before sounds a step higher, up the
// notes of a pentatonic scale, so a stack sold in one go climbs; a pause
// starts again from the bottom.

// Steps above the plain coin (the plain coin is step 0).
inline constexpr int kSaleSteps = 5;
// A sale this soon after the last one (seconds of game time) climbs a step.
inline constexpr double kSaleRunSeconds = 0.6;
// The sound of a sale at `step` (0 .. kSaleSteps - 1).
const char* SaleSoundPath(int step);
// The step the next sale at game time `now` plays, given the last one's time
// and step (a first sale has none: -1).
int NextSaleStep(double now, double lastSaleAt, int lastStep);

}  // namespace game
