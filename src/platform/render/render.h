// The render model: what the scene looks like, as plain data a backend can draw.
//
// Nothing here talks to a graphics API. Renderers (meshes by name, skinned meshes with blend
// shapes, particle systems, 3D text) describe their look with materials, per-renderer property
// blocks and textures made at run time; RenderWorld keeps the scene-wide settings (fog, ambient
// colours, quality level, screen and rendering resolution, the camera the backend looks
// through) and collect() turns the live, active, enabled renderers into a snapshot list. The
// windowed backend draws that list; headless runs can inspect it.
//
// Shader properties are named as the game's shaders name them: "_Color" (tint), "_MainTex"
// (main texture), "_RampTex" (the sky's colour ramp), "_StencilComp" (interface masking).
#pragma once

#include "platform/base/curve.h"
#include "platform/core/fields.h"
#include "platform/base/math.h"
#include "platform/base/pointer_set.h"
#include "platform/core/module.h"
#include "platform/base/random.h"
#include "platform/core/scene.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng {

// ---- textures ------------------------------------------------------------------------------
// An RGBA texture. Made at run time (RenderWorld::createTexture) it holds its pixels, row 0 at
// the bottom; a named asset texture (RenderWorld::texture) has no pixels and is drawn by the
// backend from its file. apply() marks the pixels ready to upload (the version goes up).
class Texture2D {
  public:
    static constexpr int kMaxSize = 4096;
    Texture2D(uint64_t id, int width, int height, std::string name = {});

    uint64_t id() const { return id_; }
    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool isAsset() const { return width_ == 0; }

    // Out-of-range coordinates are ignored (set) or read as clear black (get).
    void setPixel(int x, int y, const Color& c);
    Color getPixel(int x, int y) const;
    void apply() { ++version_; }
    uint64_t version() const { return version_; }
    // RGBA bytes, width × height × 4, bottom row first.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

  private:
    uint64_t id_;
    std::string name_;
    int width_, height_;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 0;
};
using TextureRef = std::shared_ptr<Texture2D>;

// ---- property blocks -----------------------------------------------------------------------
// Shader property values by name: colours, textures, integers and floats.
class MaterialPropertyBlock {
  public:
    using Value = std::variant<Color, TextureRef, int, float>;

    void setColor(std::string_view name, const Color& c) { set(name, c); }
    void setTexture(std::string_view name, TextureRef t) { set(name, std::move(t)); }
    void setInt(std::string_view name, int v) { set(name, v); }
    void setFloat(std::string_view name, float v) { set(name, v); }

    bool has(std::string_view name) const { return values_.find(name) != values_.end(); }
    bool hasColor(std::string_view name) const;
    bool hasTexture(std::string_view name) const;
    Color getColor(std::string_view name, const Color& fallback = Color(1)) const;
    TextureRef getTexture(std::string_view name) const;  // nullptr when unset
    // Integers and floats read each other (floats truncated).
    int getInt(std::string_view name, int fallback = 0) const;
    float getFloat(std::string_view name, float fallback = 0) const;

    // Values of `other` replace those of the same name here.
    void merge(const MaterialPropertyBlock& other);
    void clear() { values_.clear(); }
    bool isEmpty() const { return values_.empty(); }
    const std::map<std::string, Value, std::less<>>& values() const { return values_; }

  private:
    void set(std::string_view name, Value v);
    std::map<std::string, Value, std::less<>> values_;
};

// ---- materials -----------------------------------------------------------------------------
// A shared look: shader name, transparency and shader properties. color() and mainTexture()
// are the "_Color" and "_MainTex" properties.
struct Material {
    std::string name;
    std::string shader = "standard";
    bool transparent = false;
    MaterialPropertyBlock properties;

    Color color() const { return properties.getColor("_Color", Color(1)); }
    void setColor(const Color& c) { properties.setColor("_Color", c); }
    TextureRef mainTexture() const { return properties.getTexture("_MainTex"); }
    void setMainTexture(TextureRef t) { properties.setTexture("_MainTex", std::move(t)); }
};
using MaterialRef = std::shared_ptr<Material>;

