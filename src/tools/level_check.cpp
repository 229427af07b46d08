/*
 * Sweeps a level from start to finish once, carrying every runner that could exist there as
 * bitsets of fats, one per lane, on two grids: the track and the raised platform. Search::plan
 * turns the layout's features into events sorted by z and into stretches that act while the runner
 * is inside them. Search::run then steps along z, and each step lands runners in flight, applies
 * due events, clamps to narrowed corridors, tests glass and spreads runners sideways. The events
 * change the sets through shared helpers, which also fill one report per obstacle. The sweep ends
 * at the nearest finish, ring or face-off, or earlier once no runner is left.
 */
#include "tools/level_check.h"

#include "game/runner/runner_rules.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <map>

namespace chonktools {

namespace {

// The fats a runner can have: the runner's own range.
constexpr int kFatMin = chonk::BodyFat::kMin;
constexpr int kFatMax = chonk::BodyFat::kMax;
// Both ends count: -20 to 200 makes 221 fats, and fat 60 is bit 80.
constexpr int kFats = kFatMax - kFatMin + 1;
using Fats = std::bitset<kFats>;  // bit i: a runner with fat kFatMin + i

constexpr float kLane = 0.1f;   // width of one lane across the track
constexpr float kStep = 0.25f;  // the search's step along the track
constexpr float kFanRise = 9;   // the bonus jump ends 9 ahead of where it starts
constexpr float kGlideSeconds = 2;
constexpr int kJumpableMaxFat = chonk::runner::kJumpableWallMaxFat;

// An empty set gives the bottom of the range, which looks like a real fat, so callers test for an
// empty set first; highest() likewise gives the top.
int lowest(const Fats& f) {
    for (int i = 0; i < kFats; ++i)
        if (f[static_cast<size_t>(i)]) return i + kFatMin;
    return kFatMin;
}
int highest(const Fats& f) {
    for (int i = kFats - 1; i >= 0; --i)
        if (f[static_cast<size_t>(i)]) return i + kFatMin;
    return kFatMax;
}

// Every fat moved by `power`, clamped to -20..200 as eating does.
Fats eat(const Fats& f, int power) {
    if (power == 0 || f.none()) return f;
    Fats out;
    if (power > 0) {
        const size_t p = static_cast<size_t>(std::min(power, kFats));
        // A shift moves all fats at once, but the bits pushed past the end are lost. The reverse
        // shift below finds them and puts them on the limit: with +10, fat 195 (bit 215) would go
        // to bit 225, and since 215 is at least 221 - 10 it becomes 200 (bit 220).
        out = f << p;
        if ((f >> (static_cast<size_t>(kFats) - p)).any()) out.set(kFats - 1);
    } else {
        const size_t p = static_cast<size_t>(std::min(-power, kFats));
        out = f >> p;
        if ((f << (static_cast<size_t>(kFats) - p)).any()) out.set(0);
    }
    return out;
}

// The fats from `lo` to `hi` inclusive.
Fats band(int lo, int hi) {
    // Limits outside the fat range are cut to it, and lo above hi gives an empty set that no
    // runner passes.
    Fats m;
    for (int v = std::max(lo, kFatMin); v <= std::min(hi, kFatMax); ++v)
        m.set(static_cast<size_t>(v - kFatMin));
    return m;
}

enum class Act { Food, Wall, Jumpable, Block, Cheese, Pole, Bouncer, Fan, Drop, End };

// Something that happens once, when the sweep reaches z. The feature is null just for the End
// event of a level without an end, and run() returns before that one is applied.
struct Event {
    float z = 0;
    Act act = Act::Food;
    const Feature* f = nullptr;
    int part = 0;  // the bouncer's index for Act::Bouncer
};

// A stretch of the track with a rule of its own while the runner is in it.
struct Stretch {
    float z0 = 0, z1 = 0;
    const Feature* f = nullptr;
};

// Runners in the air, in neither grid until the sweep reaches z. They then land on the raised grid
// if high is set, otherwise on the track, on each lane from lane - spread to lane + spread.
struct Pending {
    float z = 0;
    bool high = false;
    int lane = 0;
    int spread = 0;
    Fats fats;
};

// One object serves one sweep, because run() uses up the grids and fills the report. It keeps the
// layout by reference and stores pointers to its features, so the layout must stay alive and
// unchanged meanwhile.
class Search {
  public:
    explicit Search(const LevelLayout& l) : l_(l) {
        xMin_ = l.rampLeft;
        // Rounding guards against float error and the extra lane covers the far edge: limits of
        // -1.5 and 1.5 give 30 + 1 = 31 lanes. Equal limits still leave one lane.
        lanes_ = std::max(1, static_cast<int>(std::lround((l.rampRight - l.rampLeft) / kLane)) + 1);
        for (auto& g : grid_) g.assign(static_cast<size_t>(lanes_), Fats());
    }

