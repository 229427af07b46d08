// DrawList: the plain data GlRenderer draws each frame.
//
// The scene model fills one of these per frame; the renderer owns no scene state. World space is
// left-handed: +X right, +Y up, +Z forward, metres. Colours are RGBA in 0..1, straight alpha.
//
// Order of drawing: sky, opaque meshes (batched by kind and texture), characters, blob shadows,
// transparent meshes (back to front), particles, 3D labels, then the interface layer in its own
// order, and the full-screen fader last.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace eng::sdl {

// ---- camera ------------------------------------------------------------------------------------

struct Camera {
    glm::mat4 view{1.0f};        // world -> view (view space looks along +Z, +Y up)
    glm::mat4 projection{1.0f};  // view -> clip (OpenGL depth -1..1)
    int viewportWidth = 540;     // pixels drawn into, from the bottom-left corner
    int viewportHeight = 960;
};

// A perspective camera at `position` turned by `rotation` (its +Z is the look direction),
// `fovYDegrees` the vertical field of view.
Camera makePerspectiveCamera(const glm::vec3& position, const glm::quat& rotation,
                             float fovYDegrees, int viewportWidth, int viewportHeight, float nearZ,
                             float farZ);
// Camera position in world space, taken back from a view matrix.
glm::vec3 cameraPosition(const Camera& camera);

// ---- environment -------------------------------------------------------------------------------

// The sky fills the background: a vertical ramp from `bottom` (screen bottom) through `middle`
// (half height, when hasMiddle) to `top`. When rampTexture is set, the sky instead samples that
// texture horizontally with u = 0 at the screen bottom and u = 1 at the top (a 128 x 2 gradient
// strip, for instance).
struct Sky {
    glm::vec4 top{0.38f, 0.68f, 0.98f, 1.0f};
    glm::vec4 middle{0.62f, 0.82f, 1.0f, 1.0f};
    glm::vec4 bottom{0.86f, 0.93f, 1.0f, 1.0f};
    bool hasMiddle = false;
    int rampTexture = 0;
};

// Linear fog by distance from the camera: no fog up to `start`, all fog from `end`.
struct Fog {
    bool enabled = false;
    glm::vec4 color{0.8f, 0.9f, 1.0f, 1.0f};
    float start = 20.0f;
    float end = 80.0f;
};

struct Environment {
    Sky sky;
    Fog fog;
};

// ---- meshes ------------------------------------------------------------------------------------

// Built-in low-poly meshes, each of unit size and centred on the origin unless noted:
//   Box       1 x 1 x 1 cube.
//   Sphere    diameter 1.
//   Capsule   height 2, radius 0.5, along Y.
//   Cylinder  height 2, radius 0.5, along Y.
//   Tile      1 x 1 x 1 floor slab with bevelled top edges (scale Y for thickness).
//   Quad      1 x 1 in the XY plane, facing -Z (towards a camera looking along +Z).
//   Coin      disc of diameter 1 and thickness 0.1 in the XY plane, with a raised rim.
//   Wedge     ramp: 1 x 1 x 1, bottom face full, rising from height 0 at -Z to 1 at +Z.
//   Cone      height 1 along Y (apex at +0.5), base diameter 1.
//   Disc      flat disc of diameter 1 in the XZ plane facing +Y (blob shadows, rings).
//   Torus     fat loop lying in the XZ plane: outer diameter 1, tube diameter 0.25 (doughnuts).
//   Ring      thin loop lying in the XZ plane: outer diameter 1, tube diameter 0.1.
enum class MeshKind : uint8_t {
    Box,
    Sphere,
    Capsule,
    Cylinder,
    Tile,
    Quad,
    Coin,
    Wedge,
    Cone,
    Disc,
    Torus,
    Ring
};
constexpr int kMeshKindCount = 12;

struct MeshInstance {
    MeshKind kind = MeshKind::Box;
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    int texture = 0;           // 0: none; otherwise an id from GlRenderer::createTexture
    bool transparent = false;  // glass and the like: blended, sorted back to front
    bool unlit = false;        // plain colour, no light (signs, glowing things)
};

