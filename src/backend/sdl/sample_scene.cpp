/*
 * Fills one DrawList from top to bottom: camera, sky and fog, then meshes, characters, particles,
 * labels and interface items. Positions, sizes and colours come from loop counters and constants,
 * so equal arguments give the same scene on each run, which keeps screenshots and timings
 * comparable. The track, walls and gates are placed first, and a filler loop then tops the mesh
 * list up to the requested count. The viewport size reaches only the camera; interface items use
 * fixed canvas coordinates.
 */
#include "backend/sdl/sample_scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <string>

namespace eng::sdl {
namespace {

// Builds translate * rotate * scale, so a vertex is scaled first, then turned, then moved. Sizes
// therefore follow the mesh's own axes, and neither scale nor yaw shifts the position.
MeshInstance mesh(MeshKind kind, glm::vec3 pos, glm::vec3 scale, glm::vec4 color,
                  float yawDegrees = 0.0f) {
    MeshInstance m;
    m.kind = kind;
    m.model = glm::translate(glm::mat4(1.0f), pos);
    if (yawDegrees != 0.0f)
        m.model = glm::rotate(m.model, glm::radians(yawDegrees), glm::vec3(0, 1, 0));
    m.model = glm::scale(m.model, scale);
    m.color = color;
    return m;
}

// Colour channels run 0 to 255 but alpha is already 0 to 1: rgb(255, 90, 120, 0.45f) gives (1.0,
// 0.353, 0.471, 0.45). Nothing is clamped.
glm::vec4 rgb(int r, int g, int b, float a = 1.0f) {
    return glm::vec4(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, a);
}

}  // namespace

// `objects` is a target, not a cap: track, walls and gates alone make 84 + 200 + 8 = 292 meshes,
// and a smaller request still gets those.
DrawList buildSampleScene(int vw, int vh, int objects) {
    DrawList dl;
    // Follow camera: behind and above the runner, looking down the track.
    dl.camera = makePerspectiveCamera({0, 7.5f, -9.0f},
                                      glm::angleAxis(glm::radians(24.0f), glm::vec3(1, 0, 0)), 60,
                                      vw, vh, 0.3f, 400.0f);
    Sky& sky = dl.environment.sky;
    sky.top = rgb(92, 170, 255);
    sky.middle = rgb(160, 214, 255);
    sky.bottom = rgb(255, 222, 196);
    // The sky shader blends through the middle colour only when its flag is on; otherwise it goes
    // straight from bottom to top.
    sky.hasMiddle = true;
    dl.environment.fog = {true, rgb(214, 232, 255), 45.0f, 160.0f};

    const float tileLength = 7.94f;
    const int tiles = 28;
    const glm::vec4 tileA = rgb(255, 246, 236), tileB = rgb(255, 214, 226);
    // The spacing equals the tile's z scale, so unit-sized tiles meet without gaps. The last
    // centre is at 27 * 7.94 = 214.38, past the last wall at 190.
    for (int i = 0; i < tiles; ++i) {
        const float z = float(i) * tileLength;
        dl.meshes.push_back(
            mesh(MeshKind::Tile, {0, -0.25f, z}, {8.0f, 0.5f, tileLength}, i % 2 ? tileA : tileB));
        // Side rails.
        for (float side : {-4.25f, 4.25f})
            dl.meshes.push_back(mesh(MeshKind::Box, {side, 0.05f, z}, {0.5f, 0.6f, tileLength},
                                     rgb(120, 110, 255)));
    }

    // Brick walls across the track, every few tiles.
    const glm::vec4 bricks[2] = {rgb(255, 140, 90), rgb(255, 175, 110)};
    // Odd and even rows shift by 0.25 in opposite directions, which staggers the joints by half a
    // brick. Bricks 0.95 wide at a spacing of 1 leave a 0.05 gap.
    for (int w = 0; w < 5; ++w) {
        const float z = 30.0f + float(w) * 40.0f;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 8; ++col)
                dl.meshes.push_back(mesh(
                    MeshKind::Box,
                    {-3.5f + float(col) + (row % 2 ? 0.25f : -0.25f), 0.3f + float(row) * 0.6f, z},
                    {0.95f, 0.55f, 0.6f}, bricks[(row + col) % 2]));
    }

