/*
 * Turns the scene's drawable components into a plain RenderSnapshot and keeps the materials,
 * textures and particles behind it. Meshes, particle systems and texts join RenderWorld in
 * OnEnable and leave it in OnDisable; afterLateUpdate then advances the particles, and collect
 * copies what is live, resolving every mesh slot through Renderer::look. Materials and named
 * textures are shared through RenderWorld's maps, which the FieldTraits readers at the end use
 * while data loads. When the engine has no RenderWorld, components skip registration and the
 * readers build unshared objects from the data alone.
 */
#include "platform/render/render.h"

#include "platform/base/paths.h"

#include "platform/core/data.h"
#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/physics/physics.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace eng {

RenderWorld& Component::render() const { return engine().get<RenderWorld>(); }

namespace {

// Clamping comes first so the rounded value fits a byte; 0.5 gives 127.5, which lround takes away
// from zero to 128.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::lround(clamp01(v) * 255.0f)); }

// Parses a material description; textures are looked up through `textureOf`.
template <class TextureOf>
bool parseMaterialWith(const Json& j, Material& out, std::string& error, TextureOf textureOf) {
    // On failure `error` names the key at fault and `out` keeps whatever was read before it, so
    // callers drop the material when this returns false.
    if (!j.is_object()) {
        error = "expected a material object";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        // Returns false itself, so a branch can report the key and leave the parse in one
        // statement.
        auto bad = [&](const char* expected) {
            error = k + ": expected " + expected;
            return false;
        };
        if (k == "name") {
            if (!it->is_string()) return bad("a string");
            out.name = it->get<std::string>();
        } else if (k == "shader") {
            if (!it->is_string()) return bad("a string");
            out.shader = it->get<std::string>();
        } else if (k == "transparent") {
            if (!it->is_boolean()) return bad("true or false");
            out.transparent = it->get<bool>();
        } else if (k == "color") {
            Color c;
            if (!readColor(*it, c)) return bad("a colour: [r,g,b(,a)] or \"#RRGGBB(AA)\"");
            out.setColor(c);
        } else if (k == "texture") {
            // A null texture leaves the material's current one in place rather than clearing it.
            if (it->is_null()) continue;
            if (!it->is_string()) return bad("a texture name");
            out.setMainTexture(textureOf(it->get<std::string>()));
        } else if (k == "properties") {
            if (!it->is_object()) return bad("an object of shader property -> value");
            for (auto p = it->begin(); p != it->end(); ++p) {
                Color c;
                // The order of these tests decides the stored type. Integers go first because
                // is_number() is true for them too: 2 is stored as an int, 2.0 as a float. A
                // string without a leading '#' is a texture name, so "red" is looked up as a
                // texture and never as a colour; what is left must read as a colour.
                if (p->is_number_integer()) {
                    out.properties.setInt(p.key(), p->get<int>());
                } else if (p->is_number()) {
                    out.properties.setFloat(p.key(), p->get<float>());
                } else if (p->is_string() && !p->get<std::string>().empty() &&
                           p->get<std::string>()[0] != '#') {
                    out.properties.setTexture(p.key(), textureOf(p->get<std::string>()));
                } else if (readColor(*p, c)) {
                    out.properties.setColor(p.key(), c);
                } else {
                    error =
                        "properties." + p.key() + ": expected a number, a colour or a texture name";
                    return false;
                }
            }
        } else if (k != "comment") {
            // Unknown keys are errors, so a misspelt key is reported instead of ignored; "comment"
            // is the one key that is skipped.
            return bad("one of name, shader, color, texture, transparent, properties");
        }
    }
    return true;
}

// For loading without a RenderWorld: the texture carries only its name, with id 0 and no pixels.
// Every call makes a new object, so equal names do not share one here.
TextureRef looseTexture(std::string_view name) {
    return std::make_shared<Texture2D>(0, 0, 0, std::string(name));
}

}  // namespace

// ---- textures ------------------------------------------------------------------------------
Texture2D::Texture2D(uint64_t id, int width, int height, std::string name)
    : id_(id),
      name_(std::move(name)),
      width_(std::clamp(width, 0, kMaxSize)),
      height_(std::clamp(height, 0, kMaxSize)) {
    // If one side is zero both become zero, so a 5 x 0 request is stored as 0 x 0 and the size
    // always matches the pixel buffer.
    if (width_ == 0 || height_ == 0) width_ = height_ = 0;
    // Four bytes per pixel, all zero to begin with (transparent black). The sides are widened to
    // size_t before multiplying so that the product is not computed in int.
    pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
}