// Data: a material is its name (see RenderWorld::material) or an inline description object.
template <>
struct FieldTraits<MaterialRef> {
    static const char* expected() { return "a material name or {\"color\": ..., ...}"; }
    static bool read(MaterialRef& v, const Json& j, LoadContext& ctx, std::string& err);
    static void copy(const MaterialRef& s, MaterialRef& d, const CloneMap&) { d = s; }
};
// A material slot list: one material, or an array of them.
template <>
struct FieldTraits<std::vector<MaterialRef>> {
    static const char* expected() { return "a material or an array of materials"; }
    static bool read(std::vector<MaterialRef>& v, const Json& j, LoadContext& ctx,
                     std::string& err);
    static void copy(const std::vector<MaterialRef>& s, std::vector<MaterialRef>& d,
                     const CloneMap&) {
        d = s;
    }
};
// A texture is the name of an asset texture, or null.
template <>
struct FieldTraits<TextureRef> {
    static const char* expected() { return "a texture name, or null"; }
    static bool read(TextureRef& v, const Json& j, LoadContext& ctx, std::string& err);
    static void copy(const TextureRef& s, TextureRef& d, const CloneMap&) { d = s; }
};

// ---- render settings -----------------------------------------------------------------------
struct FogSettings {
    bool enabled = false;
    Color color{0.5f, 0.5f, 0.5f, 1};
    float start = 0;  // linear fog, distances from the camera
    float end = 300;
};

// What a quality level changes in the picture (the backend applies it each frame).
struct QualityLevel {
    std::string name;
    bool shadows = true;   // ground shadows under things that cast them
    int antiAliasing = 0;  // multisampling: samples per pixel; 0 = off
    // Round meshes narrower on screen than this many pixels are drawn with fewer sides: the
    // higher, the nearer the low detail starts.
    float lowDetailPixels = 40;
};

// Where the backend looks from; written by the camera each frame.
struct CameraView {
    Vec3 position{0, 1, -10};
    Quat rotation{1, 0, 0, 0};
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
};

struct RenderSettings {
    FogSettings fog;
    // Ambient light as a ramp from the sky down to the ground.
    Color ambientSky{0.8f, 0.85f, 1.0f, 1};
    Color ambientEquator{0.6f, 0.6f, 0.65f, 1};
    Color ambientGround{0.35f, 0.3f, 0.3f, 1};
    Color background{0.45f, 0.7f, 0.95f, 1};
    MaterialRef skybox;  // drawn behind everything when set
    Vec3 sunDirection{-0.3f, -1.0f, 0.5f};
    Color sunColor{1, 0.96f, 0.9f, 1};
};

// ---- renderers -----------------------------------------------------------------------------
// What every drawn component shares: the mesh, its materials (one per slot) and property
// blocks. Data fields: "mesh", "material" / "materials" (a material or a list), "color" (a
// tint multiplied into the material colour), "texture" (replaces the main texture),
// "transparent", "castShadows".
class Renderer : public Component {
    ENG_COMPONENT(Renderer)
  public:
    const std::string& mesh() const { return mesh_; }
    void setMesh(std::string mesh) { mesh_ = std::move(mesh); }

    // Shared materials: changing one changes every renderer that uses it.
    MaterialRef sharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    void setSharedMaterial(MaterialRef m);
    const std::vector<MaterialRef>& sharedMaterials() const { return materials_; }
    void setSharedMaterials(std::vector<MaterialRef> m) { materials_ = std::move(m); }
    // This renderer's own copy of its first material, made on the first call (a renderer with
    // no material gets a new default one); later changes to it show on this renderer only.
    MaterialRef material();

    // Property blocks override the materials' properties on this renderer only. The block for
    // every slot applies first, then the block for one slot.
    void setPropertyBlock(const MaterialPropertyBlock& block) { blocks_[-1] = block; }
    void setPropertyBlock(const MaterialPropertyBlock& block, int slot) { blocks_[slot] = block; }
    void getPropertyBlock(MaterialPropertyBlock& out) const;
    void getPropertyBlock(MaterialPropertyBlock& out, int slot) const;
    bool hasPropertyBlock() const { return !blocks_.empty(); }

    const Color& tint() const { return color_; }
    void setTint(const Color& c) { color_ = c; }
    bool castShadows() const { return castShadows_; }
    void setCastShadows(bool s) { castShadows_ = s; }