// ---- characters --------------------------------------------------------------------------------

// Bones of the procedural humanoid, in this order (index = enum value).
enum class Bone : uint8_t {
    Hips,
    Spine,
    Chest,
    Head,
    UpperArmL,
    LowerArmL,
    UpperArmR,
    LowerArmR,
    UpperLegL,
    LowerLegL,
    UpperLegR,
    LowerLegR,
};
constexpr int kBoneCount = 12;
// "Hips", "Spine", ... "UpperArm.L" ...; -1 from boneIndex when the name is unknown.
const char* boneName(Bone bone);
int boneIndex(const std::string& name);

// Blend shapes: index 0 swells the belly, index 1 swells the bottom; weights 0..100.
constexpr int kBlendBelly = 0;
constexpr int kBlendBottom = 1;
constexpr int kBlendShapeCount = 2;

// Headgear drawn on a character's head, in the hat colour (the afro in the hair colour).
enum class HatStyle : uint8_t { None, Cap, TopHat, PartyHat, Crown, Afro, Headband };
constexpr int kHatStyleCount = 7;

struct SkinColors {
    glm::vec4 skin{1.0f, 0.80f, 0.64f, 1.0f};
    glm::vec4 shirt{0.20f, 0.62f, 1.0f, 1.0f};
    glm::vec4 shorts{0.22f, 0.25f, 0.45f, 1.0f};
    glm::vec4 shoes{0.98f, 0.98f, 0.98f, 1.0f};
    glm::vec4 hair{0.36f, 0.22f, 0.13f, 1.0f};
    glm::vec4 hat{0.9f, 0.2f, 0.2f, 1.0f};
};

// A humanoid about 1.8 units tall standing on the origin, facing +Z, its left side at -X. With
// every rotation identity it stands in an A pose (arms 45 degrees down). A bone's rotation is
// local: it turns the bone and everything below it about the bone's joint.
struct CharacterInstance {
    glm::mat4 model{1.0f};
    std::array<glm::quat, kBoneCount> boneRotations;
    std::array<float, kBlendShapeCount> blendWeights{0.0f, 0.0f};
    SkinColors colors;
    HatStyle hat = HatStyle::None;  // see appendCharacterHat (character.h)
    bool shadow = true;             // blob shadow on the ground below the hips
    float groundY = 0.0f;           // world height of the ground the shadow lies on
    float opacity = 1.0f;           // below 1 the character is drawn blended
    CharacterInstance() { boneRotations.fill(glm::quat(1, 0, 0, 0)); }
};

// ---- particles and labels ----------------------------------------------------------------------

enum class ParticleShape : uint8_t { Circle, Star, Spark };

// A camera-facing billboard, `size` units across.
struct Particle {
    glm::vec3 position{0.0f};
    float size = 0.2f;
    glm::vec4 color{1.0f};
    ParticleShape shape = ParticleShape::Circle;
    float rotationDegrees = 0.0f;  // turn in the screen plane
};

// Text in the world, `size` units high, centred on `position`. Billboarded text faces the
// camera; otherwise it lies in the XY plane facing -Z (read by a camera looking along +Z).
struct Label3D {
    glm::vec3 position{0.0f};
    std::string text;
    float size = 0.5f;
    glm::vec4 color{1.0f};
    bool billboard = true;
};

// ---- interface layer ---------------------------------------------------------------------------

// Interface items live on a 1080 x 1920 portrait canvas, origin at the top-left corner, +Y down.
// The canvas is scaled uniformly to fit the viewport and centred (letterboxed).
constexpr float kCanvasWidth = 1080.0f;
constexpr float kCanvasHeight = 1920.0f;

enum class FillMethod : uint8_t {
    Horizontal,  // shown from the left edge rightwards
    Vertical,    // shown from the bottom edge upwards
    Radial360,   // shown clockwise from the top
};