void Texture2D::setPixel(int x, int y, const Color& c) {
    // Writes outside the texture are ignored; on a 0 x 0 texture that is every write.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // Rows follow one another without padding: in a texture 4 wide, pixel (1, 2) starts at (2 * 4
    // + 1) * 4 = 36. getPixel must use the same layout.
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    pixels_[i] = toByte(c.r);
    pixels_[i + 1] = toByte(c.g);
    pixels_[i + 2] = toByte(c.b);
    pixels_[i + 3] = toByte(c.a);
}

// Gives back the stored bytes, not the exact colour that was set: a channel written as 0.5 reads
// as 128 / 255, about 0.502. Outside the texture the result is all zero.
Color Texture2D::getPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Color(0);
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    return Color(pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]) / 255.0f;
}

// ---- property blocks -----------------------------------------------------------------------
void MaterialPropertyBlock::set(std::string_view name, Value v) {
    // Looks up by view first, so a key string is built only for a name not yet present. A name
    // holds one value of one type: setting a float over a colour makes getColor return its
    // fallback from then on.
    auto it = values_.find(name);
    if (it == values_.end())
        values_.emplace(std::string(name), std::move(v));
    else
        it->second = std::move(v);
}

bool MaterialPropertyBlock::hasColor(std::string_view name) const {
    auto it = values_.find(name);
    return it != values_.end() && std::holds_alternative<Color>(it->second);
}

bool MaterialPropertyBlock::hasTexture(std::string_view name) const {
    auto it = values_.find(name);
    // True for a stored null reference as well, which getTexture alone cannot tell from a missing
    // name.
    return it != values_.end() && std::holds_alternative<TextureRef>(it->second);
}

Color MaterialPropertyBlock::getColor(std::string_view name, const Color& fallback) const {
    auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    if (const Color* c = std::get_if<Color>(&it->second)) return *c;
    return fallback;
}

TextureRef MaterialPropertyBlock::getTexture(std::string_view name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return nullptr;
    if (const TextureRef* t = std::get_if<TextureRef>(&it->second)) return *t;
    return nullptr;
}

// Numbers convert between int and float on reading, since data may write either form. A float is
// cut towards zero: 2.9 reads as 2 and -2.9 as -2. Colours and textures give the fallback.
int MaterialPropertyBlock::getInt(std::string_view name, int fallback) const {
    auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    if (const int* i = std::get_if<int>(&it->second)) return *i;
    if (const float* f = std::get_if<float>(&it->second)) return static_cast<int>(*f);
    return fallback;
}

float MaterialPropertyBlock::getFloat(std::string_view name, float fallback) const {
    auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    if (const float* f = std::get_if<float>(&it->second)) return *f;
    if (const int* i = std::get_if<int>(&it->second)) return static_cast<float>(*i);
    return fallback;
}

// Values in `other` win over those of the same name here, even when the type differs; names found
// only here stay. Renderer::look relies on this to layer its blocks.
void MaterialPropertyBlock::merge(const MaterialPropertyBlock& other) {
    for (const auto& [name, v] : other.values_) set(name, v);
}

// ---- renderers -----------------------------------------------------------------------------
void Renderer::Describe(FieldList<Renderer>& f) {
    // "material" and "materials" fill the same list. Its reader accepts a single value or an array
    // and clears the list first, so if data gives both, the one applied later replaces the other.
    f.add("mesh", &Renderer::mesh_)
        .add("material", &Renderer::materials_)
        .add("materials", &Renderer::materials_)
        .add("color", &Renderer::color_)
        .add("texture", &Renderer::texture_)
        .add("transparent", &Renderer::transparent_)
        .add("castShadows", &Renderer::castShadows_);
}

// Replaces slot 0 only; further slots keep their materials. The private copy is dropped so that
// the next material() call copies the new material instead of returning the old copy.
void Renderer::setSharedMaterial(MaterialRef m) {
    if (materials_.empty())
        materials_.push_back(std::move(m));
    else
        materials_[0] = std::move(m);
    instance_.reset();
}

// Gives this renderer a material of its own to change: the first call copies the shared one into
// slot 0, so edits do not reach other renderers using it. Textures inside the copy are still
// shared by reference.
MaterialRef Renderer::material() {
    // The copy is reused only while it still sits in slot 0. If the list was filled anew in the
    // meantime, a fresh copy is made from what is there now.
    if (instance_ && !materials_.empty() && materials_[0] == instance_) return instance_;
    const MaterialRef shared = sharedMaterial();
    instance_ = shared ? std::make_shared<Material>(*shared) : std::make_shared<Material>();
    if (shared) instance_->name = shared->name + " (Instance)";
    if (materials_.empty())
        materials_.push_back(instance_);
    else
        materials_[0] = instance_;
    return instance_;
}

