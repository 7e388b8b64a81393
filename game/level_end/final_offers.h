#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/fields.h"
#include "engine/tween/tweens.h"
#include "engine/ui/widgets.h"

namespace Tidyrow::Scripts::LevelFinisher {

// The win screen's purchase offers for the finished property: a random amount
// that grows with the level, the number of the offer on show, and how many
// more the player may ask for. The offers are for show; nothing accepts one.
class FinalOffers : public engine::Behaviour {
public:
    engine::SceneObject* nextOffer = nullptr;  // hidden once the offers are used up
    engine::Text* offerValueText = nullptr;
    engine::Text* currentOfferNumberText = nullptr;
    engine::Text* offersRemainingText = nullptr;
    int levelOfferStep = 50;  // replaced on creation by 50 × the level's build index
    int minOffer = 100;       // inclusive
    int maxOffer = 500;       // exclusive
    int offersCount = 0;      // further offers the player may ask for

    // The amount on show; shared by every win screen and kept across scene loads.
    static inline int _currentOfferValue = 0;

    // A new offer swells its amount for a moment.
    static constexpr float kOfferPunchSwell = 1.25f;
    static constexpr float kOfferPunchSeconds = 0.15f;

    // Bound to the next-offer control.
    void NextOffer();

    // Bounds read from a file are checked together: minOffer must be below maxOffer.
    static void Describe(engine::Fields<FinalOffers>& f);

protected:
    void Awake() override;

private:
    void GetRandomOffer();
    void DisplayInfo();

    int _currentOfferNumber = 1;
    engine::TweenHandle _valuePunch;
    bool _fileSetMinOffer =
        false;  // while loading: both bounds given, so a reversed pair is reported
    bool _fileSetMaxOffer = false;
};

}  // namespace Tidyrow::Scripts::LevelFinisher