    LevelReport run() {
        plan();
        if (!end_) {
            report_.failure = "the level has no finish and no ring";
            return report_;
        }
        // The search begins with one runner on one lane of the track. Its fat is clamped first,
        // since the bit index must lie inside the set.
        grid_[0][static_cast<size_t>(laneOf(l_.start.x))].set(
            static_cast<size_t>(std::clamp(l_.startFat, kFatMin, kFatMax) - kFatMin));
        size_t next = 0;
        // The loop has no bound of its own. The End event stops it, which is why a level without
        // an end has to return above.
        for (float z = l_.start.z;; z += kStep) {
            // Landings come first, so runners who touch down here also meet the events of this
            // same step.
            injectDue(z);
            // Events rarely fall exactly on a step, so each is applied at the first step at or
            // past its z, and several may be due together.
            while (next < events_.size() && events_[next].z <= z) {
                if (!apply(events_[next])) return finish();
                if (done_) return finish();
                ++next;
            }
            clampToCorridor(z);
            if (!filterGlass(z)) return finish();
            spread(z);
        }
    }

  private:
    float xOf(int lane) const { return xMin_ + static_cast<float>(lane) * kLane; }
    int laneOf(float x) const {
        return std::clamp(static_cast<int>(std::lround((x - xMin_) / kLane)), 0, lanes_ - 1);
    }
    // The runner's capsule at lane i overlaps the area across the track.
    bool touches(int lane, const Area& a) const {
        const float x = xOf(lane);
        return x + l_.runnerRadius > a.x0 && x - l_.runnerRadius < a.x1;
    }
    // The same height separates raised decks from the track in the layout reader, so such features
    // are tested against the raised grid.
    static bool isHigh(const Feature& f) { return f.top > 10; }

    // Features act from one runner radius before their near edge, where the capsule first touches
    // them. Kinds that fall to the default case, such as floors and gates, do not affect the
    // search.
    void plan() {
        const float r = l_.runnerRadius;
        for (const Feature& f : l_.features) {
            const float front = f.area.z0 - r;
            switch (f.kind) {
                case FeatureKind::Food:
                    events_.push_back({front, Act::Food, &f});
                    break;
                case FeatureKind::BrickWall:
                case FeatureKind::SteelWall:
                    events_.push_back({front, Act::Wall, &f});
                    break;
                case FeatureKind::JumpableWall:
                    events_.push_back({front, Act::Jumpable, &f});
                    break;
                case FeatureKind::SolidWall:
                case FeatureKind::Pit:
                    events_.push_back({front, Act::Block, &f});
                    break;
                case FeatureKind::CheeseWall:
                    events_.push_back({front, Act::Cheese, &f});
                    break;
                case FeatureKind::Pole:
                    events_.push_back({front, Act::Pole, &f});
                    // The pole also counts as a stretch, reaching 1 past its end, in which
                    // spread() allows no steering.
                    poles_.push_back({front, f.endZ + 1, &f});
                    break;
                case FeatureKind::TrampolineRun:
                    // Each bouncer is its own event at its middle, because steering between hops
                    // decides whether the next one is reached.
                    for (size_t i = 0; i < f.parts.size(); ++i)
                        events_.push_back(
                            {f.parts[i].midZ(), Act::Bouncer, &f, static_cast<int>(i)});
                    break;
                case FeatureKind::Fan:
                    events_.push_back({front, Act::Fan, &f});
                    break;
                case FeatureKind::Drop:
                    events_.push_back({front, Act::Drop, &f});
                    break;
                case FeatureKind::Glass:
                    glass_.push_back({front, f.area.z1 + r, &f});
                    break;
                case FeatureKind::Narrower:
                    narrow_.push_back({front, f.area.z1 + r, &f});
                    break;
                case FeatureKind::Finish:
                case FeatureKind::Ring:
                case FeatureKind::FaceOff:
                    // With several possible ends the one with the smallest z counts, since the
                    // sweep stops there.
                    if (!end_ || f.area.z0 < end_->area.z0) end_ = &f;
                    break;
                default:
                    break;
            }
        }
        events_.push_back({end_ ? end_->area.z0 - r : 0, Act::End, end_});
        // A stable sort keeps the layout's order for features at the same z, and End, pushed last,
        // comes after them.
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Event& a, const Event& b) { return a.z < b.z; });
    }

