/*
 * Draws random offer amounts between two bounds and writes the amount, the offer's number and the
 * remaining count to the labels. Awake first makes sure the bounds form a range, then draws and
 * shows the opening offer, and raises the bounds by the level's step last. Each NextOffer after
 * that draws from the raised bounds and hides the control once the offers are used up. The amount
 * is static, so a new draw replaces it for every instance.
 */
#include "game/level_end/final_offers.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include <spdlog/fmt/fmt.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/runtime/runtime.h"
#include "engine/scene/scene_manager.h"
#include "game/foundation/feedback.h"

namespace Tidyrow::Scripts::LevelFinisher {

TIDYROW_COMPONENT(FinalOffers);

namespace {

// The level raises both bounds by this much per build index.
constexpr int kOfferStepPerLevel = 50;

// The pair is compared only when the file has given both bounds, so their order in the file does
// not matter. With the defaults 100 and 500, a file giving 600 and then 900 passes: at 600 the
// other flag is still false, and at 900 the check sees 600 below 900. A lone bound that crosses
// the other's default is left for Awake to catch.
void ReadBound(FinalOffers& offers, int FinalOffers::*bound, bool& fileSet, bool otherSet,
               const engine::Json& v, engine::LoadContext& ctx) {
    int value = offers.*bound;
    engine::FieldTraits<int>::Read(value, v, ctx);
    offers.*bound = value;
    fileSet = true;
    if (otherSet && offers.minOffer >= offers.maxOffer)
        ctx.Error("minOffer (" + std::to_string(offers.minOffer) + ") must be below maxOffer (" +
                  std::to_string(offers.maxOffer) + ")");
}

}  // namespace

void FinalOffers::Describe(engine::Fields<FinalOffers>& f) {
    f.Add("nextOffer", &FinalOffers::nextOffer)
        .Required()
        .About("the control that asks for another offer; hidden once the offers are used up")
        .Add("offerValueText", &FinalOffers::offerValueText)
        .Required()
        .About("label showing the offer's amount")
        .Add("currentOfferNumberText", &FinalOffers::currentOfferNumberText)
        .Required()
        .About("label showing the offer's number")
        .Add("offersRemainingText", &FinalOffers::offersRemainingText)
        .Required()
        .About("label showing how many more offers may be asked for")
        .Add("levelOfferStep", &FinalOffers::levelOfferStep)
        .About(
            "money the level adds to both bounds of the draw (replaced by 50 times the level's "
            "build index)")
        .AddCustom("minOffer", "integer (below maxOffer)",
                   [](FinalOffers& o, const engine::Json& v, engine::LoadContext& ctx) {
                       ReadBound(o, &FinalOffers::minOffer, o._fileSetMinOffer, o._fileSetMaxOffer,
                                 v, ctx);
                   })
        .Writes(&FinalOffers::minOffer)
        .About("the lowest amount an offer can be")
        .AddCustom("maxOffer", "integer (above minOffer)",
                   [](FinalOffers& o, const engine::Json& v, engine::LoadContext& ctx) {
                       ReadBound(o, &FinalOffers::maxOffer, o._fileSetMaxOffer, o._fileSetMinOffer,
                                 v, ctx);
                   })
        .Writes(&FinalOffers::maxOffer)
        .About("the amount every offer stays below")
        .Add("offersCount", &FinalOffers::offersCount)
        .About("how many more offers the player may ask for; 0 gives only the first")
        .Operation("NextOffer", &FinalOffers::NextOffer);
}

void FinalOffers::Awake() {
    if (minOffer >= maxOffer) {
        // No amount lies in an empty range: draw from the range the two bounds do make.
        GetRuntime().GetLog().Error(
            "FinalOffers on '{}': minOffer ({}) is not below maxOffer ({}); offers are drawn "
            "between them the other way round",
            Object().Name(), minOffer, maxOffer);
        // Bounds of 500 and 100 become 100 and 500. Equal bounds of 300 are still equal after the
        // swap, so the upper one moves to 301 and the draw below can only give 300.
        std::swap(minOffer, maxOffer);
        if (minOffer == maxOffer) ++maxOffer;
    }
    GetRandomOffer();
    DisplayInfo();
    // The constant, not the field: a scene's levelOfferStep has no effect.
    levelOfferStep = kOfferStepPerLevel * GetRuntime().Scenes().ActiveSceneBuildIndex();
    // Counts from the first NextOffer on, as the opening offer is already drawn. At build index 3
    // the step is 150: 100 and 500 become 250 and 650, and later offers run from 250 to 649.
    minOffer += levelOfferStep;
    maxOffer += levelOfferStep;
}

void FinalOffers::NextOffer() {
    GetRandomOffer();
    _currentOfferNumber += 1;
    // With offersCount 2, the second offer keeps the control (2 is not above 2) and the third
    // hides it.
    if (_currentOfferNumber > offersCount) nextOffer->SetActive(false);
    DisplayInfo();
    game::PlayFeedback(GetRuntime(), game::FeedbackMoment::NewOffer);
    _valuePunch = game::Punch(GetRuntime(), offerValueText->Object().GetTransform(), _valuePunch,
                              kOfferPunchSwell, kOfferPunchSeconds);
}

void FinalOffers::GetRandomOffer() {
    _currentOfferValue = GetRuntime().GetRandom().Range(minOffer, maxOffer);
}

void FinalOffers::DisplayInfo() {
    // Written on the stack: the win screen fills its labels without allocating.
    char text[engine::Text::kReservedTextBytes];
    auto format = [&](fmt::format_string<int> pattern, int value) {
        // format_to_n stops at the buffer's end but reports the full length the text needed, hence
        // the min below. It writes no terminator, so the view has to carry the length.
        const auto written = fmt::format_to_n(text, sizeof text, pattern, static_cast<int>(value));
        return std::string_view(text, std::min(written.size, sizeof text));
    };
    offerValueText->SetText(format("{}", _currentOfferValue));
    currentOfferNumberText->SetText(format("OFFER \n {}", _currentOfferNumber));
    // Never below 0: with no offers to ask for, the first press would otherwise show -1.
    const int remaining = std::max(0, offersCount - _currentOfferNumber + 1);
    offersRemainingText->SetText(format("{} OFFERS REMAINING", remaining));
}

}  // namespace Tidyrow::Scripts::LevelFinisher