enum class UiKind : uint8_t {
    Rect,   // rounded rectangle (cornerRadius)
    Image,  // texture, tinted by color (no texture: plain rectangle)
    Icon,   // procedural icon shape filling the rectangle
    Text,   // text, see the text fields
};

enum class IconShape : uint8_t { Circle, Star, Coin, Heart, Hand, Arrow, Lock };

enum class TextAlign : uint8_t { Left, Center, Right };

// Stencil comparisons of the interface's masks, numbered as shader stencil comparisons count.
enum class StencilTest : uint8_t {
    Never = 1,
    Less,
    Equal,
    LessEqual,
    Greater,
    NotEqual,
    GreaterEqual,
    Always
};

struct UiItem {
    UiKind kind = UiKind::Rect;
    glm::vec2 center{540.0f, 960.0f};  // canvas units
    glm::vec2 size{100.0f, 100.0f};
    float rotationDegrees = 0.0f;  // clockwise on screen, about the centre
    glm::vec4 color{1.0f};
    float opacity = 1.0f;  // multiplies color.a
    float cornerRadius = 0.0f;
    int texture = 0;
    float fillAmount = 1.0f;
    FillMethod fillMethod = FillMethod::Horizontal;
    IconShape icon = IconShape::Circle;
    // Text: drawn on one line per '\n', vertically centred on `center`; alignment is about
    // center.x. fontSize is the line height in canvas units.
    std::string text;
    float fontSize = 64.0f;
    TextAlign align = TextAlign::Center;
    float outlineWidth = 0.0f;  // canvas units; 0 = no outline
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    // Masks. The item is drawn only where `stencilRef stencilTest stencil` holds (Always: no
    // test). A mask item (stencilWrite) also marks its shape in the stencil: an outermost one
    // (test Always) sets it to stencilRef + 1 on a stencil emptied first, a nested one adds one
    // where its test passes; without colorWrite it leaves the picture alone. So Equal 1 draws
    // inside an outermost mask and NotEqual 1 everywhere but inside it.
    StencilTest stencilTest = StencilTest::Always;
    int stencilRef = 0;
    bool stencilWrite = false;
    bool colorWrite = true;
};

struct UiLayer {
    std::vector<UiItem> items;  // drawn in order: later items on top
    float faderAlpha = 0.0f;    // full-screen black over everything, 0..1
};

// Convenience builders for interface items.
UiItem uiRect(glm::vec2 center, glm::vec2 size, glm::vec4 color, float cornerRadius = 0.0f);
UiItem uiImage(glm::vec2 center, glm::vec2 size, int texture, glm::vec4 tint = glm::vec4(1.0f));
UiItem uiIcon(IconShape shape, glm::vec2 center, glm::vec2 size, glm::vec4 color);
UiItem uiText(const std::string& text, glm::vec2 center, float fontSize, glm::vec4 color,
              TextAlign align = TextAlign::Center);

// ---- the frame ---------------------------------------------------------------------------------

// How finely a frame is drawn. A drawing size below the viewport's draws the frame into a
// smaller target and scales it up to the viewport; multisampling draws into a multisampled
// target and resolves it. Neither changes what the camera sees.
struct Quality {
    int renderWidth = 0;  // 0: the viewport's own size
    int renderHeight = 0;
    int msaaSamples = 0;  // samples per pixel; 0 = off (clamped to what the driver has)
    // Round meshes narrower on screen than this many (drawn) pixels take the low detail.
    float lowDetailPixels = 40.0f;
};

struct DrawList {
    Camera camera;
    Environment environment;
    Quality quality;
    std::vector<MeshInstance> meshes;
    std::vector<CharacterInstance> characters;
    std::vector<Particle> particles;
    std::vector<Label3D> labels;
    UiLayer ui;

    // Empties every list but keeps the camera, environment and quality (and the vectors'
    // storage).
    void clear() {
        meshes.clear();
        characters.clear();
        particles.clear();
        labels.clear();
        ui.items.clear();
        ui.faderAlpha = 0.0f;
    }
};

}  // namespace eng::sdl
