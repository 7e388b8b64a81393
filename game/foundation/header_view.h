#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/ui/widgets.h"
#include "game/checked_fields.h"

namespace Tidyrow::Scripts::Wallet {

// The money counter in the header of every level. Money spent shows at once;
// money gained may count up to the new sum (countUpSeconds), after a delay
// that lets the sale's coin fly to the counter first.
class HeaderView : public engine::Behaviour {
public:
    engine::Text* moneyText = nullptr;
    float countUpSeconds = 0.0f;       // a gain counts up over this long; 0 shows it at once
    float countUpDelaySeconds = 0.0f;  // seconds before a gain starts to count

    static void Describe(engine::Fields<HeaderView>& f) {
        f.Add("moneyText", &HeaderView::moneyText)
            .Required()
            .About("label showing the player's money");
        game::AddNonNegative(f, "countUpSeconds", &HeaderView::countUpSeconds);
        f.About("seconds a gain takes to count up to the new sum; 0 shows the sum at once");
        game::AddNonNegative(f, "countUpDelaySeconds", &HeaderView::countUpDelaySeconds);
        f.About("seconds before a gain starts counting (the sale's coin flies in meanwhile)");
    }

    // The number on the label now.
    int Shown() const { return _shown; }
    // A gain is still counting up (or waiting to): the label is below the money.
    bool Counting() const { return _counting; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnChangeMoney();
    void Show(int value);

    int _shown = 0;
    double _exact = 0.0;  // the count between whole numbers
    double _countFrom = 0.0;
    double _perSecond = 0.0;
    bool _counting = false;
    // The handler captures this, so the subscription must be released before the object goes away.
    engine::Subscription _onChangeMoney;
};

}  // namespace Tidyrow::Scripts::Wallet