    // The text of the first call is kept, so later calls may pass an empty one. The reference
    // points into a vector and is good only until another obstacle is added, which is also why
    // index_ holds positions and not pointers.
    ObstacleReport& reportOf(const Feature& f, const std::string& need) {
        auto it = index_.find(&f);
        if (it != index_.end()) return report_.obstacles[it->second];
        index_[&f] = report_.obstacles.size();
        ObstacleReport o;
        o.path = f.path;
        o.kind = f.kind;
        o.need = need;
        o.passable = true;  // until a runner that meets it cannot get past
        report_.obstacles.push_back(o);
        return report_.obstacles.back();
    }

    void arrive(ObstacleReport& o, const Fats& f) {
        if (f.none()) return;
        // The first arrival sets the range, as the initial zeros would otherwise be taken for a
        // fat. Later ones widen it: 60 to 95 followed by 40 to 70 gives 40 to 95.
        o.arriveMin = o.reached ? std::min(o.arriveMin, lowest(f)) : lowest(f);
        o.arriveMax = o.reached ? std::max(o.arriveMax, highest(f)) : highest(f);
        o.reached = true;
    }

    bool anyAlive() const {
        for (const auto& g : grid_)
            for (const Fats& f : g)
                if (f.any()) return true;
        // Runners in flight are in no grid, so leaving them out would fail a level while they are
        // still to land.
        return !pending_.empty();
    }

    // Keeps, on every lane that meets the feature, only the fats `keep`; reports the arrival.
    // False when no runner is left anywhere, with the reason.
    bool test(const Feature& f, const Fats& keep, const std::string& need, const Area& area,
              const char* verb) {
        // Only the grid at the feature's height is filtered; runners on the other one pass above
        // or below it.
        auto& g = grid_[isHigh(f) ? 1 : 0];
        ObstacleReport& o = reportOf(f, need);
        Fats met, passed;
        for (int i = 0; i < lanes_; ++i) {
            if (!touches(i, area)) continue;
            Fats& s = g[static_cast<size_t>(i)];
            met |= s;
            s &= keep;
            passed |= s;
        }
        arrive(o, met);
        // The result changes only when somebody meets the feature, so a step that no runner
        // touches keeps the earlier one.
        if (met.any()) o.passable = passed.any();
        // Losing everyone on these lanes is no failure while others went round, are on the other
        // grid or are in the air.
        if (anyAlive()) return true;
        report_.failure = f.path + ": " + need + " but the runner " + verb;
        if (met.any()) report_.failure += describe(met, keep);
        return false;
    }

    // "arrives with at most 95", "arrives with at least 185" or a range.
    static std::string describe(const Fats& met, const Fats& keep) {
        const int lo = lowest(met), hi = highest(met);
        // Act::Block keeps no fat at all, and an empty set has no ends to compare with, so it
        // falls through to the plain range.
        if (keep.any() && hi < lowest(keep)) return " with at most " + std::to_string(hi);
        if (keep.any() && lo > highest(keep)) return " with at least " + std::to_string(lo);
        return " with fat " + std::to_string(lo) + " to " + std::to_string(hi);
    }

