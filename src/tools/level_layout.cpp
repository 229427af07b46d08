/*
 * Reads the level placed in a running game into a flat LevelLayout that tools can reason about
 * without the engine. captureLayout finds the level and the runner through the game run, copies
 * the runner's start, limits and speeds, and then lets Reader walk the level's object tree. Reader
 * recognises objects by component or tag, gives each at most one obstacle kind and separately
 * collects floors from solid boxes. The game scene must have set up its level and player first,
 * otherwise the capture fails with a message.
 */
#include "tools/level_layout.h"

#include "game/finale/face_off_outcome.h"

#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/levels_manager.h"
#include "game/game_run.h"
#include "game/obstacles/cheese.h"
#include "game/obstacles/glass.h"
#include "game/obstacles/platforms.h"
#include "game/obstacles/poles.h"
#include "game/obstacles/trampolines.h"
#include "game/obstacles/walls.h"
#include "game/track/food.h"
#include "game/track/gates.h"
#include "game/runner/player_controller.h"
#include "game/wrestling/card_gate.h"
#include "game/wrestling/combos.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

#include <algorithm>
#include <cmath>

namespace chonktools {

const char* FeatureKindName(FeatureKind kind) {
    switch (kind) {
        case FeatureKind::Floor:
            return "floor";
        case FeatureKind::RaisedFloor:
            return "raised platform";
        case FeatureKind::Food:
            return "food";
        case FeatureKind::Gate:
            return "gate";
        case FeatureKind::CardGate:
            return "card gate";
        case FeatureKind::BrickWall:
            return "brick wall";
        case FeatureKind::SteelWall:
            return "steel wall";
        case FeatureKind::JumpableWall:
            return "jumpable wall";
        case FeatureKind::SolidWall:
            return "solid wall";
        case FeatureKind::Props:
            return "props";
        case FeatureKind::Glass:
            return "glass floor";
        case FeatureKind::Pit:
            return "pit";
        case FeatureKind::Pole:
            return "pole";
        case FeatureKind::TrampolineRun:
            return "trampolines";
        case FeatureKind::Fan:
            return "fan";
        case FeatureKind::CheeseWall:
            return "cheese wall";
        case FeatureKind::Drop:
            return "drop";
        case FeatureKind::Narrower:
            return "narrower";
        case FeatureKind::Finish:
            return "finish";
        case FeatureKind::FinishJump:
            return "finish jump";
        case FeatureKind::Ring:
            return "ring";
        case FeatureKind::FaceOff:
            return "face-off";
    }
    // The switch has no default, so a compiler that checks enum switches can point out a kind
    // without a name. This line answers for a value outside the enum.
    return "?";
}

namespace {

// The world footprint of a box collider (its eight corners through the object's transform), and
// the height of its top face.
Area boxArea(const eng::BoxCollider& box, float* top = nullptr) {
    const eng::Transform& t = box.transform();
    // The bounds start inside out, so the first corner replaces all of them.
    Area a{1e9f, -1e9f, 1e9f, -1e9f};
    float maxY = -1e9f;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the side on x, y and z: i = 5 is +x, -y, +z. Going
        // through all corners keeps the result right for turned boxes, as a 2 by 2 box turned 45
        // degrees about Y covers about 2.83 each way.
        const eng::Vec3 c(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        const eng::Vec3 p = t.transformPoint(box.center + c * box.size);
        a.x0 = std::min(a.x0, p.x);
        a.x1 = std::max(a.x1, p.x);
        a.z0 = std::min(a.z0, p.z);
        a.z1 = std::max(a.z1, p.z);
        maxY = std::max(maxY, p.y);
    }
    if (top) *top = maxY;
    return a;
}

// The first trigger box on the object, if any.
const eng::BoxCollider* triggerBox(const eng::Object& o) {
    for (const eng::BoxCollider* b : o.getComponents<eng::BoxCollider>())
        if (b->isTrigger && b->enabled()) return b;
    return nullptr;
}

// A footprint for an object without a trigger box: a small square around its position.
Area pointArea(const eng::Vec3& p, float half) {
    return Area{p.x - half, p.x + half, p.z - half, p.z + half};
}

eng::Color rendererColor(const eng::Renderer* r) {
    // Without a renderer the colour is a plain opaque grey; otherwise the material's colour, if
    // there is one, multiplies the tint.
    if (!r) return eng::Color(0.6f, 0.6f, 0.6f, 1);
    eng::Color c = r->tint();
    if (const eng::MaterialRef m = r->sharedMaterial()) c *= m->color();
    return c;
}

class Reader {
  public:
    Reader(eng::Transform& root, LevelLayout& out) : root_(root), out_(out) {}

    // An inactive object hides its whole branch. Parents are read before their children, and that
    // order is kept in the feature list. The root is walked but not read, so it never becomes a
    // feature itself.
    void walk(eng::Transform& t) {
        if (!t.object().activeInHierarchy()) return;
        if (&t != &root_) read(t.object());
        for (eng::Transform* c : t.children()) walk(*c);
    }