    // Glass gates with their labels.
    for (int g = 0; g < 4; ++g) {
        // Gates stand at 18, 58, 98 and 138, each 12 units before a wall.
        const float z = 18.0f + float(g) * 40.0f;
        for (int side = 0; side < 2; ++side) {
            MeshInstance pane =
                mesh(MeshKind::Box, {side ? 2.0f : -2.0f, 1.4f, z}, {3.6f, 2.8f, 0.12f},
                     side ? rgb(90, 170, 255, 0.45f) : rgb(255, 90, 120, 0.45f));
            // mesh() sets only kind, model and colour, so the flag that selects the sorted
            // transparent pass is set here.
            pane.transparent = true;
            dl.meshes.push_back(pane);
            // The pane reaches 0.06 towards the camera from z, so an offset of 0.1 puts the text
            // 0.04 in front of the glass instead of inside it.
            dl.labels.push_back(Label3D{{side ? 2.0f : -2.0f, 1.6f, z - 0.1f},
                                        side ? "+20" : "-10",
                                        0.9f,
                                        glm::vec4(1),
                                        false});
        }
    }

    // Food, coins and decor fill the rest of the budget.
    const glm::vec4 food[4] = {rgb(255, 200, 60), rgb(120, 220, 90), rgb(255, 110, 160),
                               rgb(250, 250, 250)};
    int n = 0;
    // Each pass adds exactly one mesh, so the loop ends at the target. With the default 1500 it
    // adds 1208, the last near z = 1092, far beyond the 400 far plane, which gives culling plenty
    // to reject.
    while (int(dl.meshes.size()) < objects) {
        const float z = 6.0f + float(n) * 0.9f;
        // For n = 0 to 4 this gives -2, 0, 2, -1, 1 and then repeats, so neighbours land in
        // different lanes. Times 1.5, items stay within 3 units of the centre line.
        const float lane = float((n * 7) % 5) - 2.0f;
        switch (n % 6) {
            case 0:
                dl.meshes.push_back(mesh(MeshKind::Coin, {lane * 1.5f, 0.7f, z}, glm::vec3(0.7f),
                                         rgb(255, 205, 40), float(n * 23)));
                break;
            case 1:
                dl.meshes.push_back(
                    mesh(MeshKind::Sphere, {lane * 1.5f, 0.45f, z}, glm::vec3(0.7f), food[n % 4]));
                break;
            case 2:
                // n is even in this case, so n % 4 would reach only two colours; halving first
                // gives 1, 0, 3, 2 for n = 2, 8, 14, 20.
                dl.meshes.push_back(mesh(MeshKind::Cylinder, {lane * 1.5f, 0.25f, z},
                                         {0.8f, 0.2f, 0.8f}, food[(n / 2) % 4]));
                break;
            case 3:  // trees beside the track
                dl.meshes.push_back(mesh(MeshKind::Cone, {(n % 2 ? 7.0f : -7.0f) + lane, 1.6f, z},
                                         {1.6f, 2.6f, 1.6f}, rgb(70, 200, 120)));
                break;
            case 4:
                dl.meshes.push_back(mesh(MeshKind::Cylinder,
                                         {(n % 2 ? -7.0f : 7.0f) - lane, 0.2f, z},
                                         {0.3f, 0.4f, 0.3f}, rgb(170, 110, 80)));
                break;
            default:
                dl.meshes.push_back(mesh(MeshKind::Capsule, {lane * 1.5f, 0.5f, z},
                                         {0.4f, 0.3f, 0.4f}, food[(n + 1) % 4], 90));
                break;
        }
        ++n;
    }