    // The properties the backend uses for material slot `slot`: material, then the blocks,
    // then the tint and texture fields.
    struct Look {
        std::string material;
        std::string shader;
        Color color{1};
        TextureRef texture;
        std::string textureName;  // an asset texture's name, if that is what is drawn
        bool transparent = false;
        MaterialPropertyBlock properties;  // everything, merged
    };
    Look look(int slot = 0) const;
    int slotCount() const { return materials_.empty() ? 1 : static_cast<int>(materials_.size()); }

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(FieldList<Renderer>& f);

  protected:
    std::string mesh_ = "box";
    std::vector<MaterialRef> materials_;
    MaterialRef instance_;  // made by material()
    Color color_{1};
    TextureRef texture_;
    bool transparent_ = false;
    bool castShadows_ = true;
    std::map<int, MaterialPropertyBlock> blocks_;
};

// A mesh by name: "box", "sphere", "capsule", "cylinder", "tile", "quad", "coin", "character"
// and the other shapes the backend knows (see knownMeshes()).
class MeshRenderer : public Renderer {
    ENG_COMPONENT(MeshRenderer)
  public:
    static void Describe(FieldList<MeshRenderer>& f) { f.inherit<Renderer>(); }
};

// A deformable mesh ("character" by default) with blend-shape weights by index and the bone
// pose of the Animator on its object or a parent. On the character, shape 0 is the belly,
// 1 the bottom and 2 the chest; weights run 0..100 (values outside are kept as given).
// The character's look is its material: "_Color" is the shirt, and the optional properties
// below colour the other parts and put on headgear, so a skin is one material:
//   {"color": "#3C8CF0", "properties": {"_ShortsColor": "#222244", "_Hat": 2, ...}}
inline constexpr const char* kCharacterSkinColor = "_SkinColor";
inline constexpr const char* kCharacterShortsColor = "_ShortsColor";
inline constexpr const char* kCharacterShoesColor = "_ShoesColor";
inline constexpr const char* kCharacterHairColor = "_HairColor";
inline constexpr const char* kCharacterHatColor = "_HatColor";
// 0 none, 1 cap, 2 top hat, 3 party hat, 4 crown, 5 afro (hair colour), 6 headband.
inline constexpr const char* kCharacterHat = "_Hat";
// A skinned model's bones as posed from above the render model (by the animator): each bone's
// local rotation, and position where its clip moves it, by bone name. The render model draws
// the pose of the nearest source among the renderer's object and its parents.
struct BonePose {
    Quat rotation{1, 0, 0, 0};
    Vec3 position{0, 0, 0};
    bool hasPosition = false;
};
using Pose = std::map<std::string, BonePose, std::less<>>;

class PoseSource {
  public:
    virtual const Pose& pose() const = 0;

  protected:
    virtual ~PoseSource() = default;
};

class SkinnedMeshRenderer : public Renderer {
    ENG_COMPONENT(SkinnedMeshRenderer)
  public:
    static constexpr int kMaxBlendShapes = 16;
    SkinnedMeshRenderer() { mesh_ = "character"; }

    // Indices outside 0..kMaxBlendShapes-1 are ignored; unset shapes weigh 0.
    void setBlendShapeWeight(int index, float weight);
    float blendShapeWeight(int index) const;
    const std::vector<float>& blendShapeWeights() const { return blendWeights_; }

    static void Describe(FieldList<SkinnedMeshRenderer>& f);

  private:
    std::vector<float> blendWeights_;
};

// ---- particles -----------------------------------------------------------------------------
struct Particle {
    Vec3 position;  // world space
    Vec3 velocity;
    float age = 0;
    float lifetime = 1;
    float size = 0.1f;
    Color color{1};
};

// A particle effect. Emitter settings are data; the simulation runs on game time with the
// system's own generator, so a headless run gives the same particles every time without drawing
// on the game's random sequence. A nonzero "seed" restarts the generator at every play (the same
// particles each time); with 0 it is seeded once from the run's seed and the system's turn
// among the systems that emitted so far. Data fields: "playOnAwake", "loop", "duration", "rate",
// "burstCount", "lifetime", "startSpeed", "startSize", "endSize", "startColor", "endColor",
// "colorOverLifetime" (a gradient), "shape" ("sphere" | "cone"), "radius", "coneAngle",
// "gravity" (× 9.81 down), "maxParticles", "seed". Without a gradient the colour runs from
// startColor to endColor.
class ParticleSystem : public Component {
    ENG_COMPONENT(ParticleSystem)
  public:
    enum class Shape { Sphere, Cone };