  private:
    // The path leaves out the level's root: a Wall_01 inside Walls gives Walls/Wall_01. The level
    // check uses it to name obstacles in its messages.
    std::string pathOf(const eng::Transform& t) const {
        std::string p = t.object().name();
        for (const eng::Transform* u = t.parent(); u && u != &root_; u = u->parent())
            p = u->object().name() + "/" + p;
        return p;
    }

    // The reference points into the growing feature list, so callers must finish filling in the
    // feature before adding another. The start is the object's own position until a caller sets a
    // better one.
    Feature& add(FeatureKind kind, const eng::Object& o, const Area& area) {
        Feature f;
        f.kind = kind;
        f.path = pathOf(o.transform());
        f.area = area;
        f.start = o.transform().position();
        out_.features.push_back(std::move(f));
        return out_.features.back();
    }

    Feature& addByTrigger(FeatureKind kind, const eng::Object& o, float half = 0.5f) {
        const eng::BoxCollider* box = triggerBox(o);
        float top = 0;
        Feature& f =
            add(kind, o, box ? boxArea(*box, &top) : pointArea(o.transform().position(), half));
        // The height matters beyond drawing, as the level check uses it to decide whether a
        // feature is met on the track or on the raised platform. Without a trigger box the
        // object's own height stands in.
        f.top = box ? top : o.transform().position().y;
        return f;
    }

    // The first match wins, so the order of the cases decides what an object carrying several of
    // these components or tags becomes. Floors are read afterwards for every object, whatever it
    // matched.
    void read(eng::Object& o) {
        const std::string& tag = o.tag();
        if (auto* food = o.getComponent<chonk::FoodManager>()) {
            addByTrigger(FeatureKind::Food, o).value = food->Power;
        } else if (auto* card = o.getComponent<chonk::WrestlingGate>()) {
            Feature& f = addByTrigger(FeatureKind::CardGate, o);
            f.text = std::string(card->GateType == chonk::GateItemType::Card ? "card " : "combo ") +
                     chonk::ComboName(card->LeftGateCombos) + " | " +
                     chonk::ComboName(card->RightGateCombos);
        } else if (auto* gate = o.getComponent<chonk::GatesManager>()) {
            Feature& f = addByTrigger(FeatureKind::Gate, o);
            for (eng::MeshRenderer* pane : {gate->GreenGlass_.get(), gate->RedGlass_.get()}) {
                // A missing pane is skipped in both lists, which keeps parts and colors paired by
                // index.
                if (!pane) continue;
                const eng::Vec3 p = pane->transform().position();
                const eng::Vec3 s = pane->transform().lossyScale();
                // The pane's width comes from its world scale, with a fixed depth of 0.4: a pane
                // at x -0.8 scaled to 1.4 covers -1.5 to -0.1.
                f.parts.push_back(Area{p.x - s.x / 2, p.x + s.x / 2, p.z - 0.2f, p.z + 0.2f});
                f.colors.push_back(rendererColor(pane));
            }
        } else if (auto* wall = o.getComponent<chonk::BreakableWallManager>()) {
            addByTrigger(wall->IsSingleSteeelWall ? FeatureKind::SteelWall : FeatureKind::BrickWall,
                         o)
                .value = wall->RequireFat;
        } else if (tag == "JumpableWall") {
            addByTrigger(FeatureKind::JumpableWall, o).value = chonk::runner::kJumpableWallMaxFat;
        } else if (tag == "SolidWall") {
            addByTrigger(FeatureKind::SolidWall, o);
        } else if (o.getComponent<chonk::HitableObj>()) {
            addByTrigger(FeatureKind::Props, o);
        } else if (o.getComponent<chonk::GlassGroundManager>() || tag == "GlassGround") {
            // The value is the lowest fat that breaks the glass, so a runner has to stay below it,
            // unlike the wall values above, which are fats to reach.
            addByTrigger(FeatureKind::Glass, o).value = chonk::GlassGroundManager::kBreaksFrom;
        } else if (tag == "Pit") {
            addByTrigger(FeatureKind::Pit, o);
        } else if (auto* pole = o.getComponent<chonk::PoleWalkingManager>()) {
            Feature& f = addByTrigger(FeatureKind::Pole, o);
            if (eng::Transform* s = pole->PoleStartingPoint.get()) f.start = s->position();
            // Without an ending point the pole ends where it starts. The start's x is the lane on
            // which the level check lines the runner up.
            f.endZ = pole->PoleEndingPoint ? pole->PoleEndingPoint->position().z : f.start.z;
        } else if (auto* tm = o.getComponent<chonk::TrampolineManager>(); tm && !tm->Flag) {
            Feature& f = addByTrigger(FeatureKind::TrampolineRun, o);
            for (const eng::Ref<eng::Transform>& t : tm->Trampoline) {
                if (!t) continue;
                // The hop must come down over the trampoline's bouncer volume.
                Area bouncer = pointArea(t->position(), 0.9f);
                // The square of 1.8 around the trampoline serves only when no tagged trigger box
                // is found below it; if several are found, the last one counts.
                for (auto* b : t->object().getComponentsInChildren<eng::BoxCollider>())
                    if (b->isTrigger && b->object().tag() == "TrampolineBouncer")
                        bouncer = boxArea(*b);
                f.parts.push_back(bouncer);
            }
            f.endZ = tm->LandingPoint ? tm->LandingPoint->position().z : f.area.z1;
        } else if (o.getComponent<chonk::SpringJump>() || tag == "Fan") {
            addByTrigger(FeatureKind::Fan, o);
        } else if (auto* cheese = o.getComponent<chonk::CheeseWallManager>()) {
            Feature& f = addByTrigger(FeatureKind::CheeseWall, o);
            // Fats are whole numbers, so rounding down loses none that fit: a limit of 84.6
            // becomes 84, which passes, while 85 does not.
            f.value = static_cast<int>(std::floor(cheese->MaxFat));
        } else if (auto* drop = o.getComponent<chonk::DropdownManager>()) {
            Feature& f = addByTrigger(FeatureKind::Drop, o);
            if (eng::Transform* l = drop->LandingPoint.get()) {
                f.endZ = l->position().z;
                // The start becomes the landing point and not the place of the drop, whose own
                // footprint stays in area.
                f.start = l->position();
            }
        } else if (auto* narrow = o.getComponent<chonk::PlayerConstrainsUpdater>()) {
            Feature& f = addByTrigger(FeatureKind::Narrower, o);
            f.clampLeft = narrow->PlayerLeftClamp;
            f.clampRight = narrow->PlayerRightClamp;
        } else if (auto* faceOff = o.getComponent<chonk::FaceOffOutcome>()) {
            addByTrigger(FeatureKind::FaceOff, o).value = faceOff->FatToWin;
        } else if (tag == "FinishGame") {
            addByTrigger(FeatureKind::Finish, o);
        } else if (tag == "FinishJump") {
            addByTrigger(FeatureKind::FinishJump, o);
        } else if (tag == "WrestlingFinsh") {
            addByTrigger(FeatureKind::Ring, o);
        }
        readFloors(o);
    }

