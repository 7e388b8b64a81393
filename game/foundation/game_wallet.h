#pragma once

#include <string>

#include "engine/core/event.h"

namespace engine {
class Prefs;
class Runtime;
}  // namespace engine

namespace Tidyrow::Scripts::Wallet {

// The player's money for the whole run. Every change goes through SetMoney,
// which announces it and tells gains from spending.
class GameWallet {
public:
    GameWallet() = delete;

    static int Money() { return currentMoney; }
    static void SetMoney(int value);
    static int Diamonds() { return currentDiamonds; }
    static void SetDiamonds(int value);

    // Loads the saved money (below 0 reads as 0, logged); run once by a
    // start-up hook before the first scene.
    static void Initialize(engine::Runtime& runtime);
    // Writes the money to the saved progress: when a level is left for the
    // next, with every purchase, and when the game quits or goes to the background.
    static void SaveWallet(engine::Prefs& prefs);

    // The start-up hook (registered beside the wallet): loads the money, traces
    // every change for the run and saves the money when the game is suspended.
    static void OnStartup(engine::Runtime& runtime);
    // Adds OnStartup to the hooks again (tests that cleared them).
    static void RegisterStartupHook();
    // Forgets money and handlers (tests start from a fresh wallet).
    static void ResetForTests();

    static inline engine::Event<> OnChangeMoney;
    static inline engine::Event<std::string, int> OnMoneyGained;
    static inline engine::Event<std::string, int, std::string> OnMoneySpend;
    static inline engine::Event<> OnChangeDiamond;

private:
    static void TraceFor(engine::Runtime& runtime);
    static void SaveWhenSuspended(engine::Runtime& runtime);

    static inline int currentMoney = 0;
    static inline int currentDiamonds = 0;
};

}  // namespace Tidyrow::Scripts::Wallet
