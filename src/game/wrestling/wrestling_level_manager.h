// The bout of a wrestling level: the runner front-flips into the ring, the health display
// animates in, and the player and the enemy take turns. On the player's turn the hand of cards
// pulses and a pressed card flies round the screen with fireworks before both wrestlers play
// its combo; on the enemy's turn the enemy attacks with a random combo of the catalogue. A
// player hit takes 60 of the enemy's 120; an enemy hit takes 50 of the runner's health, which is
// its Fat at the ring. The enemy's death is seen by its own end-of-move routine (WrestlingEnemy),
// which completes the level; the runner's death fails it with "Lost".
//
// The same manager holds the hand (CardsInventory, card_hand.cpp) that card gates fill during
// the run, and plays a combo against a gate keeper for animation gates (PlayCombo).
//
// Timeline of one player turn, in game seconds from the press: the other cards shrink away
// (0.25), the card flies 2 s with fireworks at 0.5, is gone at 2.25; at 2.5 the runner attacks
// and the enemy receives; after the runner's attack clip the hit lands and the enemy's turn
// starts, whose combo comes 1 s later.
//
// The bout is traced as kind "bout", one record per event: {"event": "card", "from": "gate" |
// "deal", "combo", "rank"} for a card into the hand, {"event": "play", "combo", "rank"} for a
// card played, {"event": "hit", "taker": "enemy" | "player", "combo", "damage", "playerHealth",
// "enemyHealth"} for each blow, and {"event": "end", "winner": "player" | "enemy"}. It sounds
// the same moments: CardPick for a card taken or played, Hit for a blow, BoutBell at the end.
//
// A bout always goes on: a player turn that finds no card it can play (an empty hand, or one
// left with only a legendary card whose advert was declined) clears those cards and deals
// three new ones, and a declined advert on the last playable card deals at once. Once every
// catalogue index has been dealt the indexes start again.
#pragma once

#include "game/wrestling/combos.h"
#include "platform/core/fields.h"
#include "platform/core/timing.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Button;
class Engine;
class ParticleSystem;
}  // namespace eng

namespace chonk {

class GameManager;
class PlayerController;
class WrestlingEnemy;

// A card of the hand. Shared so that a card's press listener and its tweens can name it.
using CardHandle = std::shared_ptr<Card>;

class WrestlingLevelManager : public eng::Component {
    ENG_COMPONENT(WrestlingLevelManager)
  public:
    enum class ComboTurn : int32_t { Player = 0, Enemy = 1 };

    static constexpr int kEnemyFullHealth = 120;
    static constexpr int kPlayerHitDamage = 60;  // taken from the enemy
    static constexpr int kEnemyHitDamage = 50;   // taken from the runner
    static constexpr float kPlacedCardScale = 120;

    // ---- data, in design order ----
    eng::Ref<GameManager> Gm;
    eng::Ref<WrestlingEnemy> EnemyInRing;  // designer
    eng::Ref<PlayerController> PlayerInRing;
    std::string PlayerAnimController;  // designer: the runner's bout animation set
    std::string PlayerAnimAvatar;      // designer: its bone mapping ("" for none)
    Combos PlayerState = Combos::Idle;
    ComboTurn CurrentTurn = ComboTurn::Player;
    std::vector<int> numbers{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};  // catalogue indexes not yet dealt
    eng::Ref<eng::Transform> LandingPoint;                   // designer
    eng::Ref<eng::ParticleSystem> LandingFx;                 // designer
    // The scale the cards hidden at the last press come back to. It starts at the placed
    // scale, so a hand from the gates re-shown at the first turn keeps its size.
    eng::Vec3 cardScale{kPlacedCardScale, kPlacedCardScale, kPlacedCardScale};
    std::vector<Card> AllCards;                         // designer: the catalogue, >= 10
    std::vector<CardHandle> CardsInventory;             // the hand
    std::vector<eng::Ref<eng::Button>> CardPrefabs;     // designer: per CardRank
    std::vector<eng::Ref<eng::Transform>> PortalFx;     // designer: per CardRank
    std::vector<eng::Ref<eng::Transform>> BuffFx;       // designer: per CardRank
    std::vector<eng::Ref<eng::Transform>> FireworksFx;  // designer: per CardRank
    std::vector<eng::Ref<eng::Transform>> CamPoints;    // designer: not read
    eng::Ref<eng::Transform> ResetPoint;                // designer: the bout's camera pose
    int PlayerHealth = 0;
    int EnemyHealth = 0;
    int PlayerFullHealth = 0;

    // ---- the bout ----
    void Setup();
    void ResetManager() {}
    void SetupAnimController(bool IsEnding);
    void SwitchTurn();
    void CheckForTurn();
    int GetRandomNumber();  // -1 once every index has been dealt
    bool CheckForCards() const;
    // Whether a card can still be played: an attacking move, not spent.
    static bool Playable(const Card& card);
    bool HasPlayableCard() const;
    void SwitchAnimation(Combos state);
    void SwitchAnimationWithDelay(float Delay, Combos state, ComboTurn DamageTaker);
    float GetAnimationTime(const std::string& ClipName) const;
    void FrontFlipJump();
    void CardsPopAnimations();
    void ApplyCombo(const CardHandle& card);
    void DisableCombos(const CardHandle& exceptionCard);
    void ReEnableCombos();
    void EnemyCombo();
    void TotemAnimation(const CardHandle& card, std::function<void()> callback);
    void FireworkFx(const CardHandle& card);
    eng::RoutineId CallWithDelay(float delay, std::function<void()> Callback);
    void PlayCombo(const Card& card, eng::Ref<WrestlingEnemy> enemy);
    void ResetPlayerContorls();
    void TakeDamage(ComboTurn Character);
    bool CheckForDeath(ComboTurn Char) const;
    // The bout is over (the enemy's death seen by its own routine, or the runner's): rings the
    // bell and traces the winner, once.
    void BoutEnded(ComboTurn winner);

    // ---- the hand (card_hand.cpp) ----
    void ObtainCard(const Card& card);
    void PlaceNewCard(const CardHandle& card);
    void RearrangeCardsInventory(bool IsInstant);
    void NewCardGainedAnimation(const CardHandle& card);
    // A legendary card's advert was asked for: once it has ended, a hand with nothing left to
    // play is dealt again (unless the reward played the card).
    void AfterLegendaryAdvert();

    static void Describe(eng::FieldList<WrestlingLevelManager>& f);

  private:
    // The runner reaching the ring starts the bout once: the front flip carries a runner that
    // set off from outside the ring's trigger through it again, and a second start would deal
    // and take turns a second time beside the first.
    void StartBout();
    bool boutStarted_ = false;
    // Deals three cards (after clearing the unplayable ones); pressable 2 s later.
    void Deal();
    bool cardPlayed_ = false;  // a card was played in the player's current turn
    bool boutEnded_ = false;
    // A "card" record and the card sound for a card into the hand.
    void CardTaken(const Card& card, const char* from);
    // A clone of an effect template under the cards' panel at `card`'s place, gone after
    // `life` seconds.
    void SpawnCardFx(const std::vector<eng::Ref<eng::Transform>>& templates, const Card& card,
                     float scale, float life);
    void RemoveFromHand(const CardHandle& card);
};

// The bout manager of the running level of `e`'s run (the one its game manager has from the
// current level), or nullptr.
WrestlingLevelManager* CurrentBout(eng::Engine& e);
// The game manager registered in `e`'s run, or nullptr.
GameManager* RunGameManager(eng::Engine& e);

}  // namespace chonk