    // Emitter settings (designer data).
    bool playOnAwake = true;
    bool loop = false;
    float duration = 1;  // seconds of emission per play (per cycle when looping)
    float rate = 10;     // particles per second while emitting
    int burstCount = 0;  // particles emitted at once at the start of each cycle
    float lifetime = 1;
    float startSpeed = 2;
    float startSize = 0.2f;
    float endSize = 0.2f;
    Color startColor{1};
    Color endColor{1};
    Gradient colorOverLifetime;  // when it has keys: startColor × gradient(age / lifetime)
    Shape shape = Shape::Sphere;
    float radius = 0.1f;   // emission volume (sphere) or base disc (cone)
    float coneAngle = 25;  // degrees around the object's forward axis
    float gravity = 0;
    int maxParticles = 500;
    int seed = 0;

    // Starts emitting (restarting the cycle). Particles already alive go on.
    void play();
    // Stops emitting; particles alive finish their lives unless `clearParticles` is set.
    void stop(bool clearParticles = false);
    void stopEmitting() { stop(false); }
    void clear() { particles_.clear(); }
    // Emitting, or (for a finished non-looping play) particles still alive.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    // Emits `count` particles at once, playing or not.
    void emit(int count);
    const std::vector<Particle>& particles() const { return particles_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }

    // Advances the simulation (RenderWorld calls it each frame).
    void simulate(float dt);

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(FieldList<ParticleSystem>& f);

  private:
    void emitOne();
    void seedGenerator();
    Random rng_;
    bool seeded_ = false;
    bool playing_ = false;
    bool emitting_ = false;
    float cycleTime_ = 0;
    float emitDebt_ = 0;
    std::vector<Particle> particles_;
};

// A 3D text label. Data fields: "text", "size" (world height of a line), "color".
class TextMesh : public Component {
    ENG_COMPONENT(TextMesh)
  public:
    std::string text;
    float size = 1;
    Color color{1};

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(FieldList<TextMesh>& f) {
        f.add("text", &TextMesh::text)
            .add("size", &TextMesh::size)
            .rangeAbove(0, 1e6)
            .add("color", &TextMesh::color);
    }
};

// ---- snapshot ------------------------------------------------------------------------------
struct BoneSample {
    std::string name;
    Quat rotation{1, 0, 0, 0};  // local
    Vec3 position{0, 0, 0};     // local, when hasPosition
    bool hasPosition = false;
};

struct DrawItem {
    enum class Kind { Mesh, Particles, Text };
    Kind kind = Kind::Mesh;
    uint64_t objectId = 0;
    std::string objectName;
    int layer = 0;
    Mat4 world{1};
    // Mesh
    std::string mesh;
    std::vector<Renderer::Look> surfaces;  // one per material slot
    bool castShadows = true;
    std::vector<float> blendWeights;
    std::vector<BoneSample> bones;
    // Particles (world space)
    std::vector<Particle> particles;
    // Text
    std::string text;
    float textSize = 1;
    Color textColor{1};
};

struct RenderSnapshot {
    uint64_t frame = 0;
    double time = 0;
    RenderSettings settings;
    CameraView camera;
    int renderWidth = 0, renderHeight = 0;
    int nativeWidth = 0, nativeHeight = 0;  // the screen the rendering resolution is a share of
    QualityLevel quality;
    bool clearRequested = false;  // clear the target once before drawing
    // Drawn between physics steps (collect(true)): how far the camera's drawn position lies from
    // its own, in world units; a backend that builds its view from the camera adds it.
    Vec3 cameraShift{0, 0, 0};
    std::vector<DrawItem> items;
};

// ---- module --------------------------------------------------------------------------------
class RenderWorld : public Module {
  public:
    explicit RenderWorld(Engine& engine);
    ~RenderWorld() override;

    RenderSettings& settings() { return settings_; }
    const RenderSettings& settings() const { return settings_; }
    FogSettings& fog() { return settings_.fog; }
    CameraView& camera() { return camera_; }
    const CameraView& camera() const { return camera_; }

    // ---- quality ----
    // Levels 0..N-1; by default "Low" (no shadows, low detail from 120 px, no multisampling),
    // "Medium" (shadows, low detail from 40 px) and "High" (shadows, low detail from 12 px,
    // 4x multisampling). Starts at "High".
    const std::vector<QualityLevel>& qualityLevels() const { return quality_; }
    const QualityLevel& quality() const { return quality_[static_cast<size_t>(qualityIndex_)]; }
    void setQualityLevels(std::vector<QualityLevel> levels);
    int qualityLevel() const { return qualityIndex_; }
    // Clamped into range. The flag mirrors engines where some changes wait for a reload.
    void setQualityLevel(int level, bool applyExpensiveChanges = true);

