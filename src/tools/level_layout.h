// What a level holds, read from the live scene of a loaded level: the track, the food, the
// gates, every obstacle with the numbers that decide it, and the finale, each as its footprint
// on the ground plane (world X across the track, Z along it). The level map draws it and the
// winnability check reasons over it; neither reads the level's JSON.
#pragma once

#include "platform/base/math.h"

#include <string>
#include <vector>

namespace eng {
class Engine;
}

namespace chonktools {

enum class FeatureKind {
    Floor,          // ground the runner stands on (tiles, pit edges, glass panes, pole beams)
    RaisedFloor,    // a raised platform's deck (height about 90)
    Food,           // value: Power; fattening: Power > 0
    Gate,           // a glass gate pair; colors: the panes, left to right
    CardGate,       // a card or combo gate; text: "left | right" combos
    BrickWall,      // value: RequireFat
    SteelWall,      // value: RequireFat
    JumpableWall,   // hopped over up to fat 100
    SolidWall,      // always throws the runner back
    Props,          // crates that tip over (no effect on the run)
    Glass,          // a glass floor: drops the runner from fat 180
    Pit,            // a hole in the track
    Pole,           // start: where the runner is centred; endZ: where the walk ends
    TrampolineRun,  // parts: the bouncers in hop order; endZ: the landing
    Fan,            // the bonus spring pad up to a raised platform
    CheeseWall,     // value: MaxFat; start.x: the hole
    Drop,           // a raised platform's end; endZ, start.y: the landing point's Z and Y
    Narrower,       // clampLeft, clampRight: the corridor while inside
    Finish,         // the finale's start ("FinishGame")
    FinishJump,     // the finale's jump trigger
    Ring,           // the wrestling bout's start ("WrestlingFinsh")
    FaceOff,        // the indoor face-off's trigger; value: the FatToWin of its verdict
};

const char* FeatureKindName(FeatureKind kind);

// A footprint on the ground plane: X from x0 to x1, Z from z0 to z1.
struct Area {
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    float midX() const { return (x0 + x1) / 2; }
    float midZ() const { return (z0 + z1) / 2; }
};

struct Feature {
    FeatureKind kind = FeatureKind::Floor;
    std::string path;                // object path inside the level, e.g. "Items/brick_wall_01"
    Area area;                       // the trigger volume's footprint (the collider's for floors)
    float top = 0;                   // world height of the area's top face
    int value = 0;                   // food Power, a wall's RequireFat, a cheese wall's MaxFat
    eng::Vec3 start{0, 0, 0};        // object position, pole start, cheese hole, drop landing (Y)
    float endZ = 0;                  // pole end, trampoline landing, drop landing
    std::vector<Area> parts;         // trampoline bouncers, gate panes
    std::vector<eng::Color> colors;  // gate pane colours, in the order of parts
    std::string text;                // card gate: the two combos
    float clampLeft = 0, clampRight = 0;
};

struct LevelLayout {
    std::string name;  // the level root object's name
    bool wrestling = false;
    eng::Vec3 start{0, 0, 0};  // the runner at the start
    int startFat = 0;
    float runnerRadius = 0.4f;
    float rampLeft = -2.5f, rampRight = 2.5f;  // the corridor the runner is clamped to
    float runSpeed = 7.5f;    // fastest forward speed on the track (fat above 50), m/s
    float glassSpeed = 3.2f;  // fastest forward speed on a glass floor, m/s
    std::vector<Feature> features;
};

// Reads the level placed by the game scene running in `engine` (after its first frame). False with
// a reason when no level or runner is placed.
bool captureLayout(eng::Engine& engine, LevelLayout& out, std::string& error);

}  // namespace chonktools