    // The runner, a rival and the finish character.
    CharacterInstance runner;
    runner.model = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 2));
    runner.blendWeights = {60, 30};
    // A negative angle about X swings a downward vector towards +Z, a positive one towards -Z, so
    // the thighs part into a stride.
    runner.boneRotations[size_t(Bone::UpperLegL)] =
        glm::angleAxis(glm::radians(-30.0f), glm::vec3(1, 0, 0));
    runner.boneRotations[size_t(Bone::UpperLegR)] =
        glm::angleAxis(glm::radians(25.0f), glm::vec3(1, 0, 0));
    runner.boneRotations[size_t(Bone::LowerLegR)] =
        glm::angleAxis(glm::radians(-40.0f), glm::vec3(1, 0, 0));
    dl.characters.push_back(runner);
    CharacterInstance rival;
    rival.model = glm::translate(glm::mat4(1.0f), glm::vec3(-2.5f, 0, 9));
    rival.colors.shirt = rgb(255, 90, 90);
    rival.colors.shorts = rgb(250, 250, 250);
    dl.characters.push_back(rival);
    CharacterInstance boss;
    // Same order as in mesh(): the 1.4 scale and half turn act about the character's own origin,
    // then it moves to its place.
    boss.model = glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(2.5f, 0, 14)),
                                        glm::radians(180.0f), glm::vec3(0, 1, 0)),
                            glm::vec3(1.4f));
    boss.blendWeights = {100, 100};
    boss.colors.shirt = rgb(140, 90, 255);
    boss.colors.skin = rgb(240, 190, 150);
    dl.characters.push_back(boss);

    // Sparkles over the coins.
    for (int i = 0; i < 60; ++i) {
        // 2.4 radians is about 137.5 degrees, so successive sparkles spread across the track
        // rather than lining up.
        const float a = float(i) * 2.4f;
        dl.particles.push_back(
            Particle{{std::cos(a) * 3.0f, 1.0f + float(i % 7) * 0.3f, 4.0f + float(i) * 0.6f},
                     0.25f + 0.05f * float(i % 3),
                     i % 3 == 0 ? rgb(255, 240, 120) : rgb(255, 255, 255, 0.9f),
                     ParticleShape(i % 3),
                     float(i * 17)});
    }
    for (int i = 0; i < 5; ++i)
        dl.labels.push_back(Label3D{{-3.0f + float(i) * 1.5f, 0.6f, 205.0f},
                                    "x" + std::to_string(i + 1),
                                    1.0f,
                                    rgb(255, 255, 255),
                                    true});

    // Interface: level bar, coin counter, tutorial hint, start button.
    UiLayer& ui = dl.ui;
    // Plate and bar share a centre, leaving a border of 10 at the sides and 8 above and below. A
    // radius of half the height makes the ends round.
    ui.items.push_back(uiRect({540, 150}, {640, 56}, rgb(0, 0, 0, 0.25f), 28));
    UiItem bar = uiRect({540, 150}, {620, 40}, rgb(110, 230, 120), 20);
    // The interface shader discards what lies past the fill amount, so the rect keeps its full
    // size and corner shape.
    bar.fillAmount = 0.62f;
    ui.items.push_back(bar);
    ui.items.push_back(uiText("LEVEL 7", {540, 80}, 64, rgb(255, 255, 255)));
    // back() is the item just pushed, so these edits must come before the next push_back.
    ui.items.back().outlineWidth = 5;
    ui.items.back().outlineColor = rgb(60, 60, 120);
    ui.items.push_back(uiRect({900, 80}, {260, 84}, rgb(0, 0, 0, 0.3f), 42));
    ui.items.push_back(uiIcon(IconShape::Coin, {810, 80}, {70, 70}, rgb(255, 200, 40)));
    ui.items.push_back(uiText("1250", {990, 80}, 52, rgb(255, 255, 255), TextAlign::Right));
    ui.items.push_back(uiIcon(IconShape::Heart, {80, 80}, {80, 80}, rgb(255, 80, 110)));
    ui.items.push_back(uiIcon(IconShape::Star, {180, 80}, {80, 80}, rgb(255, 210, 60)));
    UiItem hand = uiIcon(IconShape::Hand, {620, 1480}, {170, 170}, rgb(255, 255, 255));
    hand.rotationDegrees = -15;
    ui.items.push_back(hand);
    ui.items.push_back(uiIcon(IconShape::Arrow, {380, 1500}, {120, 90}, rgb(255, 255, 255)));
    // The arrow icon points right, so the half turn aims this one left, away from the hand.
    ui.items.back().rotationDegrees = 180;
    ui.items.push_back(uiIcon(IconShape::Arrow, {860, 1500}, {120, 90}, rgb(255, 255, 255)));
    ui.items.push_back(uiText("HOLD TO RUN", {540, 1330}, 76, rgb(255, 255, 255)));
    ui.items.back().outlineWidth = 6;
    ui.items.back().outlineColor = rgb(40, 40, 90);
    ui.items.push_back(uiRect({540, 1720}, {560, 140}, rgb(255, 170, 40), 70));
    ui.items.push_back(uiText("TAP TO START", {540, 1720}, 60, rgb(255, 255, 255)));
    ui.items.push_back(uiIcon(IconShape::Lock, {900, 1720}, {80, 80}, rgb(230, 230, 240)));
    return dl;
}

}  // namespace eng::sdl