    // Solid boxes without a body whose top is the track's surface (or a raised deck's).
    void readFloors(eng::Object& o) {
        // An object with a body can move, so its boxes are not taken as ground.
        if (o.getComponent<eng::Rigidbody>()) return;
        for (const eng::BoxCollider* b : o.getComponents<eng::BoxCollider>()) {
            if (b->isTrigger || !b->enabled()) continue;
            float top = 0;
            const Area a = boxArea(*b, &top);
            // Tops within 0.3 of height zero are the track and those above 10 are raised decks;
            // solid boxes in between add no floor. A box of height 1 centred at -0.5 has its top
            // at 0 and counts as track. An object with several boxes can add several floors.
            if (std::abs(top) <= 0.3f) {
                add(FeatureKind::Floor, o, a).top = top;
            } else if (top > 10) {
                add(FeatureKind::RaisedFloor, o, a).top = top;
            }
        }
    }

    eng::Transform& root_;
    LevelLayout& out_;
};

}  // namespace

// On failure the output is left untouched. On success it is reset first, so nothing from an
// earlier capture remains.
bool captureLayout(eng::Engine& engine, LevelLayout& out, std::string& error) {
    chonk::GameManager* gm = chonk::GameRun::of(engine).gameManager.get();
    chonk::LevelsManager* lm = gm ? gm->Levels_Manager.get() : nullptr;
    chonk::Level* level = lm ? lm->CurrentLevel.get() : nullptr;
    chonk::PlayerController* runner = gm ? gm->Player.get() : nullptr;
    if (!level || !runner) {
        error = "no level is placed (the game scene has not set up a level)";
        return false;
    }
    out = LevelLayout{};
    out.name = level->object().name();
    out.wrestling = level->IsLevelWrestling;
    out.start = runner->transform().position();
    out.startFat = runner->fat().value();
    // A runner without a capsule keeps the layout's default radius.
    if (auto* capsule = runner->object().getComponent<eng::CapsuleCollider>())
        out.runnerRadius = capsule->radius;
    // These limits set the width that the level check divides into lanes.
    out.rampLeft = runner->state().RampLeftLimit_;
    out.rampRight = runner->state().RampRightLimit_;
    // The forward speed of the fattest running stage, on the track and on glass (the runner's
    // own rules: the tools reason with the game's numbers).
    const float step = static_cast<float>(eng::Time::kFixedStep);
    const float fastest =
        chonk::runner::RunningStageFor(chonk::BodyFat::of(chonk::BodyFat::kMax)).speedAddition;
    // This is a copy, so the glass speed set below does not change the runner in the game. The
    // track speed has to be worked out before that change.
    chonk::runner::Tuning tuning = runner->tuning();
    out.runSpeed = chonk::runner::ForwardSpeed(tuning, fastest) * step;
    tuning.speed = chonk::runner::GlassSpeed(tuning.speed);
    out.glassSpeed = chonk::runner::ForwardSpeed(tuning, fastest) * step;
    // The walk starts at the level's own transform, so objects elsewhere in the scene, outside its
    // tree, are not read.
    Reader(level->transform(), out).walk(level->transform());
    return true;
}

}  // namespace chonktools