void Renderer::getPropertyBlock(MaterialPropertyBlock& out) const {
    // Key -1 holds the block for the whole renderer; keys from 0 up belong to single slots. `out`
    // is overwritten, not merged, and comes back empty when no block was set.
    auto it = blocks_.find(-1);
    out = it == blocks_.end() ? MaterialPropertyBlock() : it->second;
}

void Renderer::getPropertyBlock(MaterialPropertyBlock& out, int slot) const {
    auto it = blocks_.find(slot);
    out = it == blocks_.end() ? MaterialPropertyBlock() : it->second;
}

// Resolves what a slot is drawn with, later layers winning: the material's properties, the block
// for the whole renderer, the slot's own block, then the renderer's texture. The renderer's colour
// does not replace "_Color" but multiplies it: (1, 0.5, 0, 1) tinted by (0.5, 1, 1, 1) gives (0.5,
// 0.5, 0, 1).
Renderer::Look Renderer::look(int slot) const {
    Look l;
    MaterialRef m;
    // Slots past the end use the last material: with two materials, slot 3 takes index 1. The
    // slot's block further down is still looked up under the unclamped number.
    if (!materials_.empty())
        m = materials_[static_cast<size_t>(
            std::clamp(slot, 0, static_cast<int>(materials_.size()) - 1))];
    if (m) {
        l.material = m->name;
        l.shader = m->shader;
        l.transparent = m->transparent;
        l.properties = m->properties;
    } else {
        l.shader = "standard";
    }
    if (auto all = blocks_.find(-1); all != blocks_.end()) l.properties.merge(all->second);
    // Without the slot >= 0 test, a call with -1 would find the whole-renderer block here and
    // merge it a second time.
    if (auto one = blocks_.find(slot); slot >= 0 && one != blocks_.end())
        l.properties.merge(one->second);
    if (texture_) l.properties.setTexture("_MainTex", texture_);
    // The tinted result goes to l.color only; "_Color" inside l.properties keeps the untinted
    // value, so applying color_ to l.color again would tint twice.
    l.color = l.properties.getColor("_Color", Color(1)) * color_;
    l.texture = l.properties.getTexture("_MainTex");
    if (l.texture && l.texture->isAsset()) l.textureName = l.texture->name();
    // The renderer's flag can turn transparency on but cannot turn off a transparent material's.
    l.transparent = l.transparent || transparent_;
    return l;
}

void Renderer::OnEnable() {
    // Uses find and tests the result, so a renderer can be enabled in an engine that has no
    // RenderWorld; it is then simply not collected.
    if (auto* w = engine().find<RenderWorld>()) w->add(*this);
}

void Renderer::OnDisable() {
    if (auto* w = engine().find<RenderWorld>()) w->remove(*this);
}

void SkinnedMeshRenderer::Describe(FieldList<SkinnedMeshRenderer>& f) {
    f.inherit<Renderer>().add("blendShapeWeights", &SkinnedMeshRenderer::blendWeights_);
}

// The list grows on demand and fills the gap with zeros: setting index 3 on an empty list makes
// four entries, the first three 0. Indices outside 0 to kMaxBlendShapes - 1 are ignored, which
// bounds that growth.
void SkinnedMeshRenderer::setBlendShapeWeight(int index, float weight) {
    if (index < 0 || index >= kMaxBlendShapes) return;
    if (static_cast<int>(blendWeights_.size()) <= index)
        blendWeights_.resize(static_cast<size_t>(index) + 1, 0.0f);
    blendWeights_[static_cast<size_t>(index)] = weight;
}

float SkinnedMeshRenderer::blendShapeWeight(int index) const {
    // A weight that was never set lies past the end of the list and reads as 0, the value the gap
    // would be filled with.
    if (index < 0 || index >= static_cast<int>(blendWeights_.size())) return 0;
    return blendWeights_[static_cast<size_t>(index)];
}

