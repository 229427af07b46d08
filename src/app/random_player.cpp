/*
 * Plays the game with a random finger, one seed after another, and looks for faults in the money,
 * the saved store and the flow of screens. runRandomPlayer() forks a child per seed; in it a Play
 * drives a GameApp frame by frame, compares the balance before and after each frame and sends its
 * findings through a pipe. The child ends by killing itself, so the parent can then open the store
 * it left and compare it with the last balance reported. The order matters there: the parent reads
 * the pipe to its end, waits for the child, and then opens the store.
 */
#include "app/random_player.h"

#include "app/button_list.h"
#include "app/game_app.h"
#include "game/state/game_data.h"
#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "game/ui/shop.h"
#include "game/ui/upgrades.h"
#include "platform/audio/audio.h"
#include "platform/core/scene_manager.h"
#include "platform/services/services.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <sstream>

namespace chonkapp {

namespace fs = std::filesystem;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr double kStuckSeconds = 30.0;

// What the child tells its parent, one line each: "screen NAME", "coins N", "seconds T",
// "fault TEXT".
class Report {
  public:
    // Lines go straight to the pipe with write(), without a buffer, so what was reported survives
    // the kill. A text must not contain a line break, since readReport() splits on them.
    explicit Report(int fd) : fd_(fd) {}
    void line(const std::string& kind, const std::string& text) const {
        const std::string l = kind + " " + text + "\n";
        size_t done = 0;
        while (done < l.size()) {
            // write() may take part of the line or be interrupted by a signal; the loop goes on
            // from where it stopped. Another failure drops the rest of the line.
            const ssize_t n = ::write(fd_, l.data() + done, l.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

  private:
    int fd_;
};

// The saved values the audit follows, read from the store the game plays on.
struct Money {
    int coins = 0, pending = 0, nextUnlock = 0;
    std::map<std::string, int> skins, upgrades;  // saved key -> value
};

// One seed played in this process (the child).
class Play {
  public:
    // The seed settles the advert mode, the advert delay, the starting save and the finger. Seed 7
    // takes mode 7 % 3 = 1, Decline, and delay (7 / 3) % 3 = 2, which is 2.5 s; nine seeds in a
    // row cover all nine pairs. The odd multiplier maps different seeds to different generator
    // seeds.
    Play(const RandomPlayerOptions& o, uint64_t seed, const fs::path& dir, const Report& report)
        : o_(o), rng_(seed * 0x9E3779B97F4A7C15ull + 17), report_(report) {
        eng::ServiceOptions so;
        static const eng::AdsMode kModes[] = {eng::AdsMode::Grant, eng::AdsMode::Decline,
                                              eng::AdsMode::None};
        static const double kDelays[] = {0.0, 0.5, 2.5};
        so.ads = kModes[seed % 3];
        so.adSeconds = kDelays[(seed / 3) % 3];
        so.seed = seed;
        so.storeFile = dir / "save.db";
        so.recordTrace = false;
        services_ = std::make_unique<eng::ServiceSet>(so);
        // Every other seed starts from a save part-way through the game (a level of the list's
        // 1.5 rounds and up to 6 000 coins), so that the later levels and bouts are played too.
        if (seed % 2 == 0) {
            // The save is written before the GameApp below is made, so the game finds it in the
            // store when it starts.
            eng::Store& store = services_->store;
            eng::Store::Batch batch(&store);
            const int level = 1 + static_cast<int>(rng_() % 42);
            // The core number counts from 0 and the visible one from 1, so the two must be written
            // together: level 5 is saved as 4 and 5.
            store.setInt(chonk::GameData::kCoreLevelNo, level - 1);
            store.setInt(chonk::GameData::kVisibleCoreLevelNo, level);
            store.setInt(chonk::GameData::kCoins, static_cast<int>(rng_() % 6001));
        }
        GameConfig cfg;
        cfg.dataDir = o.dataDir;
        app_ = std::make_unique<GameApp>(services_->view(), cfg);
    }

    // Each turn moves the finger, runs a frame, audits it and then clears the records. The audit
    // has to come before dropRecords(), because it looks for adverts granted in that frame. A
    // failed start or a stuck game returns without the "seconds" and "coins" lines, and the parent
    // then skips its balance check.
    void run() {
        std::string error;
        if (!app_->start(error)) return fault("the game does not start: " + error);
        eng::Engine& e = app_->engine();
        // The first reading is the base for the first audit, and its coins are the start of the
        // running total.
        money_ = read();
        start_ = money_.coins;
        double lastFree = 0;  // the last game time something could be pressed
        int frames = 0;
        while (e.time().time() < o_.gameSeconds) {
            const double t = e.time().time();
            act(t);
            app_->frame(kFrame);
            ++frames;
            audit();
            if (!faults_.empty()) break;
            // Looked at four times per game second, as listing the buttons on each frame would be
            // needless work. A frame with something to press resets the wait.
            if (frames % 15 == 0) {
                if (free(e))
                    lastFree = e.time().time();
                else if (e.time().time() - lastFree > kStuckSeconds)
                    return fault("stuck: nothing to press for 30 s at " + where(e));
            }
            // One draw per game second with a chance of 1 in 40, so the mode is drawn anew about
            // every 40 game seconds on average. The frame test comes first, so the generator is
            // not used on other frames.
            if (frames % 60 == 0 && rng_() % 40 == 0) switchAdverts();
            dropRecords();
        }
        report_.line("seconds", std::to_string(e.time().time()));
        report_.line("coins", std::to_string(money_.coins));
    }

    const std::vector<std::string>& faults() const { return faults_; }

  private:
    // ---- the finger ---------------------------------------------------------------------

    double uniform(double a, double b) {
        // The timing and the places of touches are drawn here from the play's one generator, so
        // adding or removing a draw changes the rest of that seed's play. The standard leaves the
        // distribution's method to the library, so another library may play a seed differently.
        return std::uniform_real_distribution<double>(a, b)(rng_);
    }

    // A small state machine for one finger. While it is down, it waits for the lift or the next
    // move; while it is up, it waits for nextAt_ and then chooses a new press.
    void act(double t) {
        if (down_) {
            // The lift is tested first, so a move due on the same frame is dropped.
            if (t >= upAt_) {
                app_->pointerUp(0, x_, y_);
                down_ = false;
                nextAt_ = t + uniform(0.05, 1.2);
            } else if (t >= moveAt_) {
                // Steps are wide sideways and small up and down, and the clamp keeps the finger
                // within the 1080 x 1920 area.
                x_ = static_cast<float>(std::clamp(x_ + uniform(-260, 260), 0.0, 1079.0));
                y_ = static_cast<float>(std::clamp(y_ + uniform(-60, 60), 0.0, 1919.0));
                app_->pointerMove(0, x_, y_);
                moveAt_ = t + uniform(0.03, 0.4);
            }
            return;
        }
        if (t < nextAt_) return;
        eng::Engine& e = app_->engine();
        const std::vector<PressableButton> buttons = pressableButtons(e);
        // Listing the buttons also serves coverage: the panel of each pressable button counts as a
        // screen reached.
        for (const PressableButton& b : buttons) screen(panelOf(b.path));
        const bool running = state(e) == chonk::GameState::Playing;
        // One draw is cut into bands. While the runner runs, 15% press a button, 5% tap anywhere
        // and 80% hold; otherwise the shares are 60%, 15% and 25%. Without buttons the first band
        // falls through to the tap, so a pick of 0.1 during a run taps anywhere.
        const double pick = uniform(0, 1);
        if (!buttons.empty() && pick < (running ? 0.15 : 0.6)) {
            const PressableButton& b = buttons[rng_() % buttons.size()];
            // The point lies in the middle 60% of the button in each direction, away from its
            // edges.
            press(b.x + uniform(0.2, 0.8) * b.width, b.y + uniform(0.2, 0.8) * b.height, t, 0.05);
        } else if (pick < (running ? 0.2 : 0.75)) {
            press(uniform(0, 1080), uniform(0, 1920), t, 0.05);  // a tap anywhere
        } else {
            // A hold with drags, longer while the runner runs.
            press(uniform(100, 980), uniform(900, 1800), t,
                  running ? uniform(0.5, 12.0) : uniform(0.2, 3.0));
        }
    }

    void press(double x, double y, double t, double seconds) {
        x_ = static_cast<float>(x);
        y_ = static_cast<float>(y);
        app_->pointerDown(0, x_, y_);
        down_ = true;
        upAt_ = t + seconds;
        // The first move may come after 0.03 s, so even a tap of 0.05 s can include a small drag.
        moveAt_ = t + uniform(0.03, 0.3);
    }

    // Adverts that change their answer during the play.
    void switchAdverts() {
        static const eng::AdsMode kModes[] = {eng::AdsMode::Grant, eng::AdsMode::Decline,
                                              eng::AdsMode::None};
        services_->ads.setMode(kModes[rng_() % 3]);
    }

    // ---- what is on screen --------------------------------------------------------------

    static chonk::GameState state(eng::Engine& e) {
        chonk::GameManager* gm = chonk::GameRun::of(e).gameManager.get();
        // Idle also stands for having no manager, so a caller that must tell the two apart has to
        // look for the manager itself, as free() does.
        return gm ? gm->Game_State.get() : chonk::GameState::Idle;
    }

    // Something can be pressed: a button, the touch field of the menu or the run, or an advert
    // that ends by itself is up.
    bool free(eng::Engine& e) {
        if (services_->ads.isShowing()) return true;
        if (!pressableButtons(e).empty()) return true;
        // Without this test a loading scene would read as Idle and count as free, and a load that
        // never ends would go unnoticed.
        if (!chonk::GameRun::of(e).gameManager.get()) return false;  // the splash, a load
        const chonk::GameState s = state(e);
        return s == chonk::GameState::Idle || s == chonk::GameState::Playing;
    }

    std::string where(eng::Engine& e) {
        std::ostringstream o;
        o << "t " << e.time().time() << ", scene "
          << e.get<eng::SceneManager>().scenePath(e.get<eng::SceneManager>().activeBuildIndex())
          << ", state " << chonk::GameStateName(state(e)) << ", level "
          << chonk::GameData::VisibleCoreLevelNo(e);
        return o.str();
    }

    static std::string panelOf(const std::string& path) {
        // "Canvas/ShopPanel/Sheet/Card_1/..." -> "Canvas/ShopPanel"
        const size_t a = path.find('/');
        // A path with fewer than two slashes has no second cut and is returned whole:
        // "Canvas/Play" stays as it is.
        const size_t b = a == std::string::npos ? a : path.find('/', a + 1);
        return b == std::string::npos ? path : path.substr(0, b);
    }

    void screen(const std::string& name) {
        // The set lets a name through once per play, so callers may report the same screen on each
        // frame.
        if (screens_.insert(name).second) report_.line("screen", name);
    }

    // ---- the balance --------------------------------------------------------------------

    Money read() {
        // Besides reading the store, this collects the skin prices and upgrade names from the
        // objects now in the scene. audit() relies on that to price a purchase.
        eng::Engine& e = app_->engine();
        eng::Store& store = services_->store;
        Money m;
        m.coins = store.getInt(chonk::GameData::kCoins, 0);
        m.pending = chonk::GameData::PendingRewardCoins(e);
        m.nextUnlock = store.getInt("NextUnlockLevels", 0);
        for (chonk::ShopItem* item : e.findObjectsOfType<chonk::ShopItem>()) {
            const std::string key = chonk::GameData::CharacterKey(item->ID);
            m.skins[key] = store.getInt(key, 0);
            prices_[key] = item->Amount;
        }
        for (chonk::Upgrading* row : e.findObjectsOfType<chonk::Upgrading>())
            for (const chonk::UpgradeThing& u : row->UpgradeButtons) upgradeNames_.insert(u.Name);
        for (const std::string& n : upgradeNames_) {
            const std::string key = chonk::GameData::UpgradeKey(n);
            // An upgrade that was never saved reads as 1, its first level, whereas a skin that was
            // never saved reads as 0.
            m.upgrades[key] = store.getInt(key, 1);
        }
        // Keys seen before stay followed when their objects are gone (another scene).
        for (const auto& [key, price] : prices_)
            if (!m.skins.count(key)) m.skins[key] = store.getInt(key, 0);
        return m;
    }

    bool advertGranted() const {
        // The call list is emptied by dropRecords() after each audit, so a grant found here
        // belongs to the frame being audited.
        for (const eng::AdCall& c : services_->ads.calls)
            if (c.type == "rewarded" && c.result == "granted") return true;
        return false;
    }

    // Every change of the balance since the last frame is explained by what changed with it.
    void audit() {
        // Compares two readings one frame apart. With 5000 coins before and 3000 after, `spent` is
        // 2000; an upgrade that went from 2 to 3 in that frame costs 1000 x 2 = 2000, so the two
        // agree. A negative `spent` means coins came in.
        eng::Engine& e = app_->engine();
        const Money now = read();
        const Money& was = money_;
        const long long spent = static_cast<long long>(was.coins) - now.coins;
        long long price = 0;
        bool freeGain = false;
        for (const auto& [key, v] : now.skins) {
            const auto it = was.skins.find(key);
            // Skin 0 is the default, marked chosen when the shop first shows without a purchase.
            if (key == chonk::GameData::CharacterKey(0)) continue;
            // A skin counts as gained when its value leaves 0. Later changes between other values
            // are no purchase, and a key seen for the first time has no earlier value to compare
            // with.
            if (it == was.skins.end() || it->second != 0 || v == 0) continue;
            screen("bought " + key);
            // Gains in a frame that took coins are all priced; in a frame that took none they are
            // free, and need one of the reasons checked below.
            if (spent > 0)
                price += prices_[key];
            else
                freeGain = true;
        }
        for (const auto& [key, v] : now.upgrades) {
            const auto it = was.upgrades.find(key);
            if (it == was.upgrades.end() || v == it->second) continue;
            // A single frame may raise an upgrade by one level; a fall or a larger jump is a
            // fault.
            if (v != it->second + 1)
                fault(key + " went from " + std::to_string(it->second) + " to " +
                      std::to_string(v));
            screen("bought " + key);
            if (spent > 0)
                price += 1000LL * it->second;
            else
                freeGain = true;
        }
        // A claimed unlock shows as its counter going from above 0 back to 0.
        const bool claimed = was.nextUnlock > 0 && now.nextUnlock == 0;
        if (freeGain && !advertGranted() && !claimed)
            fault("a skin or an upgrade without coins, advert or claim at " + where(e));
        // With no purchase in the frame the price is 0, so coins that vanish without a cause are
        // caught here too.
        if (spent > 0 && spent != price)
            fault(std::to_string(spent) + " coins left the balance for purchases of " +
                  std::to_string(price) + " at " + where(e));
        if (spent < 0) {
            // A pay-out: the pending reward is emptied and at least it is paid.
            if (!(was.pending > 0 && now.pending == 0 && -spent >= was.pending))
                fault(std::to_string(-spent) + " coins came without a reward (pending " +
                      std::to_string(was.pending) + " -> " + std::to_string(now.pending) + ") at " +
                      where(e));
            rewards_ += -spent;
            screen("reward paid");
        }
        purchases_ += spent > 0 ? spent : 0;
        if (now.coins < 0) fault("a negative balance");
        if (now.coins != rewards_ + start_ - purchases_)
            fault("the balance " + std::to_string(now.coins) + " is not rewards less purchases");
        // level_ starts at 0, so a first visible level above 0 is reported by the first audit.
        if (chonk::GameData::VisibleCoreLevelNo(e) != level_) {
            level_ = chonk::GameData::VisibleCoreLevelNo(e);
            screen("level " + std::to_string(level_));
        }
        const std::string st = chonk::GameStateName(state(e));
        screen("state " + st);
        // This must come last, since `was` refers to money_ and would otherwise show the new
        // values.
        money_ = now;
    }

    // Log lines starting with "Store:" are faults. Clearing the records keeps memory from growing
    // over hours of play and limits advertGranted() to one frame. A fault found here ends the play
    // after the next frame, when run() next tests for faults.
    void dropRecords() {
        for (const std::string& l : services_->log.lines)
            if (l.rfind("Store:", 0) == 0) fault(l);
        services_->log.lines.clear();
        services_->ads.calls.clear();
        services_->analytics.clear();
        app_->engine().get<eng::Audio>().clearHistory();
    }

    void fault(const std::string& what) {
        faults_.push_back(what);
        // Sent at once, so the parent has it even if the process dies right after.
        report_.line("fault", what);
    }

    // The options and the report are held by reference and must outlive the Play.
    const RandomPlayerOptions& o_;
    std::mt19937_64 rng_;
    const Report& report_;
    // The game works on views of these services, so they are declared before app_ and would be
    // destroyed after it.
    std::unique_ptr<eng::ServiceSet> services_;
    std::unique_ptr<GameApp> app_;
    bool down_ = false;
    float x_ = 0, y_ = 0;
    double upAt_ = 0, moveAt_ = 0, nextAt_ = 0.5;
    Money money_;
    std::map<std::string, int> prices_;
    std::set<std::string> upgradeNames_;
    long long rewards_ = 0, purchases_ = 0, start_ = 0;
    int level_ = 0;
    std::set<std::string> screens_;
    std::vector<std::string> faults_;
};

// What the parent learns of one seed. Coins of -1 mean that no balance was reported, which
// checkStore() takes as nothing to compare.
struct SeedResult {
    std::vector<std::string> screens, faults;
    double seconds = 0;
    int coins = -1;
};

// Reads until the pipe's end, which comes when no process holds its write end any more. The parent
// must therefore have closed its own copy first, or this would wait forever.
SeedResult readReport(int fd) {
    std::string all;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        all.append(buf, static_cast<size_t>(n));
    }
    SeedResult r;
    std::istringstream in(all);
    std::string line;
    while (std::getline(in, line)) {
        // Cut at the first space, so the text may contain spaces: "screen level 3" gives the kind
        // "screen" and the text "level 3".
        const size_t sp = line.find(' ');
        const std::string kind = line.substr(0, sp);
        const std::string text = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (kind == "screen") r.screens.push_back(text);
        if (kind == "fault") r.faults.push_back(text);
        if (kind == "seconds") r.seconds = std::atof(text.c_str());
        if (kind == "coins") r.coins = std::atoi(text.c_str());
    }
    return r;
}

// The store the killed child left: intact, with the balance it last saw.
void checkStore(const fs::path& dir, SeedResult& r) {
    // Call it after the child has ended, so that two processes do not use the store at once. A
    // line logged up to the integrity check counts as a fault, even if that check passes.
    eng::RecordingLog log;
    eng::Store store;
    store.open(dir / "save.db", &log);
    if (!store.integrityOk() || !log.lines.empty())
        r.faults.push_back(
            "the store after the kill: " +
            (log.lines.empty() ? std::string("integrity check failed") : log.lines.front()));
    const int coins = store.getInt(chonk::GameData::kCoins, 0);
    if (r.coins >= 0 && coins != r.coins)
        r.faults.push_back("the store after the kill holds " + std::to_string(coins) +
                           " coins, the game had " + std::to_string(r.coins));
}

}  // namespace

// Returns 0 when no seed had a fault, and 1 for a fault or when a folder, pipe or child cannot be
// made.
int runRandomPlayer(const RandomPlayerOptions& o, std::ostream& out, std::ostream& err) {
    fs::path root = o.saveRoot;
    bool temporary = false;
    if (root.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "chonk-random-XXXXXX").string();
        // mkdtemp() writes the chosen name over the X characters in place, so afterwards `tmpl`
        // holds the real folder.
        if (!mkdtemp(tmpl.data())) {
            err << "chonkrun-sim: --random-player: cannot make a temporary folder\n";
            return 1;
        }
        root = tmpl;
        temporary = true;
    }
    std::set<std::string> screens;
    int faulty = 0;
    double seconds = 0;
    for (int i = 0; i < o.seeds; ++i) {
        const uint64_t seed = o.firstSeed + static_cast<uint64_t>(i);
        const fs::path dir = root / ("seed-" + std::to_string(seed));
        std::error_code ec;
        // An earlier run's folder for this seed is deleted, also under a save root the caller
        // chose, so that old progress does not leak into the play.
        fs::remove_all(dir, ec);
        fs::create_directories(dir, ec);
        int fds[2];
        if (::pipe(fds) != 0) {
            err << "chonkrun-sim: --random-player: cannot make a pipe\n";
            return 1;
        }
        // Flushed before the fork, so the child does not inherit a copy of text still waiting to
        // be printed.
        out.flush();
        err.flush();
        const pid_t pid = ::fork();
        if (pid < 0) {
            err << "chonkrun-sim: --random-player: cannot start a player\n";
            return 1;
        }
        if (pid == 0) {
            ::close(fds[0]);
            const Report report(fds[1]);
            {
                // The Play's destructor does not run, because the kill comes while it is still
                // alive. A run that ended early with a fault goes the same way, so the parent
                // expects SIGKILL in both cases.
                Play play(o, seed, dir, report);
                play.run();
                // Killed at the end, as the system ends a game: nothing is closed or flushed.
                ::raise(SIGKILL);
            }
            ::_exit(1);
        }
        ::close(fds[1]);
        // Reading comes before waiting: a pipe holds a limited amount, and a child blocked on a
        // full one would never end while the parent waited for it.
        SeedResult r = readReport(fds[0]);
        ::close(fds[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Only death by SIGKILL is the planned end. Another signal or a normal exit becomes a
        // fault, added to those the child had already sent.
        if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
            std::ostringstream why;
            if (WIFSIGNALED(status))
                why << "the player crashed (signal " << WTERMSIG(status) << ")";
            else
                why << "the player ended with exit code " << WEXITSTATUS(status);
            r.faults.push_back(why.str());
        }
        checkStore(dir, r);
        seconds += r.seconds;
        screens.insert(r.screens.begin(), r.screens.end());
        out << "seed " << seed << ": " << r.seconds << " game s, " << r.screens.size()
            << " screens, " << r.coins << " coins, "
            << (r.faults.empty() ? "no fault" : std::to_string(r.faults.size()) + " faults")
            << "\n";
        for (const std::string& f : r.faults) out << "  fault: " << f << "\n";
        if (!r.faults.empty()) ++faulty;
        // A clean seed's temporary folder goes at once, which bounds the disk space of a long run;
        // a faulty one stays for inspection, and so do all folders under a given save root.
        if (temporary && r.faults.empty()) fs::remove_all(dir, ec);
    }
    out << "random player: " << o.seeds << " seeds, " << seconds / 3600.0 << " game hours, "
        << screens.size() << " screens reached, " << faulty << " seeds with faults\n";
    out << "screens:";
    for (const std::string& s : screens) out << " [" << s << "]";
    out << "\n";
    if (temporary && faulty == 0) {
        std::error_code ec;
        fs::remove_all(root, ec);
    } else if (faulty > 0) {
        out << "the faulty seeds' folders are kept in " << root.string() << "\n";
    }
    return faulty == 0 ? 0 : 1;
}

}  // namespace chonkapp