    // False means that the sweep has failed and the reason is recorded. A win is signalled by
    // done_ together with true.
    bool apply(const Event& e) {
        const Feature& f = *e.f;
        auto& g = grid_[e.f && isHigh(f) ? 1 : 0];
        switch (e.act) {
            case Act::Food:
                // Eating is not a choice: every runner on a touching lane takes the change, and
                // the others keep their fat, so steering past food leaves both outcomes in the
                // search.
                for (int i = 0; i < lanes_; ++i)
                    if (touches(i, f.area))
                        g[static_cast<size_t>(i)] = eat(g[static_cast<size_t>(i)], f.value);
                return true;
            case Act::Wall:
                return test(f, band(f.value, kFatMax),
                            "needs fat " + std::to_string(f.value) + " to break", f.area,
                            "arrives");
            case Act::Jumpable:
                return test(f, band(kFatMin, kJumpableMaxFat), "is hopped over up to fat 100",
                            f.area, "arrives");
            case Act::Block: {
                // Meant to be steered round: only a block no runner gets round fails the level.
                const bool alive = test(f, Fats(), "must be steered round", f.area,
                                        "cannot steer round it, arriving");
                // test() with nothing to keep marks the block impassable as soon as one runner
                // meets it, so the result is set again from whether anyone is left.
                reportOf(f, "").passable = alive;
                return alive;
            }
            case Act::Cheese: {
                if (!test(f, band(kFatMin, f.value),
                          "lets fat " + std::to_string(f.value) + " or less through the hole",
                          f.area, "arrives"))
                    return false;
                // This comes after the fat test, so only those who fit through the hole are moved
                // to its lane.
                gather(g, f.area, laneOf(f.start.x));
                return true;
            }
            case Act::Pole:
                // Gathering comes first because the arrival range is then read from that single
                // lane.
                gather(g, f.area, laneOf(f.start.x));
                reportOf(f, "no fat test; the runner keeps its balance").passable = true;
                arrive(reportOf(f, ""), grid_[0][static_cast<size_t>(laneOf(f.start.x))]);
                return true;
            case Act::Bouncer: {
                const Area& b = f.parts[static_cast<size_t>(e.part)];
                Fats met;
                // The whole width counts as arriving, since a hop that misses the bouncer's lanes
                // is lost and not steered round.
                for (const Fats& s : g) met |= s;
                bool over = false;
                ObstacleReport& o = reportOf(f, "each hop comes down over the next bouncer");
                arrive(o, met);
                for (int i = 0; i < lanes_; ++i) {
                    if (touches(i, b)) {
                        over = over || g[static_cast<size_t>(i)].any();
                        continue;
                    }
                    g[static_cast<size_t>(i)].reset();
                }
                o.passable = over || met.none();
                if (anyAlive()) return true;
                report_.failure = f.path + ": no runner can be over bouncer " +
                                  std::to_string(e.part + 1) + " when the hop comes down";
                return false;
            }
            case Act::Fan: {
                ObstacleReport& o = reportOf(f, "optional bonus (a rewarded advert)");
                o.passable = true;
                Fats met;
                for (int i = 0; i < lanes_; ++i)
                    if (touches(i, f.area)) met |= g[static_cast<size_t>(i)];
                arrive(o, met);
                // The runners are copied and not moved, because the bonus is optional and staying
                // on the track must remain possible. A fan met at z 40 puts the copies on the
                // raised grid at z 49.
                if (met.any())
                    pending_.push_back({e.z + kFanRise, true, laneOf(f.start.x), 0, met});
                return true;
            }
            case Act::Drop: {
                ObstacleReport& o = reportOf(f, "glides down to the landing point");
                o.passable = true;
                // Two seconds at 6 sideways is 12, or 120 lanes to either side. Lanes beyond the
                // track are skipped on landing.
                const int glide = static_cast<int>(kSteerSpeed * kGlideSeconds / kLane);
                for (int i = 0; i < lanes_; ++i) {
                    Fats& s = g[static_cast<size_t>(i)];
                    if (!touches(i, f.area) || s.none()) continue;
                    arrive(o, s);
                    pending_.push_back({f.endZ, false, i, glide, s});
                    // Unlike at the fan, the runners leave the deck: they are in flight now, and a
                    // copy left here would go on along it.
                    s.reset();
                }
                return true;
            }
            case Act::End: {
                // Runners on the track and on the raised platform both count as having arrived.
                Fats met;
                for (const Fats& s : grid_[0]) met |= s;
                for (const Fats& s : grid_[1]) met |= s;
                if (f.kind == FeatureKind::Ring) {
                    if (!test(f, band(kBoutFat, kFatMax),
                              "needs fat " + std::to_string(kBoutFat) + " to win the bout", f.area,
                              "arrives"))
                        return false;
                    // The set was collected before test() filtered the grid, so the same limit is
                    // applied again. With 51 needed, arrivals of 30 to 80 are reported as
                    // finishing with 51 to 80.
                    met &= band(kBoutFat, kFatMax);
                } else if (f.kind == FeatureKind::FaceOff) {
                    if (!test(f, band(f.value, kFatMax),
                              "needs fat " + std::to_string(f.value) + " to win the face-off",
                              f.area, "arrives"))
                        return false;
                    met &= band(f.value, kFatMax);
                }
                if (met.none()) {
                    report_.failure = f.path + ": no runner reaches it";
                    return false;
                }
                report_.winnable = true;
                report_.finishMin = lowest(met);
                report_.finishMax = highest(met);
                done_ = true;
                return true;
            }
        }
        return true;
    }