// ---- particles -----------------------------------------------------------------------------
void ParticleSystem::Describe(FieldList<ParticleSystem>& f) {
    f.add("playOnAwake", &ParticleSystem::playOnAwake)
        .add("loop", &ParticleSystem::loop)
        .add("duration", &ParticleSystem::duration)
        .add("rate", &ParticleSystem::rate)
        .range(0, 10000)
        .add("burstCount", &ParticleSystem::burstCount)
        .range(0, 10000)
        .add("lifetime", &ParticleSystem::lifetime)
        .add("startSpeed", &ParticleSystem::startSpeed)
        .add("startSize", &ParticleSystem::startSize)
        .add("endSize", &ParticleSystem::endSize)
        .add("startColor", &ParticleSystem::startColor)
        .add("endColor", &ParticleSystem::endColor)
        .add("colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .addEnum("shape", &ParticleSystem::shape, {"sphere", "cone"})
        .add("radius", &ParticleSystem::radius)
        .add("coneAngle", &ParticleSystem::coneAngle)
        .add("gravity", &ParticleSystem::gravity)
        .add("maxParticles", &ParticleSystem::maxParticles)
        .range(0, 100000)
        .add("seed", &ParticleSystem::seed)
        .method("Play", &ParticleSystem::play)
        .method("Stop", &ParticleSystem::stopEmitting);
}

// Runs its body once per system unless play() reseeds. Without a fixed seed, later plays therefore
// carry on the same random stream and give different particles each time.
void ParticleSystem::seedGenerator() {
    if (seeded_) return;
    seeded_ = true;
    if (seed != 0) {
        rng_.seed(static_cast<uint64_t>(seed));
        return;
    }
    // Without a seed of its own: the run's seed mixed with this system's turn among the
    // systems that emitted so far.
    const uint64_t run = engine().services().random ? engine().services().random->currentSeed() : 0;
    auto* world = engine().find<RenderWorld>();
    // The turn is taken at the first emission, not at creation, so repeating a run needs both the
    // same run seed and the same order of first emissions.
    const uint64_t serial = world ? world->nextParticleSerial() : 0;
    rng_.seed(run ^ (serial * 0x9E3779B97F4A7C15ull) ^ 0x5DEECE66Dull);
}

// Restarts the cycle and fires the initial burst. Particles still alive from an earlier play stay
// and count towards maxParticles.
void ParticleSystem::play() {
    if (!isActiveAndEnabled()) return;
    if (seed != 0) {
        // A fixed seed gives the same particles on every play.
        rng_.seed(static_cast<uint64_t>(seed));
        // Marks the generator as seeded so that the seedGenerator() call below returns at once.
        seeded_ = true;
    }
    seedGenerator();
    playing_ = true;
    emitting_ = true;
    cycleTime_ = 0;
    emitDebt_ = 0;
    emit(burstCount);
}

// Without clearParticles the living particles go on moving and fading in simulate(), which looks
// at emitting_ only to decide on new ones.
void ParticleSystem::stop(bool clearParticles) {
    playing_ = false;
    emitting_ = false;
    if (clearParticles) particles_.clear();
}

void ParticleSystem::emit(int count) {
    seedGenerator();
    for (int i = 0; i < count; ++i) emitOne();
}

void ParticleSystem::emitOne() {
    // At the limit new particles are dropped, not queued: the caller still counts them as emitted,
    // so no backlog bursts out once room appears.
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    // The number and order of random draws below are part of the result: adding or swapping one
    // changes the particles that a given seed produces.
    const Transform& t = transform();
    Particle p;
    Vec3 dir;
    Vec3 offset;
    if (shape == Shape::Cone) {
        // A direction inside the cone around forward (+Z), leaving a disc of `radius`.
        const float cosMax = std::cos(std::clamp(coneAngle, 0.0f, 90.0f) * kDeg2Rad);
        // Drawing the cosine evenly, rather than the angle, spreads directions evenly over the
        // cone's solid angle instead of crowding them at the axis. With coneAngle 60, cosMax is
        // 0.5, and a draw of 0.5 gives cosT 0.75, about 41 degrees off the axis.
        const float cosT = lerpUnclamped(cosMax, 1.0f, rng_.value());
        // Rounding can push cosT * cosT slightly above 1; the max keeps the square root from
        // turning that into NaN.
        const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
        const float phi = rng_.range(0.0f, 2.0f * kPi);
        dir = Vec3(sinT * std::cos(phi), sinT * std::sin(phi), cosT);
        const Vec2 disc = rng_.insideUnitCircle() * radius;
        offset = Vec3(disc.x, disc.y, 0);
    } else {
        dir = rng_.onUnitSphere();
        // Starts along its own direction of flight, so particles move straight out from the
        // centre. The distance, not the volume, is drawn evenly, which makes them denser towards
        // the middle.
        offset = dir * (radius * rng_.value());
    }
    const Quat rot = t.rotation();
    // Position and velocity are stored in world space, so particles do not follow the emitter
    // after birth. Only its position and rotation are used here; its scale does not widen the
    // radius.
    p.position = t.position() + rot * offset;
    p.velocity = rot * dir * startSpeed;
    // The lower bound matters because simulate() divides the age by the lifetime.
    p.lifetime = std::max(lifetime, 1e-3f);
    p.size = startSize;
    p.color = startColor;
    particles_.push_back(p);
}

// Moves the living particles first and emits afterwards, so a new particle stays at its starting
// point until the next call.
void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    // `gravity` is a multiplier of 9.81, and the fall is added to the velocity before the position
    // uses it. From rest with gravity 1 and dt 0.1, the velocity becomes -0.981 and the particle
    // drops 0.0981.
    const Vec3 fall(0, -9.81f * gravity * dt, 0);
    const bool graded =
        !colorOverLifetime.colorKeys().empty() || !colorOverLifetime.alphaKeys().empty();
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity += fall;
        p.position += p.velocity * dt;
        const float f = clamp01(p.age / p.lifetime);
        // Size and colour are worked out anew from the system's current fields, so changing
        // startSize or endColor also affects particles already flying.
        p.size = lerpUnclamped(startSize, endSize, f);
        // With gradient keys the gradient tints startColor and endColor is unused; without keys
        // the colour runs straight from startColor to endColor.
        p.color = graded ? startColor * colorOverLifetime.evaluate(f)
                         : startColor + (endColor - startColor) * f;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    if (emitting_) {
        // The minimum length guarantees progress: with a zero-length cycle, a looping system would
        // take steps of 0 and never use up `left`.
        const float cycle = std::max(duration, 0.01f);
        float left = dt;
        // Emission follows the cycle: a looping system bursts again at each new cycle.
        while (left > 0 && emitting_) {
            // A step stops at the end of the cycle, so one long frame is split there. With
            // duration 1, cycleTime_ 0.9 and dt 0.25, a looping system emits for 0.1, bursts, then
            // emits for the remaining 0.15.
            const float step = std::min(left, cycle - cycleTime_);
            // The debt carries fractions of a particle between frames, keeping the rate right at
            // any frame length: rate 10 and dt 0.25 add 2.5, so from zero two are emitted and 0.5
            // is left over.
            emitDebt_ += rate * step;
            while (emitDebt_ >= 1.0f) {
                emitOne();
                emitDebt_ -= 1.0f;
            }
            cycleTime_ += step;
            left -= step;
            // The small tolerance treats a cycle that rounding left just short of its end as
            // finished, instead of leaving a sliver for another step.
            if (cycleTime_ >= cycle - 1e-6f) {
                if (loop) {
                    cycleTime_ = 0;
                    emit(burstCount);
                } else {
                    emitting_ = false;
                }
            }
        }
    }
    // Playing lasts beyond emission, until the last particle has expired.
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::OnEnable() {
    // Registers before playing, although the opening burst is emitted within OnEnable and does not
    // wait for the first simulate().
    if (auto* w = engine().find<RenderWorld>()) w->add(*this);
    if (playOnAwake) play();
}

void ParticleSystem::OnDisable() {
    if (auto* w = engine().find<RenderWorld>()) w->remove(*this);
    // Clears the particles too, so enabling the system again does not bring back old ones frozen
    // in mid-air.
    stop(true);
}

void TextMesh::OnEnable() {
    if (auto* w = engine().find<RenderWorld>()) w->add(*this);
}

void TextMesh::OnDisable() {
    if (auto* w = engine().find<RenderWorld>()) w->remove(*this);
}

// ---- module --------------------------------------------------------------------------------
RenderWorld::RenderWorld(Engine& engine) : engine_(engine) {
    quality_ = {{"Low", false, 0, 120}, {"Medium", true, 0, 40}, {"High", true, 4, 12}};
}

RenderWorld::~RenderWorld() = default;

void RenderWorld::setQualityLevels(std::vector<QualityLevel> levels) {
    // An empty list is refused because the current index must point at a level, and the clamp
    // below needs at least one. When the list shrinks from three to two, index 2 becomes 1.
    if (levels.empty()) return;
    quality_ = std::move(levels);
    qualityIndex_ = std::clamp(qualityIndex_, 0, static_cast<int>(quality_.size()) - 1);
}

// The level is clamped rather than rejected. The second parameter is accepted but has no effect.
void RenderWorld::setQualityLevel(int level, bool) {
    qualityIndex_ = std::clamp(level, 0, static_cast<int>(quality_.size()) - 1);
}

// Keeps the screen and rendering sizes at the same share of the native size: a rendering width of
// 540 on a native width of 1080 becomes 360 when the native width changes to 720.
void RenderWorld::setNativeScreenSize(int width, int height) {
    const int w = std::max(1, width), h = std::max(1, height);
    const auto share = [](int part, int whole, int size) {
        // A size equal to the native one takes the new value exactly, with no division and
        // rounding that could lose a pixel.
        if (part == whole) return size;
        return std::max(1, static_cast<int>(static_cast<double>(part) / whole * size));
    };
    screenW_ = share(screenW_, nativeW_, w);
    screenH_ = share(screenH_, nativeH_, h);
    renderW_ = share(renderW_, nativeW_, w);
    renderH_ = share(renderH_, nativeH_, h);
    // The native size is stored last, since every share above is measured against the old one.
    nativeW_ = w;
    nativeH_ = h;
}

void RenderWorld::setScreenResolution(int width, int height, bool fullScreen) {
    screenW_ = std::max(1, width);
    screenH_ = std::max(1, height);
    fullScreen_ = fullScreen;
}

void RenderWorld::setRenderingResolution(int width, int height) {
    renderW_ = std::max(1, width);
    renderH_ = std::max(1, height);
}

// Makes a writable texture of at least 1 x 1 with its own id. It is not entered in namedTextures_,
// so texture() with the same name returns a different object.
TextureRef RenderWorld::createTexture(int width, int height, std::string name) {
    return std::make_shared<Texture2D>(nextTextureId_++, std::clamp(width, 1, Texture2D::kMaxSize),
                                       std::clamp(height, 1, Texture2D::kMaxSize), std::move(name));
}

// Returns one shared object per name, so equal names give equal references and ids. No file is
// read: the texture is created with size 0 x 0 and an unknown name is not an error here.
TextureRef RenderWorld::texture(std::string_view name) {
    auto it = namedTextures_.find(name);
    if (it != namedTextures_.end()) return it->second;
    auto t = std::make_shared<Texture2D>(nextTextureId_++, 0, 0, std::string(name));
    namedTextures_.emplace(std::string(name), t);
    return t;
}

void RenderWorld::addMaterial(MaterialRef m) {
    // Filed under the material's own name, replacing any earlier entry. material() checks this map
    // before the data files, so a material added here takes precedence over a file of that name.
    if (m) materials_[m->name] = std::move(m);
}

bool RenderWorld::parseMaterial(const Json& j, Material& out, std::string& error) {
    return parseMaterialWith(j, out, error, [this](std::string_view n) { return texture(n); });
}

MaterialRef RenderWorld::material(std::string_view name, std::string* error) {
    // Only successes are remembered. A failed name is looked up, and its file read, again on the
    // next request.
    if (auto it = materials_.find(name); it != materials_.end()) return it->second;
    auto fail = [&](std::string e) -> MaterialRef {
        if (error) *error = std::move(e);
        return nullptr;
    };
    // Checked before a path is built from the name, so names leading out of the data folder are
    // refused here.
    if (!isInsideDataFolder(name))
        return fail("\"" + std::string(name) + "\" is not a material name");
    Assets* assets = engine_.find<Assets>();
    if (!assets) return fail("no material \"" + std::string(name) + "\"");
    const std::string path =
        name.substr(0, 10) == "materials/" ? std::string(name) : "materials/" + std::string(name);
    Json doc;
    std::string err;
    if (!assets->readJson(path, doc, err))
        return fail("no material \"" + std::string(name) + "\" (" + err + ")");
    auto m = std::make_shared<Material>();
    // The requested name is the default; a "name" key in the file may overwrite it, while the
    // cache entry below stays under the requested one.
    m->name = std::string(name);
    if (!parseMaterial(doc, *m, err)) return fail("data/" + path + ".json: " + err);
    materials_[std::string(name)] = m;
    return m;
}

const std::vector<std::string>& RenderWorld::knownMeshes() {
    static const std::vector<std::string> meshes = {
        "box",  "sphere",    "capsule", "cylinder", "tile", "quad", "plane",
        "coin", "character", "cone",    "torus",    "ring", "wedge"};
    return meshes;
}

namespace {
// Whether a component is a particle system, read from its registered type and the bases its
// type names (cheaper than a dynamic cast, which ran for every renderer of a level).
ParticleSystem* asParticleSystem(Component& c) {
    for (const TypeInfo* t = &c.type(); t; t = t->base)
        if (t == &ParticleSystem::typeInfo()) return static_cast<ParticleSystem*>(&c);
    return nullptr;
}
}  // namespace

void RenderWorld::add(Component& c) {
    // The set answers whether a component is registered, so enabling twice cannot list it twice.
    // drawables_ keeps the order of registration, which is also the order of items in a snapshot.
    if (!drawableSet_.insert(&c)) return;
    drawables_.push_back(&c);
    if (auto* ps = asParticleSystem(c)) particleSystems_.push_back(ps);
}

void RenderWorld::remove(Component& c) {
    if (!drawableSet_.erase(&c)) return;
    // The set and the list hold the same components, so once the set has confirmed this one, find
    // cannot miss it. Passing end() to erase would be undefined.
    drawables_.erase(std::find(drawables_.begin(), drawables_.end(), &c));
    if (auto* ps = asParticleSystem(c))
        particleSystems_.erase(std::remove(particleSystems_.begin(), particleSystems_.end(), ps),
                               particleSystems_.end());
}

void RenderWorld::afterLateUpdate(double dt) {
    // Simulation runs no game code, so the list cannot change underneath.
    for (ParticleSystem* ps : particleSystems_) ps->simulate(static_cast<float>(dt));
}

namespace {

// The world-space change that takes each moved body from its pose to its drawn pose `blend` of
// the way through the last step, by the body's transform.
std::unordered_map<const Transform*, Mat4> stepBlends(const Physics& physics, float blend) {
    std::unordered_map<const Transform*, Mat4> out;
    for (const Physics::StepMotion& m : physics.stepMotions()) {
        const Vec3 at = m.from + (m.to - m.from) * blend;
        const Quat turn = quatSlerp(m.fromRotation, m.toRotation, blend);
        const Mat4 drawn = glm::translate(Mat4(1), at) * glm::mat4_cast(turn);
        const Mat4 actual = glm::translate(Mat4(1), m.to) * glm::mat4_cast(m.toRotation);
        // Takes the body out of its actual pose and puts it into the drawn one. As a world-space
        // change it also carries children along rigidly. A body moved from x = 0 to x = 2 without
        // turning, at blend 0.25, is drawn at 0.5, so the change shifts by -1.5.
        out[m.transform] = drawn * glm::inverse(actual);
    }
    return out;
}

// The change of the nearest moved body at or above `t`, if any.
const Mat4* blendOf(const std::unordered_map<const Transform*, Mat4>& blends, const Transform* t) {
    for (; t; t = t->parent())
        if (auto it = blends.find(t); it != blends.end()) return &it->second;
    return nullptr;
}

}  // namespace

RenderSnapshot RenderWorld::collect(bool betweenSteps) {
    std::unordered_map<const Transform*, Mat4> blends;
    // Without a Physics module, or when not asked for in-between poses, the map stays empty and
    // everything is drawn at its actual pose.
    if (const Physics* physics = engine_.find<Physics>(); betweenSteps && physics) {
        // The game's time lies `blend` of a step past the last step: drawn that far from the
        // pose before it towards the pose after it.
        const Time& time = engine_.time();
        // Subtracts the two times in double and converts only the small ratio to float, so
        // precision holds up in long sessions. The clamp keeps bodies between their two poses and
        // never ahead of the last step.
        const double blend = (time.time() - time.fixedTime()) / Time::kFixedStep;
        blends = stepBlends(*physics, static_cast<float>(std::clamp(blend, 0.0, 1.0)));
    }
    RenderSnapshot s;
    s.frame = engine_.time().frameCount();
    s.time = engine_.time().time();
    s.settings = settings_;
    s.camera = camera_;
    if (Object* anchor = cameraAnchor_.get())
        if (const Mat4* b = blendOf(blends, &anchor->transform())) {
            // The camera keeps its own turn: it moves with the anchor's drawn position only.
            const Vec3 at = anchor->transform().position();
            // Only the anchor's position is put through the change. An anchor at x = 2 that is
            // drawn at 0.5 gives a shift of -1.5, and the camera moves back with it, so the two do
            // not jitter against each other.
            s.cameraShift = Vec3(*b * glm::vec4(at, 1)) - at;
            s.camera.position += s.cameraShift;
        }
    s.renderWidth = renderW_;
    s.renderHeight = renderH_;
    s.nativeWidth = nativeW_;
    s.nativeHeight = nativeH_;
    s.quality = quality();
    s.clearRequested = clearRequested_;
    // A clear request is handed over once: it goes into this snapshot and is then reset, so a
    // second collect() does not repeat it.
    clearRequested_ = false;
    for (Component* c : drawables_) {
        if (!c->isActiveAndEnabled() || c->object().isTemplate()) continue;
        DrawItem item;
        const Object& o = c->object();
        item.objectId = o.id();
        item.objectName = o.name();
        item.layer = o.layer();
        item.world = o.transform().localToWorld();
        // The change multiplies from the left because it acts in world space, after the object's
        // own transform.
        if (const Mat4* b = blendOf(blends, &o.transform())) item.world = *b * item.world;
        if (auto* r = dynamic_cast<Renderer*>(c)) {
            item.kind = DrawItem::Kind::Mesh;
            item.mesh = r->mesh();
            item.castShadows = r->castShadows();
            for (int i = 0; i < r->slotCount(); ++i) item.surfaces.push_back(r->look(i));
            // Tested inside the Renderer branch because a skinned renderer is one as well and
            // needs the mesh fields filled first.
            if (auto* sk = dynamic_cast<SkinnedMeshRenderer*>(r)) {
                item.blendWeights = sk->blendShapeWeights();
                // The pose may come from the object itself or from one above it, so several
                // skinned meshes can share a single pose source.
                if (const PoseSource* a = o.getComponentInParent<PoseSource>())
                    for (const auto& [name, p] : a->pose())
                        item.bones.push_back({name, p.rotation, p.position, p.hasPosition});
            }
        } else if (auto* ps = dynamic_cast<ParticleSystem*>(c)) {
            item.kind = DrawItem::Kind::Particles;
            item.particles = ps->particles();
            // A system without particles adds no item to the snapshot.
            if (item.particles.empty()) continue;
        } else if (auto* t = dynamic_cast<TextMesh*>(c)) {
            item.kind = DrawItem::Kind::Text;
            item.text = t->text;
            item.textSize = t->size;
            item.textColor = t->color;
        }
        s.items.push_back(std::move(item));
    }
    return s;
}

void registerRenderTypes(TypeRegistry& registry) {
    registry.add<MeshRenderer>();
    registry.add<SkinnedMeshRenderer>();
    registry.add<ParticleSystem>();
    registry.add<TextMesh>();
}

// ---- data fields ---------------------------------------------------------------------------
bool FieldTraits<MaterialRef>::read(MaterialRef& v, const Json& j, LoadContext& ctx,
                                    std::string& err) {
    // Null and an empty string both mean no material and count as success. A string is a name to
    // look up, an object an inline description.
    if (j.is_null()) {
        v.reset();
        return true;
    }
    RenderWorld* world = ctx.engine().find<RenderWorld>();
    if (j.is_string()) {
        const std::string name = j.get<std::string>();
        if (name.empty()) {
            v.reset();
            return true;
        }
        if (!world) {
            // Without a RenderWorld the name cannot be checked, so a material carrying just that
            // name is made and loading succeeds.
            auto m = std::make_shared<Material>();
            m->name = name;
            v = m;
            return true;
        }
        // An unknown name fails the load and leaves v null, with the reason in `err`.
        v = world->material(name, &err);
        return v != nullptr;
    }
    if (!j.is_object()) return false;
    // An inline material is not entered in RenderWorld's map, so it belongs to this field alone. v
    // is assigned only after a successful parse and keeps its earlier value otherwise.
    auto m = std::make_shared<Material>();
    const bool ok =
        world ? world->parseMaterial(j, *m, err)
              : parseMaterialWith(j, *m, err, [](std::string_view n) { return looseTexture(n); });
    if (!ok) return false;
    v = m;
    return true;
}

bool FieldTraits<std::vector<MaterialRef>>::read(std::vector<MaterialRef>& v, const Json& j,
                                                 LoadContext& ctx, std::string& err) {
    v.clear();
    if (j.is_null()) return true;
    // A lone value counts as a list of one. If it is null or an empty name the list stays empty,
    // unlike inside an array.
    if (!j.is_array()) {
        MaterialRef m;
        if (!FieldTraits<MaterialRef>::read(m, j, ctx, err)) return false;
        if (m) v.push_back(m);
        return true;
    }
    for (size_t i = 0; i < j.size(); ++i) {
        MaterialRef m;
        if (!FieldTraits<MaterialRef>::read(m, j[i], ctx, err)) {
            // Puts the position in front of the inner message, as in "element 1: color: expected
            // ...", or leaves it alone when the inner read gave no text.
            err = "element " + std::to_string(i) + (err.empty() ? "" : ": " + err);
            return false;
        }
        // Null entries are kept, since the index is the slot number: dropping one would shift
        // every later material to the wrong slot.
        v.push_back(m);
    }
    return true;
}

// Fails only on a value that is neither null nor a string. Any name that is not empty gives a
// texture, from RenderWorld's shared map when there is one.
bool FieldTraits<TextureRef>::read(TextureRef& v, const Json& j, LoadContext& ctx, std::string&) {
    if (j.is_null()) {
        v.reset();
        return true;
    }
    if (!j.is_string()) return false;
    const std::string name = j.get<std::string>();
    if (name.empty()) {
        v.reset();
        return true;
    }
    RenderWorld* world = ctx.engine().find<RenderWorld>();
    v = world ? world->texture(name) : looseTexture(name);
    return true;
}

}  // namespace eng