    // ---- screen ----
    // The device's screen (set by the backend; portrait 540 × 960 by default), the resolution
    // the game asked for, and the resolution frames are rendered at. A new native size (a
    // window resized) keeps the screen and rendering resolutions' shares of the native one.
    void setNativeScreenSize(int width, int height);
    int nativeWidth() const { return nativeW_; }
    int nativeHeight() const { return nativeH_; }
    void setScreenResolution(int width, int height, bool fullScreen);
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    bool fullScreen() const { return fullScreen_; }
    void setRenderingResolution(int width, int height);
    int renderWidth() const { return renderW_; }
    int renderHeight() const { return renderH_; }
    // Rendering width (height) over the native width (height); 1 = full resolution.
    float renderScale() const {
        return static_cast<float>(renderW_) / static_cast<float>(nativeW_);
    }
    float renderScaleY() const {
        return static_cast<float>(renderH_) / static_cast<float>(nativeH_);
    }
    // Asks the backend to clear the target once (colour and depth) before the next frame.
    void requestClear() { clearRequested_ = true; }

    // ---- assets ----
    // A texture made at run time, width and height clamped to 1..Texture2D::kMaxSize.
    TextureRef createTexture(int width, int height, std::string name = {});
    // The named asset texture (one shared entry per name).
    TextureRef texture(std::string_view name);
    // Materials by name: those added here, else data files "materials/<name>.json" (or the
    // path as given) with {"shader", "color", "texture", "transparent", "properties": {...}}.
    void addMaterial(MaterialRef m);
    MaterialRef material(std::string_view name, std::string* error = nullptr);
    // Builds a material from its JSON description; false with `error` on a bad entry.
    bool parseMaterial(const Json& j, Material& out, std::string& error);
    static const std::vector<std::string>& knownMeshes();

    // ---- snapshot ----
    // The live, active, enabled renderers, particle systems and texts, and the settings.
    // Clears the pending clear request.
    //
    // With `betweenSteps`, what physics moves is drawn where it is at the frame's moment
    // between the last two physics steps (the game's time lags the last step's by less than a
    // step): a body, and everything under it, is drawn at its pose before the last step moved
    // on towards its pose after it. Frames then show motion at the display's rate, not only on
    // the 50 steps a second. The camera moves with the body of its anchor (snapshot's
    // cameraShift and camera). Nothing in the game changes; the pose a body's game code gave it
    // since the step is drawn as it is.
    RenderSnapshot collect(bool betweenSteps = false);
    // The object whose body the camera moves with when drawn between steps (a camera that
    // follows the runner); nullptr for none. Set each frame by whoever places the camera.
    void setCameraAnchor(Object* anchor) { cameraAnchor_ = anchor; }

    // ---- module hooks ----
    void afterLateUpdate(double dt) override;  // particle simulation
    void add(Component& c);
    void remove(Component& c);
    void componentDestroyed(Component& c) override { remove(c); }
    uint64_t nextParticleSerial() { return particleSerial_++; }

  private:
    Engine& engine_;
    RenderSettings settings_;
    CameraView camera_;
    std::vector<QualityLevel> quality_;
    int qualityIndex_ = 2;
    int nativeW_ = 540, nativeH_ = 960;
    int screenW_ = 540, screenH_ = 960;
    bool fullScreen_ = true;
    int renderW_ = 540, renderH_ = 960;
    bool clearRequested_ = false;
    Ref<Object> cameraAnchor_;
    uint64_t nextTextureId_ = 1;
    uint64_t particleSerial_ = 1;
    std::map<std::string, TextureRef, std::less<>> namedTextures_;
    std::map<std::string, MaterialRef, std::less<>> materials_;
    std::vector<Component*> drawables_;  // registered while active and enabled
    // The same set for a constant-time "already registered?": a level registers a thousand,
    // and every component destroyed is asked about.
    PointerSet drawableSet_;
    std::vector<ParticleSystem*> particleSystems_;  // the drawables that simulate
};

void registerRenderTypes(TypeRegistry& registry);
}  // namespace eng
