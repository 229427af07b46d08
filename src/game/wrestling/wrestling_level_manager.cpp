// The bout: set-up, the turns, the moves and the damage. The hand's own operations are in
// card_hand.cpp.
#include "game/wrestling/wrestling_level_manager.h"

#include "game/camera/camera_follower.h"
#include "game/device/sound_manager.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/runner/player_controller.h"
#include "game/ui/ui_manager.h"
#include "game/wrestling/health_manager.h"
#include "game/wrestling/wrestling_enemy.h"
#include "platform/base/random.h"
#include "platform/base/trace.h"
#include "platform/core/engine.h"
#include "platform/motion/animation.h"
#include "platform/motion/tween.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

namespace chonk {

using eng::Vec3;

GameManager* RunGameManager(eng::Engine& e) { return GameRun::of(e).gameManager.get(); }

// Null when there is no game manager, or when its Wrestling_Manager is unset or of another type,
// so callers must test the result.
WrestlingLevelManager* CurrentBout(eng::Engine& e) {
    GameManager* gm = RunGameManager(e);
    return gm ? dynamic_cast<WrestlingLevelManager*>(gm->Wrestling_Manager.get()) : nullptr;
}

namespace {

HealthManager* Healths(GameManager* gm) {
    UIManager* ui = gm ? gm->UI_Manager.get() : nullptr;
    return ui ? dynamic_cast<HealthManager*>(ui->Health_Manager.get()) : nullptr;
}

// The loader's check of the two bout animation sets (the runner's and the ring enemy's).
bool CheckAnimationSets(WrestlingLevelManager& m, eng::LoadContext& ctx, std::string& error) {
    auto* library = ctx.engine().find<eng::AnimationLibrary>();
    WrestlingEnemy* enemy = m.EnemyInRing.get();
    eng::Animator* enemyAnim = enemy ? enemy->Anim_.get() : nullptr;
    // Passing here lets a level without a ring enemy load; the sets are compared only when both
    // sides can be looked up.
    if (!library || !enemyAnim) return true;  // nothing to compare
    std::string err;
    eng::ControllerRef runner = library->controller(m.PlayerAnimController, &err);
    // The comma operator stores the message and then yields false as the return value.
    if (!runner) return error = "PlayerAnimController: " + err, false;
    eng::ControllerRef theirs = library->controller(enemyAnim->controllerPath(), &err);
    if (!theirs) return error = "EnemyInRing: " + err, false;
    if (CheckBoutAnimationSets(*runner, *theirs, err)) return true;
    error = "PlayerAnimController: " + err;
    return false;
}

// The order must follow CardRank, since the value is used as the index; a rank outside the enum
// gives an empty text.
const char* RankName(CardRank rank) {
    static const char* names[] = {"Normal", "Rare", "Legendary"};
    const int i = static_cast<int>(rank);
    return i >= 0 && i < kRankCount ? names[i] : "";
}

void TraceBout(eng::Engine& e, nlohmann::ordered_json fields) {
    if (eng::Trace* trace = e.services().trace; trace && trace->enabled())
        trace->emit("bout", std::move(fields));
}

}  // namespace

// The method names are also used as text by invoke() further down ("EnemyCombo",
// "CardsPopAnimations", "ResetPlayerContorls"), so a rename has to be made in both places.
// "SetupAnimController" is bound to StartBout, which takes no argument and guards against a second
// start.
void WrestlingLevelManager::Describe(eng::FieldList<WrestlingLevelManager>& f) {
    f.add("EnemyInRing", &WrestlingLevelManager::EnemyInRing)
        .addChecked("PlayerAnimController", &WrestlingLevelManager::PlayerAnimController,
                    CheckAnimationSets)
        .add("PlayerAnimAvatar", &WrestlingLevelManager::PlayerAnimAvatar)
        .add("LandingPoint", &WrestlingLevelManager::LandingPoint)
        .add("LandingFx", &WrestlingLevelManager::LandingFx)
        .add("AllCards", &WrestlingLevelManager::AllCards)
        .add("CardPrefabs", &WrestlingLevelManager::CardPrefabs)
        .add("PortalFx", &WrestlingLevelManager::PortalFx)
        .add("BuffFx", &WrestlingLevelManager::BuffFx)
        .add("FireworksFx", &WrestlingLevelManager::FireworksFx)
        .add("CamPoints", &WrestlingLevelManager::CamPoints)
        .add("ResetPoint", &WrestlingLevelManager::ResetPoint)
        .method("Setup", &WrestlingLevelManager::Setup)
        .method("ResetManager", &WrestlingLevelManager::ResetManager)
        // The runner reaching the ring ("WrestlingFinsh") starts the bout.
        .method("SetupAnimController", &WrestlingLevelManager::StartBout)
        .method("EnemyCombo", &WrestlingLevelManager::EnemyCombo)
        .method("CardsPopAnimations", &WrestlingLevelManager::CardsPopAnimations)
        .method("ResetPlayerContorls", &WrestlingLevelManager::ResetPlayerContorls);
}

// ---- set-up and entrance --------------------------------------------------------------------

void WrestlingLevelManager::Setup() {
    // Must run before StartBout and PlayCombo: both work on PlayerInRing, which is filled here.
    // Without a runner, SetupAnimController returns early although StartBout has already set
    // boutStarted_.
    Gm = GameRun::of(engine()).gameManager;
    PlayerInRing = Gm ? Gm->Player : eng::Ref<PlayerController>();
    PlayerState = Combos::Idle;
    if (UIManager* ui = Gm ? Gm->UI_Manager.get() : nullptr) ui->EnableWrestlingPanel();
}

void WrestlingLevelManager::StartBout() {
    // A second arrival signal would otherwise refill both healths, replay the flip and start a
    // second chain of turns.
    if (boutStarted_) return;
    boutStarted_ = true;
    SetupAnimController(true);
}

// Serves both the ring and the gates. The first part puts the runner on the bout animation set,
// facing straight ahead; with IsEnding true it goes on to the bout itself: health, entrance and
// first turn. PlayCombo passes false and gets only the first part.
void WrestlingLevelManager::SetupAnimController(bool IsEnding) {
    PlayerController* runner = PlayerInRing.get();
    if (!runner) return;
    if (eng::Animator* anim = runner->Anim_.get()) anim->setController(PlayerAnimController);
    runner->transform().setLocalRotation(eng::identityQuat());
    runner->DisableFixRotations();
    if (!IsEnding) return;

    GameManager* gm = Gm.get();
    UIManager* ui = gm ? gm->UI_Manager.get() : nullptr;
    if (ui) {
        if (eng::Component* health = ui->Health_Manager.get()) health->object().setActive(true);
        if (ui->Gameplay) ui->Gameplay->setActive(false);
    }
    EnemyHealth = kEnemyFullHealth;
    // The runner's fat on arrival is both its health and its 100 percent mark: arriving with 40
    // means 40 of 40. TakeDamage later divides by PlayerFullHealth, which stays fixed while
    // PlayerHealth falls.
    PlayerFullHealth = PlayerHealth = runner->fat().value();
    SwitchAnimation(Combos::FrontFlip);
    FrontFlipJump();
    // The first turn waits for the flip's clip and then for the camera to reach ResetPoint,
    // because CheckForTurn is the camera's completion callback. Without a camera the turn starts
    // straight after the clip.
    CallWithDelay(GetAnimationTime(ComboName(Combos::FrontFlip)), [this] {
        GameManager* g = Gm.get();
        CameraFollower* camera = g ? g->Camera_Manager.get() : nullptr;
        if (camera)
            camera->CameraTransition(ResetPoint, [this] { CheckForTurn(); });
        else
            CheckForTurn();
    });
}

void WrestlingLevelManager::FrontFlipJump() {
    PlayerController* runner = PlayerInRing.get();
    eng::Transform* landing = LandingPoint.get();
    if (!runner || !landing) return;
    // The runner's body is carried by the jump: no gravity or push may pull it off the arc.
    if (eng::Rigidbody* body = runner->RB_.get()) {
        body->setVelocity(Vec3(0));
        body->isKinematic = true;
    }
    // The callback holds its own reference and looks the effect up again on landing, so it copes
    // with an effect that has gone by then.
    eng::Ref<eng::ParticleSystem> fx = LandingFx;
    tweens()
        .jump(runner->transform(), landing->position(), 5.0f, 1, 1.0f)
        .setEase(eng::Ease::Linear)
        .onComplete([fx] {
            if (eng::ParticleSystem* p = fx.get()) p->play();
        });
}

// ---- turns ----------------------------------------------------------------------------------

void WrestlingLevelManager::SwitchTurn() {
    CurrentTurn = CurrentTurn == ComboTurn::Player ? ComboTurn::Enemy : ComboTurn::Player;
}

// Starts the turn of CurrentTurn and flips it at once, so while the player is choosing a card
// CurrentTurn already says Enemy. From Player: the hand is shown and the value becomes Enemy; the
// next call, made after the player's hit, schedules EnemyCombo one second later and sets it back
// to Player. Call it once per finished move, as an extra call would skip a side.
void WrestlingLevelManager::CheckForTurn() {
    if (CurrentTurn == ComboTurn::Enemy) {
        invoke("EnemyCombo", 1.0);
    } else if (!HasPlayableCard()) {
        // Opens the choice again. ApplyCombo sets the flag, and AfterLegendaryAdvert reads it to
        // tell whether a card has been played this turn.
        cardPlayed_ = false;
        Deal();
    } else {
        cardPlayed_ = false;
        ReEnableCombos();
    }
    SwitchTurn();
}

// Clears dead cards, then adds up to three from the catalogue. The clearing loop runs backwards
// because RemoveFromHand erases from the same list, which would shift the entries still to be
// visited. Indexes are drawn without replacement from `numbers`, so an entry does not come up
// again until the indexes are refilled.
void WrestlingLevelManager::Deal() {
    // Cards that can no longer be played leave the hand.
    for (size_t i = CardsInventory.size(); i-- > 0;)
        if (!Playable(*CardsInventory[i])) RemoveFromHand(CardsInventory[i]);
    auto isLegendary = [this](int index) {
        return AllCards[static_cast<size_t>(index)].ComboRank == CardRank::Legendary;
    };
    auto valid = [this](int index) {
        return index >= 0 && index < static_cast<int>(AllCards.size());
    };
    for (int dealt = 0; dealt < 3; ++dealt) {
        int i = GetRandomNumber();
        bool refilled = false;
        // A catalogue shorter than the dealt indexes skips the missing entries; once every
        // index has been dealt the indexes start again (once per card, so a catalogue with
        // nothing left to give ends the deal).
        for (;;) {
            // One refill per card bounds the search. If the fresh set of 0..9 also runs out
            // without a match, `i` is -1 with `refilled` set, and the test below leaves the loop.
            if (i < 0 && !refilled && !AllCards.empty()) {
                refilled = true;
                numbers.clear();
                for (int n = 0; n < 10; ++n) numbers.push_back(n);
                i = GetRandomNumber();
            }
            // Accepts an index that exists, unless it is a legendary and the hand already holds
            // one. With four catalogue entries, 7 is thrown away and another index drawn. Rejected
            // indexes are used up too, until the next refill.
            if (i < 0 || (valid(i) && !(CheckForCards() && isLegendary(i)))) break;
            i = GetRandomNumber();
        }
        if (i < 0) break;
        const Card& entry = AllCards[static_cast<size_t>(i)];
        // The hand gets its own copy, so placing or spending this card leaves the catalogue entry
        // as it was.
        auto card = std::make_shared<Card>(entry.HandCopy());
        // Added before the next draw, so CheckForCards also sees a legendary dealt a moment ago
        // and one deal cannot bring in a second.
        CardsInventory.push_back(card);
        PlaceNewCard(card);
        RearrangeCardsInventory(true);
        NewCardGainedAnimation(card);
        CardTaken(*card, "deal");
    }
    // The pulse starts from the scale a card has at that moment, so it waits until two seconds
    // after the deal.
    CallWithDelay(2.0f, [this] { CardsPopAnimations(); });
}

// Attacking moves are the even values 2 to 28. A card left at the default Idle is therefore
// unplayable, and Deal removes it like a spent one.
bool WrestlingLevelManager::Playable(const Card& card) {
    const int move = static_cast<int>(card.CardCombo);
    return !card.Spent && move >= 2 && move < kComboCount && move % 2 == 0;
}

bool WrestlingLevelManager::HasPlayableCard() const {
    return std::any_of(CardsInventory.begin(), CardsInventory.end(),
                       [](const CardHandle& c) { return Playable(*c); });
}

void WrestlingLevelManager::CardTaken(const Card& card, const char* from) {
    TraceBout(engine(), {{"event", "card"},
                         {"from", from},
                         {"combo", ComboName(card.CardCombo)},
                         {"rank", RankName(card.ComboRank)}});
    SoundManager::Shot(engine(), SoundType::CardPick, 1.0f);
}

void WrestlingLevelManager::BoutEnded(ComboTurn winner) {
    // The first result stands: a later call neither traces a second end nor rings the bell again.
    if (boutEnded_) return;
    boutEnded_ = true;
    TraceBout(engine(),
              {{"event", "end"}, {"winner", winner == ComboTurn::Player ? "player" : "enemy"}});
    SoundManager::Shot(engine(), SoundType::BoutBell, 1.0f);
}

// Rescues a turn whose last playable card was spent on a refused advert: with nothing to play, no
// hit would follow and the turn could never pass on. It waits until no advert is showing; without
// an ads service that holds at once.
void WrestlingLevelManager::AfterLegendaryAdvert() {
    eng::Ads* ads = engine().services().ads;
    routines().start(*this).waitUntil([ads] { return !ads || !ads->isShowing(); }).then([this] {
        // No new cards if one was played after all, if the hand still has a playable one, or if
        // the enemy is already beaten.
        if (cardPlayed_ || HasPlayableCard() || EnemyHealth <= 0) return;
        Deal();
    });
}

// Draws a random index and removes it from `numbers`, so it cannot repeat before a refill. -1
// means none are left, which Deal takes as the sign to refill or stop.
int WrestlingLevelManager::GetRandomNumber() {
    if (numbers.empty()) return -1;
    const int p = random().range(0, static_cast<int>(numbers.size()));
    const int v = numbers[static_cast<size_t>(p)];
    numbers.erase(numbers.begin() + p);
    return v;
}

// Looks at rank alone, so a spent legendary would count as well; Deal removes those before it
// asks.
bool WrestlingLevelManager::CheckForCards() const {
    return std::any_of(CardsInventory.begin(), CardsInventory.end(),
                       [](const CardHandle& c) { return c->ComboRank == CardRank::Legendary; });
}

// ---- moves ----------------------------------------------------------------------------------

void WrestlingLevelManager::SwitchAnimation(Combos state) {
    // Recorded even without an animator: callers take the clip time from PlayerState right
    // afterwards, and TakeDamage names the blow from it.
    PlayerState = state;
    PlayerController* runner = PlayerInRing.get();
    eng::Animator* anim = runner ? runner->Anim_.get() : nullptr;
    if (!anim) return;
    anim->setAvatar(PlayerAnimAvatar);
    anim->applyRootMotion = true;
    anim->setTrigger(ComboName(state));
}

float WrestlingLevelManager::GetAnimationTime(const std::string& ClipName) const {
    PlayerController* runner = PlayerInRing.get();
    eng::Animator* anim = runner ? runner->Anim_.get() : nullptr;
    return anim ? anim->clipLength(ClipName) : 0.0f;
}

// Finishes a move of either side: after the clip time the damage falls, then the bout ends, goes
// idle awaiting its result, or passes to the next turn. DamageTaker is the side that was hit. The
// pending call belongs to this component's routines.
void WrestlingLevelManager::SwitchAnimationWithDelay(float Delay, Combos state,
                                                     ComboTurn DamageTaker) {
    CallWithDelay(Delay, [this, state, DamageTaker] {
        // Must come before SwitchAnimation: TakeDamage reads the move just played from
        // PlayerState, which the switch overwrites with `state`.
        TakeDamage(DamageTaker);
        // Only a hit on the runner can end it: a runner that came in with no health still
        // lands its first hit and falls to the enemy's.
        if (DamageTaker == ComboTurn::Player && CheckForDeath(ComboTurn::Player)) {
            if (HealthManager* h = Healths(Gm.get())) h->DisableHealths();
            BoutEnded(ComboTurn::Enemy);
            if (GameManager* gm = Gm.get()) gm->LevelFailed("Lost");
            return;
        }
        SwitchAnimation(state);
        // With the enemy at 0 or below no new turn starts. The win is left to WrestlingEnemy's own
        // delayed test, which fires at the end of its receiving clip, no shorter than the runner's
        // attack.
        if (EnemyHealth > 0) CheckForTurn();
        // Undo the drift of the move's root motion.
        if (PlayerController* runner = PlayerInRing.get())
            if (eng::Animator* anim = runner->Anim_.get())
                anim->transform().setLocalPosition(Vec3(0));
    });
}

// Lowers one side's health, then updates the display, the trace and the sound. Health may go below
// zero and is not clamped here. The percentage is worked out in float, since integer division
// would give 0 for anything under full: 20 of 30 gives 66.7, floored to 66. Floor also rounds
// negatives down, so -5 of 40 is -12.5 and shows as -13.
void WrestlingLevelManager::TakeDamage(ComboTurn Character) {
    HealthManager* display = Healths(Gm.get());
    if (Character == ComboTurn::Enemy) {
        EnemyHealth -= kPlayerHitDamage;
        if (display)
            display->EnemyHealth = static_cast<int>(
                std::floor(static_cast<float>(EnemyHealth) / kEnemyFullHealth * 100.0f));
    } else {
        PlayerHealth -= kEnemyHitDamage;
        // A runner that came in with no health (Fat 0 or below) shows 0, not a quotient of
        // nothing.
        if (display)
            display->PlayerHealth =
                PlayerFullHealth > 0
                    ? static_cast<int>(std::floor(static_cast<float>(PlayerHealth) /
                                                  static_cast<float>(PlayerFullHealth) * 100.0f))
                    : 0;
    }
    if (display) display->UpdateHealths();
    // The blow of the move on the runner: its attack, or the attack it receives.
    const Combos attack = Character == ComboTurn::Enemy
                              ? PlayerState
                              : static_cast<Combos>(static_cast<int>(PlayerState) - 1);
    // The trace names the attack whichever side was hit. When the runner is hit, PlayerState is
    // the receiving move, so Combo_3_Receive (7) minus 1 gives Combo_3_Attack (6).
    TraceBout(engine(),
              {{"event", "hit"},
               {"taker", Character == ComboTurn::Enemy ? "enemy" : "player"},
               {"combo", ComboName(attack)},
               {"damage", Character == ComboTurn::Enemy ? kPlayerHitDamage : kEnemyHitDamage},
               {"playerHealth", PlayerHealth},
               {"enemyHealth", EnemyHealth}});
    SoundManager::Shot(engine(), SoundType::Hit, 1.0f);
}

bool WrestlingLevelManager::CheckForDeath(ComboTurn Char) const {
    return Char == ComboTurn::Enemy ? EnemyHealth <= 0 : PlayerHealth <= 0;
}

// The enemy's turn, reached through invoke() from CheckForTurn. It borrows the move of a random
// catalogue card, whatever its rank and whatever is in the player's hand.
void WrestlingLevelManager::EnemyCombo() {
    WrestlingEnemy* enemy = EnemyInRing.get();
    if (AllCards.empty()) return;
    const int i = random().range(0, static_cast<int>(AllCards.size()));
    const Combos m = AllCards[static_cast<size_t>(i)].CardCombo;
    // The roles are swapped compared with ApplyCombo: the enemy attacks with m and the runner
    // receives. For m = Combo_3_Attack (6) the runner plays Combo_3_Receive (7).
    SwitchAnimation(Receiving(m));
    if (enemy) enemy->SwitchAnimation(m);
    // PlayerState was set two steps up, so the hit lands when the runner's receiving clip ends;
    // the enemy's return to idle is timed by its own attack clip.
    SwitchAnimationWithDelay(GetAnimationTime(ComboName(PlayerState)), Combos::Idle,
                             ComboTurn::Player);
    if (enemy) enemy->ResetToIdle();
}

eng::RoutineId WrestlingLevelManager::CallWithDelay(float delay, std::function<void()> Callback) {
    return routines().delayedCall(*this, delay, [cb = std::move(Callback)] {
        // An empty callback is allowed and merely lets the time pass.
        if (cb) cb();
    });
}

// ---- the played card ------------------------------------------------------------------------

void WrestlingLevelManager::ApplyCombo(const CardHandle& card) {
    if (!card) return;
    // Set before the flight starts, so an advert routine still waiting does not deal new cards on
    // top of a move already under way.
    cardPlayed_ = true;
    TraceBout(engine(), {{"event", "play"},
                         {"combo", ComboName(card->CardCombo)},
                         {"rank", RankName(card->ComboRank)}});
    SoundManager::Shot(engine(), SoundType::CardPick, 1.0f);
    // The other cards are hidden and their buttons switched off, so no second card can be chosen
    // from them during this move.
    DisableCombos(card);
    // Copied by value: the card leaves the hand during its flight, before the callback runs.
    const Combos combo = card->CardCombo;
    TotemAnimation(card, [this, combo] {
        WrestlingEnemy* enemy = EnemyInRing.get();
        SwitchAnimation(combo);
        if (enemy) enemy->SwitchAnimation(Receiving(combo));
        // SwitchAnimation must already have set PlayerState, which gives the length of the attack
        // clip. The hit is timed by the runner and the enemy's death test by the enemy's receiving
        // clip, which the load check keeps at least as long.
        SwitchAnimationWithDelay(GetAnimationTime(ComboName(PlayerState)), Combos::Idle,
                                 ComboTurn::Enemy);
        if (enemy) enemy->ResetToIdle();
    });
}

// Makes the playable cards clickable and starts their pulse, growing by a tenth and back without
// end. DisableCombos or RemoveFromHand stops it by killing the tweens.
void WrestlingLevelManager::CardsPopAnimations() {
    for (const CardHandle& card : CardsInventory) {
        eng::Object* placed = card->PlacedCard.get();
        // A spent card stays dimmed and still: only what can be played pulses.
        if (!placed || !Playable(*card)) continue;
        if (eng::Button* b = card->PlacedCardButton.get()) b->interactable = true;
        eng::Transform& t = placed->transform();
        tweens()
            .scale(t, t.localScale() * 1.1f, 0.5f)
            .setEase(eng::Ease::Linear)
            .setLoops(-1, eng::LoopType::Yoyo);
    }
}

void WrestlingLevelManager::DisableCombos(const CardHandle& exceptionCard) {
    for (const CardHandle& card : CardsInventory) {
        if (card == exceptionCard) continue;
        eng::Object* placed = card->PlacedCard.get();
        if (!placed) continue;
        eng::Transform& t = placed->transform();
        // The endless pulse has to be killed first, or it would work against the shrink below and
        // keep changing the scale that is saved next.
        tweens().kill(t);
        if (eng::Button* b = card->PlacedCardButton.get()) b->interactable = false;
        // Saved before the shrink, as ReEnableCombos grows the cards back to this value. One field
        // serves the whole hand, so the last card handled sets it.
        cardScale = t.localScale();
        eng::Ref<eng::Object> o(placed);
        tweens().scale(t, Vec3(0), 0.25f).setEase(eng::Ease::Linear).onComplete([o] {
            if (eng::Object* p = o.get()) p->setActive(false);
        });
    }
}

// Undoes DisableCombos on the player's next turn and relies on the cardScale it saved. Spent cards
// come back into view too, but stay unclickable because CardsPopAnimations skips them.
void WrestlingLevelManager::ReEnableCombos() {
    for (const CardHandle& card : CardsInventory) {
        eng::Object* placed = card->PlacedCard.get();
        if (!placed) continue;
        placed->setActive(true);
        tweens().scale(placed->transform(), cardScale, 0.25f).setEase(eng::Ease::Linear);
    }
    RearrangeCardsInventory(false);
    // Waits out the 0.25 s growth: the pulse takes its target from the current scale, and starting
    // earlier would pulse around a half-grown card.
    invoke("CardsPopAnimations", 0.25);
}

// Flies the played card over the screen, takes it out of the hand and then runs `callback`, which
// plays the combo. Movement, scale and spin run side by side; the card is gone at 2.25 s and the
// callback comes at 2.5 s.
void WrestlingLevelManager::TotemAnimation(const CardHandle& card, std::function<void()> callback) {
    eng::Object* placed = card->PlacedCard.get();
    if (!placed) {  // nothing to fly: the combo still follows after the flight's time
        CallWithDelay(2.5f, std::move(callback));
        return;
    }
    eng::Transform& t = placed->transform();
    // Lifted out of its holder to the level above, so the positions below count from that parent's
    // origin and not from the card's place in the hand.
    if (eng::Transform* holder = t.parent()) t.setParent(holder->parent(), true);
    t.setLocalPosition(Vec3(0));
    eng::Tweens& tw = tweens();

    eng::Sequence path = tw.sequence(t);
    // One pass lasts 0.25 + 0.75 = 1 s and the Yoyo loop plays it back, so the path takes 2 s. The
    // 0.5 s wait on completion makes 2.5 s, the same as the delay used for a card with no placed
    // object. Change both together.
    path.append(tw.localMoveY(t, 200, 0.25f).setEase(eng::Ease::Linear))
        .join(tw.localMoveX(t, -100, 0.25f).setEase(eng::Ease::Linear))
        .append(tw.localMoveY(t, -200, 0.75f).setEase(eng::Ease::OutSine))
        .join(tw.localMoveX(t, 100, 0.75f).setEase(eng::Ease::OutSine))
        .setLoops(2, eng::LoopType::Yoyo)
        .onComplete([this, cb = std::move(callback)] { CallWithDelay(0.5f, cb); });

    // The callbacks hold the handle, so the card record outlives its removal from the hand.
    CardHandle self = card;
    tw.scale(t, t.localScale() * 2.0f, 1.0f)
        .setEase(eng::Ease::OutQuart)
        .setLoops(2, eng::LoopType::Yoyo)
        .onComplete([this, self] {
            eng::Object* o = self->PlacedCard.get();
            if (!o) return;
            tweens()
                .scale(o->transform(), Vec3(0), 0.25f)
                .setEase(eng::Ease::Linear)
                .onComplete([this, self] {
                    // Happens 2 + 0.25 s after the start, ahead of the combo. A card still in the
                    // hand on the next turn would be shown again by ReEnableCombos.
                    RemoveFromHand(self);
                    // The others are hidden now: they take their new places before they come
                    // back, so a card never slides from under a finger reaching for it.
                    RearrangeCardsInventory(true);
                });
        });
    tw.localRotateBy(t, Vec3(0, 360, 0), 1.0f)
        .setEase(eng::Ease::OutQuart)
        .setLoops(2, eng::LoopType::Yoyo);
    FireworkFx(card);
}

// Kills the card's tweens before hiding it, so an endless pulse does not go on running on a hidden
// object. The object is deactivated here, not destroyed.
void WrestlingLevelManager::RemoveFromHand(const CardHandle& card) {
    if (eng::Object* o = card->PlacedCard.get()) {
        tweens().kill(o->transform());
        o->setActive(false);
    }
    // Compares handles, not contents: another hand card with the same move and rank stays.
    CardsInventory.erase(std::remove(CardsInventory.begin(), CardsInventory.end(), card),
                         CardsInventory.end());
}

void WrestlingLevelManager::FireworkFx(const CardHandle& card) {
    CardHandle self = card;
    CallWithDelay(0.5f, [this, self] { SpawnCardFx(FireworksFx, *self, 2.0f, 2.0f); });
}

// ---- animation gates ------------------------------------------------------------------------

void WrestlingLevelManager::PlayCombo(const Card& card, eng::Ref<WrestlingEnemy> enemy) {
    // Plays a single combo against a gate keeper: no damage, no turns and no death test. The
    // runner is first moved to the keeper, and only on arrival do both play their halves. Setup
    // must have filled PlayerInRing, otherwise nothing happens.
    PlayerController* runner = PlayerInRing.get();
    WrestlingEnemy* keeper = enemy.get();
    if (!runner || !keeper) return;
    runner->TakeOver();
    eng::Ref<eng::Rigidbody> body = runner->RB_;
    if (eng::Rigidbody* b = body.get()) b->setVelocity(Vec3(0));
    const Vec3 k = keeper->transform().position();
    const Combos combo = card.CardCombo;
    // Stops 2.1 units short of the keeper along z, so a keeper at z = 50 brings the runner to
    // 47.9, with x and y matched. The velocity is zeroed on every update so that physics adds no
    // movement of its own to the tween.
    tweens()
        .move(runner->transform(), Vec3(k.x, k.y, k.z - 2.1f), 0.5f)
        .setEase(eng::Ease::Linear)
        .onUpdate([body] {
            if (eng::Rigidbody* b = body.get()) b->setVelocity(Vec3(0));
        })
        .onComplete([this, combo, enemy] {
            // The bout animation set must be in place before the trigger is fired, since the
            // move's trigger and clip belong to that set.
            SetupAnimController(false);
            SwitchAnimation(combo);
            if (WrestlingEnemy* e = enemy.get()) e->SwitchAnimation(Receiving(combo));
            // The controls return after the runner's attack clip, whose name comes from the
            // PlayerState set two steps above.
            invoke("ResetPlayerContorls", GetAnimationTime(ComboName(PlayerState)));
        });
}

// Ends a gate's combo by swapping the bout set for the running one and removing the offset that
// root motion left on the animator's transform. AnimatorRestarted has to follow
// ResetAnimController, because it reports the restart that the swap causes.
void WrestlingLevelManager::ResetPlayerContorls() {
    PlayerController* runner = PlayerInRing.get();
    if (!runner) return;
    runner->ResetAnimController();
    if (eng::Animator* anim = runner->Anim_.get()) anim->transform().setLocalPosition(Vec3(0));
    // The running set starts again from its entry (idle) pose: record that, so the run's next
    // step starts its running animation again instead of sliding in the idle pose.
    runner->AnimatorRestarted();
    PlayerState = Combos::Idle;
}

}  // namespace chonk