    // Every runner on the lanes meeting `area` is moved to `lane` (lined up with a hole or a pole).
    void gather(std::vector<Fats>& g, const Area& area, int lane) {
        // The runners are collected before any are put down, because the target lane can lie
        // inside the area and would be emptied by the loop.
        Fats all;
        for (int i = 0; i < lanes_; ++i) {
            if (!touches(i, area)) continue;
            all |= g[static_cast<size_t>(i)];
            g[static_cast<size_t>(i)].reset();
        }
        g[static_cast<size_t>(lane)] |= all;
    }

    void injectDue(float z) {
        for (size_t i = 0; i < pending_.size();) {
            Pending& p = pending_[i];
            if (p.z > z) {
                ++i;
                continue;
            }
            auto& g = grid_[p.high ? 1 : 0];
            for (int d = -p.spread; d <= p.spread; ++d) {
                const int lane = p.lane + d;
                if (lane >= 0 && lane < lanes_) g[static_cast<size_t>(lane)] |= p.fats;
            }
            // The next entry moves into this index, so it is not advanced here.
            pending_.erase(pending_.begin() + static_cast<long>(i));
        }
    }

    // A narrower clamps the runner's X: runners outside its corridor are pushed to its edge.
    void clampToCorridor(float z) {
        for (const Stretch& s : narrow_) {
            if (z < s.z0 || z > s.z1) continue;
            // On a track starting at -1.5, a corridor from -0.5 to 0.5 keeps lanes 10 to 20.
            // Runners outside are merged into the edge lanes and not lost.
            const int lo = laneOf(s.f->clampLeft), hi = laneOf(s.f->clampRight);
            for (auto& g : grid_) {
                for (int i = 0; i < lanes_; ++i) {
                    if (i >= lo && i <= hi) continue;
                    g[static_cast<size_t>(i < lo ? lo : hi)] |= g[static_cast<size_t>(i)];
                    g[static_cast<size_t>(i)].reset();
                }
            }
        }
    }

    // Only z is compared, so the glass speed applies to the whole width of the track.
    bool onGlass(float z) const {
        for (const Stretch& s : glass_)
            if (z >= s.z0 && z <= s.z1) return true;
        return false;
    }

    bool filterGlass(float z) {
        for (const Stretch& s : glass_) {
            if (z < s.z0 || z > s.z1) continue;
            // The value is the first fat that falls through, so 180 keeps runners up to 179. The
            // test repeats at each step because runners may steer onto the glass from the side.
            const Fats keep = band(kFatMin, s.f->value - 1);
            if (!test(*s.f, keep, "drops the runner through from fat " + std::to_string(s.f->value),
                      s.f->area, "is on it"))
                return false;
        }
        return true;
    }

    // Steering to the next step: a runner can end up to `reach` lanes to either side.
    void spread(float z) {
        for (const Stretch& s : poles_)
            if (z >= s.z0 && z <= s.z1) return;  // walking the pole: no steering
        const float speed = onGlass(z) ? l_.glassSpeed : l_.runSpeed;
        // A faster run leaves less time to steer per step: at speed 6, a step of 0.25 allows 0.25
        // sideways, which is 2 whole lanes. The lower limit on speed avoids dividing by zero.
        const int reach =
            std::max(1, static_cast<int>(kSteerSpeed * kStep / std::max(speed, 0.1f) / kLane));
        for (auto& g : grid_) {
            // The result goes to a second row, as writing in place would let runners already moved
            // be moved again in the same pass.
            std::vector<Fats> out(g.size());
            for (int i = 0; i < lanes_; ++i) {
                if (g[static_cast<size_t>(i)].none()) continue;
                for (int j = std::max(0, i - reach); j <= std::min(lanes_ - 1, i + reach); ++j)
                    out[static_cast<size_t>(j)] |= g[static_cast<size_t>(i)];
            }
            g.swap(out);
        }
    }

    // The general reason is used only when no obstacle has recorded a more exact one.
    LevelReport finish() {
        if (!report_.winnable && report_.failure.empty())
            report_.failure = "no runner reaches the finish";
        return report_;
    }

    const LevelLayout& l_;
    float xMin_ = 0;
    int lanes_ = 1;
    std::vector<Fats> grid_[2];  // the runners on the track (0) and on a raised platform (1)
    std::vector<Event> events_;
    std::vector<Stretch> glass_, narrow_, poles_;
    std::vector<Pending> pending_;
    const Feature* end_ = nullptr;
    bool done_ = false;
    std::map<const Feature*, size_t> index_;
    LevelReport report_;
};

}  // namespace

LevelReport checkLevel(const LevelLayout& layout) { return Search(layout).run(); }

}  // namespace chonktools
