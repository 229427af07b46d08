/*
 * Draws a DrawList with OpenGL: sky, opaque meshes and characters, then blended shadows,
 * see-through characters, transparent meshes, particles and labels, and last the interface. init()
 * links the programs and uploads the static buffers into Impl, which owns the GL objects. For each
 * frame, render() builds a Frame of camera values, and prepareInstances() culls, sorts and uploads
 * the mesh instances that later passes draw as ranges. GL state carries over from pass to pass, so
 * their order matters. The picture goes straight to the window or, when scaled or multisampled,
 * through an offscreen target that presentTarget() copies over.
 */
#include "backend/sdl/renderer.h"

#include "backend/sdl/character.h"
#include "backend/sdl/culling.h"
#include "backend/sdl/geometry.h"
#include "backend/sdl/sample_scene.h"
#include "backend/sdl/shaders.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace eng::sdl {
namespace {

// Copied to the GPU as it stands, 80 bytes each: four matrix columns at 0, 16, 32 and 48, then the
// colour at 64. uploadMeshes() and drawInstances() both describe this layout to GL, so a new field
// has to be added in both.
struct InstanceData {
    glm::mat4 model;
    glm::vec4 color;
};

// Per-instance data of one particle, matching attributes 1 to 3 in uploadParticleQuad(); attribute
// 0 is the shared corner.
struct ParticleData {
    glm::vec4 center;  // xyz, size
    glm::vec4 color;
    glm::vec2 shape;  // shape, rotation in radians
};

// `local` holds the position within the item and the item's half size. `params` holds the shader
// mode, corner radius, fill amount and fill method; `params2` holds the icon in x and the outline
// width in bake pixels in y. uploadUiFormat() lists the fields as attributes 0 to 6.
struct UiVertex {
    glm::vec3 pos;
    glm::vec2 uv;
    glm::vec4 local;
    glm::vec4 color;
    glm::vec4 params;
    glm::vec4 params2;
    glm::vec4 outline;
};

// Interface shader modes.
constexpr float kModeRect = 0, kModeImage = 1, kModeIcon = 2, kModeGlyph = 3, kModePlain = 4;

// A run of neighbouring entries in Impl::instances that share mesh, texture and light, drawn with
// one call.
struct Batch {
    size_t first = 0;
    size_t count = 0;
    int mesh = 0;  // meshIndex(): kind and detail
    int texture = 0;
    bool unlit = false;
};

// Puts the details of one kind side by side: kind 3 at low detail is 3 * 2 + 1 = 7. uploadMeshes()
// undoes this with a division and a remainder.
int meshIndex(MeshKind kind, MeshDetail detail) {
    return int(kind) * kMeshDetailCount + int(detail);
}
constexpr int kMeshCount = kMeshKindCount * kMeshDetailCount;

const glm::vec3 kLightDir = glm::normalize(glm::vec3(-0.35f, 0.85f, -0.45f));

// Farthest any part of the humanoid gets from its hips joint, however it is posed: the reach
// of the longest bone chain (hips to a hand, 1.2) with room for the blend shapes' swelling.
constexpr float kCharacterReach = 1.5f;

// Distance past which the fog hides everything: only when the sky behind is the fog's own
// colour (otherwise fully fogged things still show as flat shapes against the sky).
float invisibleBeyond(const Environment& env) {
    const Fog& fog = env.fog;
    const float none = std::numeric_limits<float>::infinity();
    // The negated comparison also turns away a fog end that is not a number. Infinity means that
    // distance culls nothing.
    if (!fog.enabled || env.sky.rampTexture != 0 || !(fog.end > 0.0f)) return none;
    const auto same = [&](glm::vec4 c) {
        const glm::vec3 d = glm::abs(glm::vec3(c) - glm::vec3(fog.color));
        // Half a step of an 8-bit channel: colours closer than this are treated as equal on
        // screen.
        return std::max({d.r, d.g, d.b}) <= 0.5f / 255.0f;
    };
    if (!same(env.sky.top) || !same(env.sky.bottom) || (env.sky.hasMiddle && !same(env.sky.middle)))
        return none;
    return fog.end;
}

GLuint compileShader(GLenum type, const std::string& source) {
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    // The driver's message goes to stderr and the shader object is released; 0 tells linkProgram()
    // that this stage failed.
    if (!ok) {
        char log[2048] = {0};
        glGetShaderInfoLog(s, sizeof(log) - 1, nullptr, log);
        std::fprintf(stderr, "renderer: shader did not compile: %s\n", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint linkProgram(const char* vs, const char* fs, bool gles) {
    GLuint v = compileShader(GL_VERTEX_SHADER, shaders::withVersion(vs, gles));
    GLuint f = compileShader(GL_FRAGMENT_SHADER, shaders::withVersion(fs, gles));
    if (!v || !f) {
        // One stage may have compiled while the other did not, so the surviving shader is released
        // here.
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // GL only marks an attached shader for deletion and frees it together with the program, so
    // nothing else has to keep these names.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {0};
        glGetProgramInfoLog(p, sizeof(log) - 1, nullptr, log);
        std::fprintf(stderr, "renderer: shader program did not link: %s\n", log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Records into the bound vertex array and takes its data from the buffer bound to GL_ARRAY_BUFFER
// at this moment, so both must be bound first. With divisor 0 the attribute advances per vertex,
// with 1 per instance.
void attrib(GLuint index, GLint size, GLsizei stride, size_t offset, GLuint divisor = 0) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
    glVertexAttribDivisor(index, divisor);
}

GLuint makeTexture(int w, int h, const uint8_t* rgba, bool mipmaps) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows are read without padding between them. The new texture stays bound to the active unit
    // on return.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    // Without mipmaps the filter must not ask for them: GL treats such a texture as incomplete and
    // would not sample it properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

// Caller's rows are top first; GL's t = 0 is the bottom row, which 3D texture coordinates expect.
std::vector<uint8_t> flipRows(int w, int h, const uint8_t* rgba) {
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    const size_t row = size_t(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy_n(rgba + size_t(h - 1 - y) * row, row, out.begin() + ptrdiff_t(size_t(y) * row));
    return out;
}

// Shares equal vertices of a triangle list (flat shading needs no per-face copies, the normals
// come from derivatives), so the vertex shader runs once per corner instead of once per use.
template <class V>
std::vector<uint16_t> shareVertices(std::vector<V>& verts) {
    // Vertices are compared byte by byte, so V must have no padding, and 0.0 and -0.0 count as
    // different. Indices follow the order of first use. They are 16 bits wide, which limits a mesh
    // to 65536 distinct vertices; a larger one would wrap round.
    std::map<std::string, uint16_t> seen;
    std::vector<V> unique;
    std::vector<uint16_t> index;
    index.reserve(verts.size());
    for (const V& v : verts) {
        const std::string key(reinterpret_cast<const char*>(&v), sizeof(V));
        auto [it, added] = seen.emplace(key, uint16_t(unique.size()));
        if (added) unique.push_back(v);
        index.push_back(it->second);
    }
    verts.swap(unique);
    return index;
}

// The element buffer binding belongs to the vertex array, so the mesh's own vertex array must be
// bound before this call; otherwise the indices would attach to another mesh.
void uploadIndices(GLuint& ibo, const std::vector<uint16_t>& index) {
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(index.size() * sizeof(uint16_t)), index.data(),
                 GL_STATIC_DRAW);
}

}  // namespace

// GL names, uniform locations and scratch vectors behind GlRenderer. The frame's steps talk to
// each other through the scratch: `visible` and `meshOf` feed the batches, the batches index
// `instances`, and `skins` and `charVisible` feed drawCharacters(). They are refilled while a
// frame is drawn and hold nothing meaningful between frames.
struct GlRenderer::Impl {
    bool gles = false;
    GLuint skyProg = 0, meshProg = 0, charProg = 0, particleProg = 0, uiProg = 0;
    struct LightLoc {
        GLint viewProj, camPos, fogColor, fog, lightDir;
    };
    struct {
        GLint top, mid, bottom, hasMid, useRamp, ramp;
    } sky{};
    struct {
        LightLoc l;
        GLint tex, unlit;
    } mesh{};
    struct {
        LightLoc l;
        GLint model, skin, weights, palette, opacity;
    } chr{};
    struct {
        GLint viewProj, camRight, camUp;
    } particle{};
    struct {
        GLint matrix, image, font, fontSize, fontSdf;
    } ui{};

    GLuint emptyVao = 0;
    // Built-in meshes by meshIndex(); a kind without a low detail has its full one in both.
    GLuint meshVao[kMeshCount] = {}, meshVbo[kMeshCount] = {}, meshIbo[kMeshCount] = {};
    GLsizei meshCount[kMeshCount] = {};
    GLuint instanceVbo = 0;
    GLuint charVao = 0, charVbo = 0, charIbo = 0;
    GLsizei charCount = 0;
    GLuint particleVao = 0, cornerVbo = 0, particleVbo = 0;
    GLuint uiVao = 0, uiVbo = 0;
    GLuint whiteTex = 0, shadowTex = 0, fontTex = 0;
    glm::vec2 fontAtlasSize{1.0f};
    std::unordered_map<int, GLuint> textures;
    int nextTexture = 1;
    int lastW = 0, lastH = 0;
    // The offscreen target of scaled or multisampled frames: a multisampled colour and depth
    // pair (samples > 0) resolved into a plain one, which is then scaled onto the viewport.
    GLuint msFbo = 0, msColor = 0, msDepth = 0;
    GLuint plainFbo = 0, plainColor = 0, plainDepth = 0;
    int targetW = 0, targetH = 0, targetSamples = -1;
    int maxSamples = 0;  // the driver's limit
    void dropTarget();

    // Per-frame scratch, kept to avoid reallocating.
    std::vector<uint32_t> order;
    std::vector<InstanceData> instances;
    std::vector<Batch> opaque, transparent;
    std::vector<ParticleData> particles;
    std::vector<UiVertex> uiVerts;
    std::vector<std::pair<size_t, GLuint>> uiBatches;  // first vertex, image texture
    std::vector<GlyphQuad> glyphs;
    std::vector<uint8_t> visible, charVisible;
    std::vector<float> depth;
    std::vector<int> meshOf;  // meshIndex() per visible draw-list mesh
    std::vector<SkinMatrices> skins;

    // Id 0 and ids not in the map give the white texture, so a mesh whose texture was destroyed
    // still draws, in its plain colour.
    GLuint tex(int id) const {
        if (id == 0) return whiteTex;
        auto it = textures.find(id);
        return it == textures.end() ? whiteTex : it->second;
    }

    // glUniform calls act on the program in use, so the program that `l` was looked up in must be
    // current.
    void lightUniforms(const LightLoc& l, const glm::mat4& viewProj, const glm::vec3& camPos,
                       const Fog& fog) {
        glUniformMatrix4fv(l.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(l.camPos, 1, glm::value_ptr(camPos));
        glUniform4fv(l.fogColor, 1, glm::value_ptr(fog.color));
        glUniform3f(l.fog, fog.enabled ? 1.0f : 0.0f, fog.start, fog.end);
        glUniform3fv(l.lightDir, 1, glm::value_ptr(kLightDir));
    }

    LightLoc lightLocations(GLuint p) {
        // The values fill LightLoc by position, so this order must follow its fields.
        return {glGetUniformLocation(p, "u_viewProj"), glGetUniformLocation(p, "u_camPos"),
                glGetUniformLocation(p, "u_fogColor"), glGetUniformLocation(p, "u_fog"),
                glGetUniformLocation(p, "u_lightDir")};
    }

    // Steps of init(), in order.
    bool linkPrograms();
    void findUniforms();
    void uploadMeshes();
    void uploadCharacterMesh();
    void uploadParticleQuad();
    void uploadUiFormat();
    void makeBuiltInTextures();
    void uploadFont(const Font& font);

    // Collecting a frame's mesh instances (see GlRenderer::prepareInstances).
    size_t shadowFirst = 0, shadowCount = 0;  // the blob shadows' range of `instances`
    void addBatch(std::vector<Batch>& list, const MeshInstance& mi, int mesh);
    void pickVisibleMeshes(const Frame& f);
    void batchOpaqueMeshes(const DrawList& dl);
    void addShadows(const Frame& f);
    void batchTransparentMeshes(const Frame& f);

    // Drawing mesh instances; drawBatches returns the draw calls it made.
    void useMeshProgram(const Frame& f);
    void drawInstances(int k, size_t first, size_t count, GLuint texture, bool unlit);
    int drawBatches(const std::vector<Batch>& batches);

    // Interface vertices into uiVerts / uiBatches.
    void pushUiItem(const UiItem& it, const Font& font, float scale, glm::vec2 offset);
    template <class Place>
    void pushUiText(const UiItem& it, const Font& font, UiVertex proto, Place place);
};

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
    if (!impl_) return;
    // Deleting GL names needs the context to be current still, so the renderer has to go before
    // the window's context does. Names that were not created are 0, which the GL delete calls
    // ignore.
    Impl& m = *impl_;
    for (GLuint p : {m.skyProg, m.meshProg, m.charProg, m.particleProg, m.uiProg})
        if (p) glDeleteProgram(p);
    glDeleteVertexArrays(kMeshCount, m.meshVao);
    glDeleteBuffers(kMeshCount, m.meshVbo);
    glDeleteBuffers(kMeshCount, m.meshIbo);
    GLuint vaos[] = {m.emptyVao, m.charVao, m.particleVao, m.uiVao};
    glDeleteVertexArrays(4, vaos);
    GLuint bufs[] = {m.instanceVbo, m.charVbo, m.charIbo, m.cornerVbo, m.particleVbo, m.uiVbo};
    glDeleteBuffers(6, bufs);
    GLuint texs[] = {m.whiteTex, m.shadowTex, m.fontTex};
    glDeleteTextures(3, texs);
    for (auto& [id, t] : m.textures) glDeleteTextures(1, &t);
    m.dropTarget();
}

void GlRenderer::Impl::dropTarget() {
    GLuint fbos[] = {msFbo, plainFbo};
    glDeleteFramebuffers(2, fbos);
    GLuint rbs[] = {msColor, msDepth, plainColor, plainDepth};
    glDeleteRenderbuffers(4, rbs);
    msFbo = msColor = msDepth = plainFbo = plainColor = plainDepth = 0;
    targetW = targetH = 0;
    // No request asks for -1 samples, so the next bindTarget() is bound to rebuild the target.
    targetSamples = -1;
}

namespace {

// A framebuffer of a colour and a depth-stencil renderbuffer; false when the driver refuses it.
bool makeTarget(int w, int h, int samples, GLuint& fbo, GLuint& color, GLuint& depth) {
    // The names reach the caller even when the framebuffer turns out incomplete, so that
    // dropTarget() can free them. A sample count of 0 gives plain storage. The new framebuffer is
    // left bound.
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    // Depth with a stencil: the interface's masks draw through it.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace

bool GlRenderer::bindTarget(int w, int h, int samples) {
    Impl& m = *impl_;
    // The target is kept from frame to frame and rebuilt only when size or sample count changes.
    // The plain pair is made in both cases, as the multisampled one is resolved into it. On
    // failure the window's framebuffer is bound again and the half-built target dropped, so
    // render() can draw directly.
    if (m.targetW != w || m.targetH != h || m.targetSamples != samples) {
        m.dropTarget();
        bool ok = makeTarget(w, h, 0, m.plainFbo, m.plainColor, m.plainDepth);
        if (ok && samples > 0) ok = makeTarget(w, h, samples, m.msFbo, m.msColor, m.msDepth);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) {
            m.dropTarget();
            return false;
        }
        m.targetW = w;
        m.targetH = h;
        m.targetSamples = samples;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, samples > 0 ? m.msFbo : m.plainFbo);
    return true;
}

// Resolves the multisampled picture (same size), then scales the plain one onto the viewport.
void GlRenderer::presentTarget(int vw, int vh) {
    Impl& m = *impl_;
    // A scissor box would also cut the blits below.
    glDisable(GL_SCISSOR_TEST);
    if (m.targetSamples > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m.msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m.plainFbo);
        // Resolving and scaling are two steps because a blit from a multisampled framebuffer may
        // not change the size.
        glBlitFramebuffer(0, 0, m.targetW, m.targetH, 0, 0, m.targetW, m.targetH,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m.plainFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // At equal sizes the copy is exact texel for texel; otherwise linear filtering smooths the
    // scaling.
    const GLenum filter = m.targetW == vw && m.targetH == vh ? GL_NEAREST : GL_LINEAR;
    glBlitFramebuffer(0, 0, m.targetW, m.targetH, 0, 0, vw, vh, GL_COLOR_BUFFER_BIT, filter);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// init() drops impl_ when any program fails to link, so one linked program stands for all five.
bool GlRenderer::ready() const { return impl_ && impl_->uiProg != 0; }

// Needs a current GL context. The uniforms can be looked up only after linking, and instanceVbo
// must exist before uploadMeshes() points attributes at it. A failed link returns false and leaves
// no impl_; a missing font is only reported, and the rest still draws.
bool GlRenderer::init(const std::string& fontPath) {
    impl_ = std::make_unique<Impl>();
    Impl& m = *impl_;
    m.gles = !epoxy_is_desktop_gl();
    if (!m.linkPrograms()) {
        impl_.reset();
        return false;
    }
    m.findUniforms();
    glGetIntegerv(GL_MAX_SAMPLES, &m.maxSamples);
    glGenVertexArrays(1, &m.emptyVao);
    glGenBuffers(1, &m.instanceVbo);
    m.uploadMeshes();
    m.uploadCharacterMesh();
    m.uploadParticleQuad();
    m.uploadUiFormat();
    glBindVertexArray(0);
    m.makeBuiltInTextures();
    if (font_.load(fontPath))
        m.uploadFont(font_);
    else
        std::fprintf(stderr, "renderer: font %s not loaded; text will not show\n",
                     fontPath.c_str());
    return true;
}

bool GlRenderer::Impl::linkPrograms() {
    skyProg = linkProgram(shaders::kSkyVertex, shaders::kSkyFragment, gles);
    meshProg = linkProgram(shaders::kMeshVertex, shaders::kMeshFragment, gles);
    charProg = linkProgram(shaders::kCharacterVertex, shaders::kCharacterFragment, gles);
    particleProg = linkProgram(shaders::kParticleVertex, shaders::kParticleFragment, gles);
    uiProg = linkProgram(shaders::kUiVertex, shaders::kUiFragment, gles);
    // The five programs are all tried before this check, so one start reports each that fails.
    return skyProg && meshProg && charProg && particleProg && uiProg;
}

void GlRenderer::Impl::findUniforms() {
    auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    // These brace lists fill the location structs by position and must follow the field order. A
    // name the linker dropped gives -1, which glUniform calls ignore.
    sky = {loc(skyProg, "u_top"),    loc(skyProg, "u_mid"),     loc(skyProg, "u_bottom"),
           loc(skyProg, "u_hasMid"), loc(skyProg, "u_useRamp"), loc(skyProg, "u_ramp")};
    mesh.l = lightLocations(meshProg);
    mesh.tex = loc(meshProg, "u_tex");
    mesh.unlit = loc(meshProg, "u_unlit");
    chr.l = lightLocations(charProg);
    chr.model = loc(charProg, "u_model");
    chr.skin = loc(charProg, "u_skin");
    chr.weights = loc(charProg, "u_weights");
    chr.palette = loc(charProg, "u_palette");
    chr.opacity = loc(charProg, "u_opacity");
    particle = {loc(particleProg, "u_viewProj"), loc(particleProg, "u_camRight"),
                loc(particleProg, "u_camUp")};
    ui = {loc(uiProg, "u_matrix"), loc(uiProg, "u_image"), loc(uiProg, "u_font"),
          loc(uiProg, "u_fontSize"), loc(uiProg, "u_fontSdf")};
}

// Built-in meshes: static vertices plus per-instance attributes (set per batch).
void GlRenderer::Impl::uploadMeshes() {
    glGenVertexArrays(kMeshCount, meshVao);
    glGenBuffers(kMeshCount, meshVbo);
    for (int k = 0; k < kMeshCount; ++k) {
        const MeshKind kind = MeshKind(k / kMeshDetailCount);
        // A kind without a low detail is uploaded at full detail in both slots, so any index from
        // meshIndex() can be drawn.
        const MeshDetail detail =
            hasLowDetail(kind) ? MeshDetail(k % kMeshDetailCount) : MeshDetail::Full;
        std::vector<MeshVertex> verts = buildMesh(kind, detail);
        const std::vector<uint16_t> index = shareVertices(verts);
        meshCount[k] = GLsizei(index.size());
        glBindVertexArray(meshVao[k]);
        uploadIndices(meshIbo[k], index);
        glBindBuffer(GL_ARRAY_BUFFER, meshVbo[k]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(MeshVertex)), verts.data(),
                     GL_STATIC_DRAW);
        attrib(0, 3, sizeof(MeshVertex), offsetof(MeshVertex, pos));
        attrib(1, 2, sizeof(MeshVertex), offsetof(MeshVertex, uv));
        // Attributes remember the buffer that was bound when they were set, so switching here
        // gives attributes 0 and 1 the mesh's own vertices and 2 to 6 the shared instances. A mat4
        // takes four attribute slots, one per column.
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        for (GLuint i = 0; i < 4; ++i)
            attrib(2 + i, 4, sizeof(InstanceData), i * sizeof(glm::vec4), 1);
        attrib(6, 4, sizeof(InstanceData), offsetof(InstanceData, color), 1);
    }
}

// The character mesh, shared by every character.
void GlRenderer::Impl::uploadCharacterMesh() {
    std::vector<CharacterVertex> verts = buildCharacterMesh();
    // The sharing has to come before the upload, since it shrinks `verts` as well as making the
    // indices.
    const std::vector<uint16_t> index = shareVertices(verts);
    charCount = GLsizei(index.size());
    glGenVertexArrays(1, &charVao);
    glGenBuffers(1, &charVbo);
    glBindVertexArray(charVao);
    uploadIndices(charIbo, index);
    glBindBuffer(GL_ARRAY_BUFFER, charVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(CharacterVertex)), verts.data(),
                 GL_STATIC_DRAW);
    const GLsizei st = sizeof(CharacterVertex);
    attrib(0, 3, st, offsetof(CharacterVertex, pos));
    attrib(1, 3, st, offsetof(CharacterVertex, bones));
    attrib(2, 3, st, offsetof(CharacterVertex, belly));
    attrib(3, 3, st, offsetof(CharacterVertex, bottom));
    attrib(4, 1, st, offsetof(CharacterVertex, slot));
}

// Particles: one corner quad, instanced.
void GlRenderer::Impl::uploadParticleQuad() {
    // Two triangles round the origin, one unit wide. The corners are the same for each particle;
    // attributes 1 to 3 below step once per particle.
    const float corners[12] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f,  0.5f,
                               -0.5f, -0.5f, 0.5f, 0.5f,  -0.5f, 0.5f};
    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &cornerVbo);
    glGenBuffers(1, &particleVbo);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    attrib(0, 2, 2 * sizeof(float), 0);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    attrib(1, 4, sizeof(ParticleData), offsetof(ParticleData, center), 1);
    attrib(2, 4, sizeof(ParticleData), offsetof(ParticleData, color), 1);
    attrib(3, 2, sizeof(ParticleData), offsetof(ParticleData, shape), 1);
}

// Interface and 3D text share one vertex format.
void GlRenderer::Impl::uploadUiFormat() {
    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    // Plain per-vertex attributes without indices: pushQuad() writes six full vertices for each
    // quad.
    const GLsizei st = sizeof(UiVertex);
    attrib(0, 3, st, offsetof(UiVertex, pos));
    attrib(1, 2, st, offsetof(UiVertex, uv));
    attrib(2, 4, st, offsetof(UiVertex, local));
    attrib(3, 4, st, offsetof(UiVertex, color));
    attrib(4, 4, st, offsetof(UiVertex, params));
    attrib(5, 4, st, offsetof(UiVertex, params2));
    attrib(6, 4, st, offsetof(UiVertex, outline));
}

// Plain white (meshes without a texture) and the soft blob for shadows: opaque centre fading
// to nothing at the rim.
void GlRenderer::Impl::makeBuiltInTextures() {
    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTex = makeTexture(1, 1, white, false);
    constexpr int n = 64;
    std::vector<uint8_t> px(n * n * 4, 255);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = (float(x) + 0.5f) / n * 2 - 1, dy = (float(y) + 0.5f) / n * 2 - 1;
            // Squared distance from the centre, with the rim at 1. Halfway out it is 0.25, so
            // alpha is 0.75^1.2, about 0.71, stored as 180. The corners lie beyond 1, and the
            // clamp makes them fully clear.
            const float r2 = dx * dx + dy * dy;
            const float a = std::pow(std::clamp(1.0f - r2, 0.0f, 1.0f), 1.2f);
            px[size_t((y * n + x) * 4 + 3)] = uint8_t(a * 255.0f);
        }
    shadowTex = makeTexture(n, n, px.data(), false);
}

// The font's distance-field atlas as a one-channel texture.
void GlRenderer::Impl::uploadFont(const Font& font) {
    glGenTextures(1, &fontTex);
    glBindTexture(GL_TEXTURE_2D, fontTex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.atlasWidth(), font.atlasHeight(), 0, GL_RED,
                 GL_UNSIGNED_BYTE, font.atlas().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    fontAtlasSize = glm::vec2(float(font.atlasWidth()), float(font.atlasHeight()));
}

int GlRenderer::createTexture(int width, int height, const uint8_t* rgba) {
    // Bad arguments give 0, the id that also means "no texture". Ids count up from 1 and are not
    // used again after destroyTexture(), so an old id cannot come to name a newer texture.
    if (!impl_ || width <= 0 || height <= 0 || !rgba) return 0;
    const std::vector<uint8_t> flipped = flipRows(width, height, rgba);
    const int id = impl_->nextTexture++;
    impl_->textures[id] = makeTexture(width, height, flipped.data(), true);
    return id;
}

bool GlRenderer::updateTexture(int id, int width, int height, const uint8_t* rgba) {
    if (!impl_ || width <= 0 || height <= 0 || !rgba) return false;
    auto it = impl_->textures.find(id);
    if (it == impl_->textures.end()) return false;
    // A new GL texture replaces the old one under the same id, so the size may change and draw
    // lists that hold the id stay valid. An unknown id returns false and creates nothing.
    glDeleteTextures(1, &it->second);
    const std::vector<uint8_t> flipped = flipRows(width, height, rgba);
    it->second = makeTexture(width, height, flipped.data(), true);
    return true;
}

void GlRenderer::destroyTexture(int id) {
    if (!impl_) return;
    auto it = impl_->textures.find(id);
    if (it == impl_->textures.end()) return;
    glDeleteTextures(1, &it->second);
    impl_->textures.erase(it);
}

void GlRenderer::canvasFit(int vw, int vh, float& scale, float& ox, float& oy) {
    // The smaller ratio makes the whole canvas fit. With a viewport twice as wide as the canvas
    // and just as high, the scale is 1 and half a canvas width is left on either side.
    scale = std::min(float(vw) / kCanvasWidth, float(vh) / kCanvasHeight);
    ox = (float(vw) - kCanvasWidth * scale) * 0.5f;
    oy = (float(vh) - kCanvasHeight * scale) * 0.5f;
}

void GlRenderer::clear(int vw, int vh, glm::vec4 color) {
    drawCalls_ = 0;
    if (impl_) {
        // readPixels() takes its size from here, also when the last picture was a plain clear.
        impl_->lastW = vw;
        impl_->lastH = vh;
    }
    glViewport(0, 0, vw, vh);
    // glClear obeys the depth mask, which an earlier pass may have switched off.
    glDepthMask(GL_TRUE);
    glClearColor(color.r, color.g, color.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Draws a made-up scene that uses many kinds of item and then the first real frame, so work that
// drivers put off until a first draw happens here. glFinish() waits until it is done, and the
// counters are reset so that this drawing does not show in them.
void GlRenderer::warmUp(const DrawList& first) {
    if (!ready()) return;
    const int vw = first.camera.viewportWidth, vh = first.camera.viewportHeight;
    if (vw > 0 && vh > 0) {
        DrawList sample = buildSampleScene(vw, vh, 300);
        sample.quality = first.quality;
        // A mipmapped texture, as the game's own are, on a mesh, the sky and an image.
        const uint8_t px[4 * 4 * 4] = {};
        const int texture = createTexture(4, 4, px);
        if (!sample.meshes.empty()) sample.meshes.front().texture = texture;
        sample.environment.sky.rampTexture = texture;
        sample.ui.items.push_back(uiImage({540, 960}, {100, 100}, texture));
        // An outermost mask, a nested one, an item inside both, and the fader.
        UiItem mask = uiRect({540, 960}, {400, 400}, glm::vec4(1));
        mask.stencilWrite = true;
        mask.colorWrite = false;
        sample.ui.items.push_back(mask);
        UiItem nested = mask;
        // Passes where the outer mask left 1 and raises it to 2; the item after it then draws only
        // where the value is 2. Together they run the replace, increment and test-only branches of
        // applyStencil().
        nested.stencilTest = StencilTest::Equal;
        nested.stencilRef = 1;
        sample.ui.items.push_back(nested);
        UiItem masked = uiRect({540, 960}, {300, 300}, glm::vec4(1));
        masked.stencilTest = StencilTest::Equal;
        masked.stencilRef = 2;
        sample.ui.items.push_back(masked);
        sample.ui.faderAlpha = 0.5f;
        render(sample);
        // The sample scene is drawn by now, so the temporary texture can go before the real frame.
        destroyTexture(texture);
    }
    render(first);
    glFinish();
    drawCalls_ = 0;
    stats_ = {};
}

std::vector<uint8_t> GlRenderer::readPixels(int& width, int& height) {
    // Before anything was drawn the size is 0 x 0 and the result is empty. Otherwise the pixels
    // come from the framebuffer bound for reading, which render() leaves as the window's after an
    // offscreen frame. Rows come bottom first.
    width = impl_ ? impl_->lastW : 0;
    height = impl_ ? impl_->lastH : 0;
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    if (px.empty()) return px;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// ---- frame -------------------------------------------------------------------------------------

namespace {

// Writes one quad (two triangles) of the interface format. Corners are given in element-local
// units (centre origin, y down) and turned into positions by `place`.
template <class Place>
void pushQuad(std::vector<UiVertex>& out, const UiVertex& proto, glm::vec2 lo, glm::vec2 hi,
              glm::vec2 uvLo, glm::vec2 uvHi, Place place) {
    const glm::vec2 l[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    const glm::vec2 uv[4] = {
        {uvLo.x, uvLo.y}, {uvHi.x, uvLo.y}, {uvHi.x, uvHi.y}, {uvLo.x, uvHi.y}};
    // Both triangles share the diagonal from the first to the third corner. Only x and y of
    // `local` are set per corner; z and w keep the half size from `proto`.
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    for (int i : idx) {
        UiVertex v = proto;
        v.pos = place(l[i]);
        v.uv = uv[i];
        v.local.x = l[i].x;
        v.local.y = l[i].y;
        out.push_back(v);
    }
}

}  // namespace

// What one render() works out once from the draw list's camera and shares between its steps.
struct GlRenderer::Frame {
    // Drawn at w x h pixels (the viewport's, or the smaller target's).
    Frame(const DrawList& list, int w, int h)
        : dl(list),
          cam(list.camera),
          env(list.environment),
          vw(w),
          vh(h),
          viewProj(cam.projection * cam.view),
          camWorld(glm::inverse(cam.view)),
          camPos(camWorld[3]),
          camRight(glm::normalize(glm::vec3(camWorld[0]))),
          camUp(glm::normalize(glm::vec3(camWorld[1]))),
          frustum(viewProj, camPos, invisibleBeyond(env)) {}

    // C++ initialises members in the order they are declared, not in the order of the
    // constructor's list. viewProj, camWorld and camPos must therefore stay above the values
    // computed from them, with frustum last. The references point into the caller's draw list, so
    // a Frame must not outlive it.
    const DrawList& dl;
    const Camera& cam;
    const Environment& env;
    const int vw, vh;
    const glm::mat4 viewProj;
    const glm::mat4 camWorld;
    const glm::vec3 camPos, camRight, camUp;
    const Frustum frustum;
};

void GlRenderer::render(const DrawList& dl) {
    drawCalls_ = 0;
    stats_ = {};
    if (!ready()) return;
    // An empty viewport, such as a minimised window may report, draws nothing and leaves the
    // counters at zero.
    if (dl.camera.viewportWidth <= 0 || dl.camera.viewportHeight <= 0) return;
    const int viewW = dl.camera.viewportWidth, viewH = dl.camera.viewportHeight;
    // The drawing size: the quality's, never above the viewport's.
    const auto drawn = [](int wanted, int view) {
        return wanted > 0 ? std::min(wanted, view) : view;
    };
    int w = drawn(dl.quality.renderWidth, viewW), h = drawn(dl.quality.renderHeight, viewH);
    int samples = std::clamp(dl.quality.msaaSamples, 0, impl_->maxSamples);
    // At full size without multisampling the frame goes straight to the window. It does so too
    // when the driver refuses the target, and the values are then reset so that Frame and the
    // reported size match what is really drawn.
    const bool offscreen = (w != viewW || h != viewH || samples > 0) && bindTarget(w, h, samples);
    if (!offscreen) {
        w = viewW;
        h = viewH;
        samples = 0;
    }
    drawnW_ = w;
    drawnH_ = h;
    drawnSamples_ = samples;
    const Frame f(dl, w, h);
    // The viewport's size, not the smaller drawing size: by the time readPixels() runs, the
    // picture has been scaled up.
    impl_->lastW = viewW;
    impl_->lastH = viewH;

    clearFrame(f);
    drawSky(f);
    prepareInstances(f);
    drawOpaqueMeshes(f);
    // Characters: opaque ones now, see-through ones after the shadows.
    drawCharacters(f, false);
    glEnable(GL_BLEND);
    // Colour is blended by the source's alpha, while the alpha channel uses a factor of 1 so that
    // it builds up as coverage. The passes from here on share this setting.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    drawShadows(f);
    // Shadows switched depth writing off. See-through characters need it on, so that a nearer part
    // drawn first hides what lies behind it instead of showing through.
    glDepthMask(GL_TRUE);
    drawCharacters(f, true);
    drawTransparentMeshes(f);
    drawParticles(f);
    drawLabels(f);
    drawInterface(f);
    // Must come after the interface, which is drawn into the same target.
    if (offscreen) presentTarget(viewW, viewH);

    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderer::clearFrame(const Frame& f) {
    glViewport(0, 0, f.vw, f.vh);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // glClear obeys the scissor box and the write masks, so they are opened before clearing.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_BLEND);
    glClearColor(f.env.sky.bottom.r, f.env.sky.bottom.g, f.env.sky.bottom.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The passes bind their textures to unit 0 without selecting it; drawUiVertices() switches to
    // unit 1 and back.
    glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::drawSky(const Frame& f) {
    Impl& m = *impl_;
    const Sky& sky = f.env.sky;
    // With depth test and depth writes off, the sky fills the picture and later passes draw over
    // it whatever their distance.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(m.skyProg);
    glUniform4fv(m.sky.top, 1, glm::value_ptr(sky.top));
    glUniform4fv(m.sky.mid, 1, glm::value_ptr(sky.middle));
    glUniform4fv(m.sky.bottom, 1, glm::value_ptr(sky.bottom));
    glUniform1f(m.sky.hasMid, sky.hasMiddle ? 1.0f : 0.0f);
    // An id that is no longer in the map falls back to the plain gradient instead of sampling the
    // white texture as a ramp.
    const bool ramp = sky.rampTexture != 0 && m.textures.count(sky.rampTexture);
    glUniform1f(m.sky.useRamp, ramp ? 1.0f : 0.0f);
    glUniform1i(m.sky.ramp, 0);
    glBindTexture(GL_TEXTURE_2D, m.tex(sky.rampTexture));
    // The shader gets no vertex attributes, but a core profile still needs a vertex array bound to
    // draw.
    glBindVertexArray(m.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
}

// Instance data for every mesh pass, uploaded once: opaque, shadows, transparent.
void GlRenderer::prepareInstances(const Frame& f) {
    Impl& m = *impl_;
    m.instances.clear();
    m.opaque.clear();
    m.transparent.clear();
    // Must come first: both batch steps read the `visible` and `meshOf` it fills. The shadows go
    // in between, so they form one unbroken range that drawShadows() can draw in a single call.
    m.pickVisibleMeshes(f);
    m.batchOpaqueMeshes(f.dl);
    cullCharacters(f);
    m.addShadows(f);
    m.batchTransparentMeshes(f);
    // Shadows share the buffer but are no meshes of the list. With 50 instances, 6 of them
    // shadows, and 60 meshes listed, 44 count as drawn and 16 as culled.
    const size_t drawnMeshes = m.instances.size() - m.shadowCount;
    stats_.meshesDrawn = int(drawnMeshes);
    stats_.meshesCulled = int(f.dl.meshes.size() - drawnMeshes);

    glBindBuffer(GL_ARRAY_BUFFER, m.instanceVbo);
    // New storage for each frame lets the driver keep the old data for draws still in progress
    // instead of waiting for them. It must follow the last addition to `instances`.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.instances.size() * sizeof(InstanceData)),
                 m.instances.empty() ? nullptr : m.instances.data(), GL_STREAM_DRAW);
}

// Appends one instance to the list's last batch when it shares its state, else starts a batch.
void GlRenderer::Impl::addBatch(std::vector<Batch>& list, const MeshInstance& mi, int mesh) {
    if (!list.empty()) {
        Batch& b = list.back();
        // One instanced call reads one unbroken range, so equal state is not enough: the batch
        // must also end where the next instance will be written. Only the last batch is tried,
        // which keeps the order of the transparent list.
        if (b.mesh == mesh && b.texture == mi.texture && b.unlit == mi.unlit &&
            b.first + b.count == instances.size()) {
            ++b.count;
            instances.push_back({mi.model, mi.color});
            return;
        }
    }
    list.push_back({instances.size(), 1, mesh, mi.texture, mi.unlit});
    instances.push_back({mi.model, mi.color});
}

// What is wholly outside the view never reaches the driver; what is small on screen gets the
// low detail. Pixels across per unit of bounds radius at view depth z: pxScale / z.
void GlRenderer::Impl::pickVisibleMeshes(const Frame& f) {
    const Camera& cam = f.cam;
    // A radius r covers r * pxScale / z pixels across. With a projection factor of 1.732 and 1000
    // rows, a radius of 0.5 at depth 10 gives 0.5 * 1732 / 10, about 87 pixels.
    const float pxScale = std::abs(cam.projection[1][1]) * float(f.vh);
    // This matrix element carries depth into the perspective division. Where it is 0, size on
    // screen does not depend on distance, and the depth is replaced by 1 below.
    const bool ortho = cam.projection[2][3] == 0.0f;
    visible.assign(f.dl.meshes.size(), 0);
    meshOf.resize(f.dl.meshes.size());
    for (size_t i = 0; i < f.dl.meshes.size(); ++i) {
        const MeshInstance& mi = f.dl.meshes[i];
        if (!f.frustum.meshVisible(mi.kind, mi.model)) continue;
        visible[i] = 1;
        MeshDetail detail = MeshDetail::Full;
        if (hasLowDetail(mi.kind)) {
            const float radius = glm::length(meshHalfExtents(mi.kind)) * maxScale(mi.model);
            const float z = (cam.view * mi.model[3]).z;
            const float nearest = ortho ? 1.0f : z - radius;  // nearest the bounds come
            // When the bounds reach the camera plane the estimate means nothing, so such a mesh
            // keeps its full detail.
            if (nearest > 0.0f &&
                radius * pxScale / (ortho ? 1.0f : z) < f.dl.quality.lowDetailPixels)
                detail = MeshDetail::Low;
        }
        meshOf[i] = meshIndex(mi.kind, detail);
    }
}

// Opaque meshes sorted by mesh, texture and light, so that equal state shares one batch.
void GlRenderer::Impl::batchOpaqueMeshes(const DrawList& dl) {
    order.clear();
    for (uint32_t i = 0; i < dl.meshes.size(); ++i)
        if (!dl.meshes[i].transparent && visible[i]) order.push_back(i);
    // The depth test settles what is in front, so opaque meshes may be drawn in any order and are
    // sorted for the fewest state changes. The mesh index comes first because it includes the
    // detail level.
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const MeshInstance &x = dl.meshes[a], &y = dl.meshes[b];
        if (meshOf[a] != meshOf[b]) return meshOf[a] < meshOf[b];
        if (x.texture != y.texture) return x.texture < y.texture;
        return x.unlit < y.unlit;
    });
    for (uint32_t i : order) addBatch(opaque, dl.meshes[i], meshOf[i]);
}

// Characters: bound by a sphere round the hips joint (which no pose moves) that holds every
// limb however it is turned; only those in view are skinned and drawn.
void GlRenderer::cullCharacters(const Frame& f) {
    Impl& m = *impl_;
    const auto& characters = f.dl.characters;
    m.skins.resize(characters.size());
    // Characters skipped below keep 0 here. Their entry in `skins` may be left from an earlier
    // frame, so drawCharacters() must check this flag before using it.
    m.charVisible.assign(characters.size(), 0);
    const glm::vec3 hipsBind = bindJoint(Bone::Hips);
    for (size_t c = 0; c < characters.size(); ++c) {
        const CharacterInstance& ch = characters[c];
        // Fully clear characters are left out without being counted as culled.
        if (ch.opacity <= 0.0f) continue;
        const glm::vec3 hips(ch.model * glm::vec4(hipsBind, 1.0f));
        if (!f.frustum.sphereVisible(hips, kCharacterReach * maxScale(ch.model))) {
            ++stats_.charactersCulled;
            continue;
        }
        m.charVisible[c] = 1;
        m.skins[c] = skinMatrices(ch);
    }
}

// A blob on the ground below each character's hips, wider for a fatter one.
void GlRenderer::Impl::addShadows(const Frame& f) {
    const glm::vec3 hipsBind = bindJoint(Bone::Hips);
    // Where the opaque instances end. Shadows are tested on their own, so a character just outside
    // the view can still cast one into it.
    shadowFirst = instances.size();
    for (const CharacterInstance& ch : f.dl.characters) {
        if (!ch.shadow || ch.opacity <= 0.0f) continue;
        const glm::vec3 hips(ch.model * glm::vec4(hipsBind, 1.0f));
        // Blend weights run from 0 to 100 and the larger one decides. At 50 the blob is 0.9 * (1 +
        // 0.6 * 0.5) = 1.17 units wide, times the character's scale along x.
        const float weight = std::max(ch.blendWeights[0], ch.blendWeights[1]) / 100.0f;
        const float size = 0.9f * (1.0f + 0.6f * std::clamp(weight, 0.0f, 1.0f)) *
                           glm::length(glm::vec3(ch.model[0]));
        // Lies 0.02 above the ground height, straight below the hips, so a character in the air
        // keeps its shadow on the ground. The blob fades with the character's opacity.
        glm::mat4 model =
            glm::translate(glm::mat4(1.0f), glm::vec3(hips.x, ch.groundY + 0.02f, hips.z));
        model = glm::scale(model, glm::vec3(size, 1.0f, size));
        if (!f.frustum.meshVisible(MeshKind::Disc, model)) continue;
        instances.push_back({model, glm::vec4(0.05f, 0.05f, 0.12f, 0.32f * ch.opacity)});
    }
    shadowCount = instances.size() - shadowFirst;
}

// Transparent meshes back to front (equal depths keep the list's order).
void GlRenderer::Impl::batchTransparentMeshes(const Frame& f) {
    const DrawList& dl = f.dl;
    order.clear();
    for (uint32_t i = 0; i < dl.meshes.size(); ++i)
        if (dl.meshes[i].transparent && visible[i]) order.push_back(i);
    depth.resize(dl.meshes.size());
    // View depth grows away from the camera, so sorting from high to low puts the farthest first.
    // `depth` is indexed by the mesh's place in the draw list, not by its place in `order`.
    for (uint32_t i : order) depth[i] = (f.cam.view * dl.meshes[i].model[3]).z;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return depth[a] > depth[b]; });
    for (uint32_t i : order) addBatch(transparent, dl.meshes[i], meshOf[i]);
}

void GlRenderer::drawOpaqueMeshes(const Frame& f) {
    glEnable(GL_DEPTH_TEST);
    // Surfaces at an equal depth pass as well, so the later of two coinciding faces wins.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Matches the outward winding made by TriangleSink in the left-handed world; with the other
    // setting the visible faces would be the ones culled.
    glFrontFace(GL_CW);
    impl_->useMeshProgram(f);
    drawCalls_ += impl_->drawBatches(impl_->opaque);
}

void GlRenderer::Impl::useMeshProgram(const Frame& f) {
    // The program must be current before its uniforms are set. Drawing other passes in between
    // changes the program, so each mesh pass calls this again.
    glUseProgram(meshProg);
    lightUniforms(mesh.l, f.viewProj, f.camPos, f.env.fog);
    glUniform1i(mesh.tex, 0);
}

// One instanced draw of mesh `k` over `count` instances from `first` of the uploaded data.
void GlRenderer::Impl::drawInstances(int k, size_t first, size_t count, GLuint texture,
                                     bool unlit) {
    glBindVertexArray(meshVao[k]);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // The draw call takes no first instance, so the attribute pointers are moved instead. Starting
    // at instance 10 the matrix begins at byte 800 and the colour at 864. The pointers stay
    // changed in the vertex array, which is harmless because each draw sets them anew.
    const size_t base = first * sizeof(InstanceData);
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                              reinterpret_cast<const void*>(base + i * sizeof(glm::vec4)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                          reinterpret_cast<const void*>(base + offsetof(InstanceData, color)));
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1f(mesh.unlit, unlit ? 1.0f : 0.0f);
    glDrawElementsInstanced(GL_TRIANGLES, meshCount[k], GL_UNSIGNED_SHORT, nullptr, GLsizei(count));
}

int GlRenderer::Impl::drawBatches(const std::vector<Batch>& batches) {
    for (const Batch& b : batches) drawInstances(b.mesh, b.first, b.count, tex(b.texture), b.unlit);
    return int(batches.size());
}

void GlRenderer::drawCharacters(const Frame& f, bool seeThrough) {
    Impl& m = *impl_;
    bool programSet = false;
    for (size_t c = 0; c < f.dl.characters.size(); ++c) {
        const CharacterInstance& ch = f.dl.characters[c];
        // Called twice per frame: opacity 1 or more goes to the opaque pass, anything lower to the
        // see-through one, so a character is drawn in just one of them.
        if (!m.charVisible[c] || (ch.opacity < 1.0f) != seeThrough) continue;
        // The program is set up at the first character that is drawn, so a pass without any costs
        // no GL calls.
        if (!programSet) {
            glUseProgram(m.charProg);
            m.lightUniforms(m.chr.l, f.viewProj, f.camPos, f.env.fog);
            glBindVertexArray(m.charVao);
            programSet = true;
        }
        glUniformMatrix4fv(m.chr.model, 1, GL_FALSE, glm::value_ptr(ch.model));
        glUniformMatrix4fv(m.chr.skin, kBoneCount, GL_FALSE, glm::value_ptr(m.skins[c][0]));
        glUniform2f(m.chr.weights, std::clamp(ch.blendWeights[0], 0.0f, 100.0f) / 100.0f,
                    std::clamp(ch.blendWeights[1], 0.0f, 100.0f) / 100.0f);
        // One colour per material slot, in the order of the slots in the character mesh. The last
        // is a fixed dark tone that the instance's colours do not cover.
        const glm::vec4 palette[kCharacterSlotCount] = {
            ch.colors.skin,  ch.colors.shirt, ch.colors.shorts,
            ch.colors.shoes, ch.colors.hair,  glm::vec4(0.08f, 0.07f, 0.12f, 1.0f)};
        glUniform4fv(m.chr.palette, kCharacterSlotCount, glm::value_ptr(palette[0]));
        glUniform1f(m.chr.opacity, std::clamp(ch.opacity, 0.0f, 1.0f));
        glDrawElements(GL_TRIANGLES, m.charCount, GL_UNSIGNED_SHORT, nullptr);
        ++drawCalls_;
        ++stats_.charactersDrawn;
    }
}

// Blob shadows lie on the ground: blended, pulled towards the camera so they win over it, and
// leaving no depth behind.
void GlRenderer::drawShadows(const Frame& f) {
    Impl& m = *impl_;
    if (m.shadowCount == 0) return;
    m.useMeshProgram(f);
    glDepthMask(GL_FALSE);
    // The negative offset brings the blobs slightly nearer in depth, so they do not flicker
    // against the ground they almost touch. It is switched off again afterwards, or later passes
    // would be shifted as well.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    // The shadow blob is a built-in texture, not a user id: bind it directly.
    m.drawInstances(meshIndex(MeshKind::Disc, MeshDetail::Full), m.shadowFirst, m.shadowCount,
                    m.shadowTex, true);
    ++drawCalls_;
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::drawTransparentMeshes(const Frame& f) {
    Impl& m = *impl_;
    if (m.transparent.empty()) return;
    m.useMeshProgram(f);
    // Still tested against the opaque depth but not written, so one transparent mesh cannot cut
    // away another behind it. They rely on the order from batchTransparentMeshes() and on the
    // blending that render() switched on.
    glDepthMask(GL_FALSE);
    drawCalls_ += m.drawBatches(m.transparent);
}

// Particles, back to front.
void GlRenderer::drawParticles(const Frame& f) {
    Impl& m = *impl_;
    const auto& particles = f.dl.particles;
    glDepthMask(GL_FALSE);
    // Stays off for the labels that follow, which may be seen from behind.
    glDisable(GL_CULL_FACE);
    m.order.clear();
    for (uint32_t i = 0; i < particles.size(); ++i) {
        // The distance from centre to corner is half the diagonal, size * 0.7071, rounded up so
        // that a turned particle is not dropped too soon. The size may be negative, hence the
        // absolute value.
        const Particle& p = particles[i];
        // The turned quad's corners lie within 0.71 sizes of its centre.
        if (f.frustum.sphereVisible(p.position, 0.71f * std::abs(p.size))) m.order.push_back(i);
    }
    stats_.particlesDrawn = int(m.order.size());
    stats_.particlesCulled = int(particles.size() - m.order.size());
    if (m.order.empty()) return;
    // Sized for the whole particle list because the indices in `order` refer to it. The
    // transparent meshes are batched by now, so both scratch vectors are free to reuse.
    m.depth.resize(particles.size());
    for (uint32_t i : m.order) m.depth[i] = (f.cam.view * glm::vec4(particles[i].position, 1.0f)).z;
    std::sort(m.order.begin(), m.order.end(),
              [&](uint32_t a, uint32_t b) { return m.depth[a] > m.depth[b]; });
    m.particles.clear();
    for (uint32_t i : m.order) {
        const Particle& p = particles[i];
        // Copied in sorted order, since instances are drawn in the order they lie in the buffer.
        // The shape number travels as a float beside the angle in radians.
        m.particles.push_back({glm::vec4(p.position, p.size), p.color,
                               glm::vec2(float(p.shape), glm::radians(p.rotationDegrees))});
    }
    glUseProgram(m.particleProg);
    glUniformMatrix4fv(m.particle.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
    // The camera's right and up directions let the shader spread the corners so that the particle
    // faces the viewer.
    glUniform3fv(m.particle.camRight, 1, glm::value_ptr(f.camRight));
    glUniform3fv(m.particle.camUp, 1, glm::value_ptr(f.camUp));
    glBindVertexArray(m.particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.particleVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.particles.size() * sizeof(ParticleData)),
                 m.particles.data(), GL_STREAM_DRAW);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(m.particles.size()));
    ++drawCalls_;
}

// Interface-format passes share the shader and both samplers: sets them up for `matrix` and
// draws the collected vertices, one call per run of equal image texture.
void GlRenderer::drawUiVertices(const glm::mat4& matrix) {
    Impl& m = *impl_;
    glUseProgram(m.uiProg);
    glUniformMatrix4fv(m.ui.matrix, 1, GL_FALSE, glm::value_ptr(matrix));
    glUniform1i(m.ui.image, 0);
    glUniform1i(m.ui.font, 1);
    glUniform2fv(m.ui.fontSize, 1, glm::value_ptr(m.fontAtlasSize));
    glUniform2f(m.ui.fontSdf, Font::kEdgeValue, Font::kValuePerPixel);
    glActiveTexture(GL_TEXTURE1);
    // The font goes on unit 1 so that image changes on unit 0 leave it alone. Without a loaded
    // font the white texture takes its place. Unit 0 is made active again, as the code after this
    // expects.
    glBindTexture(GL_TEXTURE_2D, m.fontTex ? m.fontTex : m.whiteTex);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(m.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.uiVerts.size() * sizeof(UiVertex)), m.uiVerts.data(),
                 GL_STREAM_DRAW);
    for (size_t b = 0; b < m.uiBatches.size(); ++b) {
        const size_t first = m.uiBatches[b].first;
        // A batch stores only where it starts; it ends where the next one starts, or at the last
        // vertex. One that gained no vertices is skipped.
        const size_t end = b + 1 < m.uiBatches.size() ? m.uiBatches[b + 1].first : m.uiVerts.size();
        if (end <= first) continue;
        glBindTexture(GL_TEXTURE_2D, m.uiBatches[b].second);
        glDrawArrays(GL_TRIANGLES, GLint(first), GLsizei(end - first));
        ++drawCalls_;
    }
}

// 3D labels: glyph quads placed in the world.
void GlRenderer::drawLabels(const Frame& f) {
    Impl& m = *impl_;
    if (f.dl.labels.empty() || !font_.loaded()) return;
    m.uiVerts.clear();
    // Glyphs take their shape from the font on unit 1, so a single batch with the white image
    // serves all labels.
    m.uiBatches.assign(1, {0, m.whiteTex});
    for (const Label3D& lb : f.dl.labels) {
        const glm::vec3 right = lb.billboard ? f.camRight : glm::vec3(1, 0, 0);
        const glm::vec3 up = lb.billboard ? f.camUp : glm::vec3(0, 1, 0);
        const float w = font_.measure(lb.text, lb.size);
        // Glyphs stay within half the width sideways and a line height up or down.
        const float reach = 0.5f * w + std::abs(lb.size) * 1.5f;
        if (!f.frustum.sphereVisible(lb.position, reach)) {
            ++stats_.labelsCulled;
            continue;
        }
        ++stats_.labelsDrawn;
        m.glyphs.clear();
        // The pen starts half the width to the left, and the baseline lies half a capital's height
        // below the centre, so the capitals are centred on the label's position.
        font_.layoutLine(lb.text, lb.size, -w * 0.5f, font_.capHeight(lb.size) * 0.5f, m.glyphs);
        UiVertex proto{};
        proto.color = lb.color;
        proto.params = glm::vec4(kModeGlyph, 0, 1, 0);
        for (const GlyphQuad& g : m.glyphs)
            pushQuad(m.uiVerts, proto, {g.x0, g.y0}, {g.x1, g.y1}, {g.u0, g.v0}, {g.u1, g.v1},
                     [&](glm::vec2 l) { return lb.position + right * l.x - up * l.y; });
    }
    if (m.uiVerts.empty()) return;
    // Labels are hidden by nearer things. Depth writing is still off from drawParticles(), so they
    // leave no depth of their own.
    glEnable(GL_DEPTH_TEST);
    drawUiVertices(f.viewProj);
}

namespace {

// Compares the fields applyStencil() reads; a new field used there has to be compared here too, or
// a run would draw some items with the wrong state.
bool sameStencil(const UiItem& a, const UiItem& b) {
    return a.stencilTest == b.stencilTest && a.stencilRef == b.stencilRef &&
           a.stencilWrite == b.stencilWrite && a.colorWrite == b.colorWrite;
}

bool stencilFree(const UiItem& it) {
    return it.stencilTest == StencilTest::Always && !it.stencilWrite && it.colorWrite;
}

// The stencil and colour-write state a run of interface items is drawn with (see UiItem).
void applyStencil(const UiItem& it) {
    // An item that writes no colour marks only the stencil, so it shapes others without being
    // seen.
    glColorMask(it.colorWrite, it.colorWrite, it.colorWrite, it.colorWrite);
    if (stencilFree(it)) {
        glDisable(GL_STENCIL_TEST);
        return;
    }
    glEnable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    const bool outermost = it.stencilTest == StencilTest::Always;
    if (it.stencilWrite && outermost) {
        // Each run that starts an outermost mask wipes the marks of earlier ones. The write mask
        // was opened above because glClear obeys it.
        glClearStencil(0);
        glClear(GL_STENCIL_BUFFER_BIT);
    }
    static constexpr GLenum kTests[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    // The test values run from 1 to 8, so 1 is the table's first entry; values outside are clamped
    // rather than read past the table.
    const GLenum test = kTests[std::clamp(int(it.stencilTest), 1, 8) - 1];
    // An outermost mask sets its value, so overlapping parts of its shape mark it once; a
    // nested one adds one where its test still passes, which also marks it once.
    const int ref = it.stencilWrite && outermost ? it.stencilRef + 1 : it.stencilRef;
    glStencilFunc(test, ref, 0xFF);
    // For a nested mask with an equal test on 1, the first fragment raises the pixel to 2. A
    // second fragment there fails the test, so the value does not climb further.
    const GLenum pass = !it.stencilWrite ? GL_KEEP : outermost ? GL_REPLACE : GL_INCR;
    glStencilOp(GL_KEEP, GL_KEEP, pass);
    if (!it.stencilWrite) glStencilMask(0x00);
}

}  // namespace

// Interface layer on the letterboxed canvas, then the fader. Items are drawn in runs of equal
// stencil state (one run when nothing is masked).
void GlRenderer::drawInterface(const Frame& f) {
    Impl& m = *impl_;
    glDisable(GL_DEPTH_TEST);
    float scale = 1, ox = 0, oy = 0;
    canvasFit(f.vw, f.vh, scale, ox, oy);
    // Pixel coordinates with the origin at the top left and y down, matching what canvasFit() and
    // pushUiItem() work in.
    const glm::mat4 matrix = glm::ortho(0.0f, float(f.vw), float(f.vh), 0.0f, -1.0f, 1.0f);
    const std::vector<UiItem>& items = f.dl.ui.items;
    bool fader = f.dl.ui.faderAlpha > 0.0f;
    const auto pushFader = [&] {
        UiVertex proto{};
        proto.color = glm::vec4(0, 0, 0, std::clamp(f.dl.ui.faderAlpha, 0.0f, 1.0f));
        proto.params = glm::vec4(kModePlain, 0, 1, 0);
        // The half size is set to 1 by hand since this quad belongs to no item. pushQuad()
        // replaces the first two values per corner.
        proto.local = glm::vec4(0, 0, 1, 1);
        pushQuad(m.uiVerts, proto, {0, 0}, {float(f.vw), float(f.vh)}, {0, 0}, {1, 1},
                 [](glm::vec2 l) { return glm::vec3(l, 0.0f); });
        fader = false;
    };
    const UiItem plain;
    size_t at = 0;
    // The body runs at least once, so a frame without items still gets its fader through the plain
    // state. In later rounds the first item always equals its own state, so `at` moves on and the
    // loop ends.
    do {
        const UiItem& state = at < items.size() ? items[at] : plain;
        m.uiVerts.clear();
        // Vertices and batches start afresh for each run, because the stencil state applies to
        // everything drawUiVertices() sends.
        m.uiBatches.assign(1, {0, m.whiteTex});
        for (; at < items.size() && sameStencil(items[at], state); ++at)
            m.pushUiItem(items[at], font_, scale, {ox, oy});
        // The fader covers everything, unmasked: with the last run when that is unmasked too.
        if (fader && at == items.size() && stencilFree(state)) pushFader();
        applyStencil(state);
        if (!m.uiVerts.empty()) drawUiVertices(matrix);
    } while (at < items.size());
    // Opens the colour mask and ends the stencil test even when the last run was a mask; the fader
    // below and the next frame depend on it.
    applyStencil(plain);
    if (fader) {
        m.uiVerts.clear();
        m.uiBatches.assign(1, {0, m.whiteTex});
        pushFader();
        drawUiVertices(matrix);
    }
}

// A text item's glyphs: lines centred as a block on the item's centre, capitals centred on
// each line, with the outline (if any) as a wider threshold of the same distances.
template <class Place>
void GlRenderer::Impl::pushUiText(const UiItem& it, const Font& font, UiVertex proto, Place place) {
    if (!font.loaded() || it.text.empty()) return;
    proto.params = glm::vec4(kModeGlyph, 0, 1, 0);
    if (it.outlineWidth > 0.0f) {
        // Converts canvas units to bake pixels: a width of 4 at font size 96 gives 4 * 48 / 96 =
        // 2. The limit of 9 stays within the 10 texels of distance baked round each glyph, past
        // which there is nothing to threshold.
        const float bakePx =
            std::min(it.outlineWidth * Font::kBakeHeight / std::max(it.fontSize, 1e-3f), 9.0f);
        proto.params2.y = bakePx;
        proto.outline = it.outlineColor;
        proto.outline.a *= std::clamp(it.opacity, 0.0f, 1.0f);
    }
    std::vector<std::string_view> lines;
    std::string_view rest(it.text);
    // Splits at line breaks without copying the text. Whatever follows the last break is added
    // after the loop, so "A\n" gives two lines, the second one empty, and the block is centred as
    // two.
    for (size_t nl; (nl = rest.find('\n')) != std::string_view::npos;) {
        lines.push_back(rest.substr(0, nl));
        rest.remove_prefix(nl + 1);
    }
    lines.push_back(rest);
    const float lineH = it.fontSize;
    // With three lines of size 40 the first baseline lies 40 units above that of the middle line,
    // which itself sits half a capital's height below the centre.
    const float firstBase =
        -0.5f * lineH * float(lines.size() - 1) + 0.5f * font.capHeight(it.fontSize);
    for (size_t li = 0; li < lines.size(); ++li) {
        const float w = font.measure(lines[li], it.fontSize);
        // Alignment is relative to the item's centre: left-aligned text starts there and
        // right-aligned text ends there. The item's width plays no part.
        const float x = it.align == TextAlign::Left    ? 0.0f
                        : it.align == TextAlign::Right ? -w
                                                       : -0.5f * w;
        glyphs.clear();
        font.layoutLine(lines[li], it.fontSize, x, firstBase + lineH * float(li), glyphs);
        for (const GlyphQuad& g : glyphs)
            pushQuad(uiVerts, proto, {g.x0, g.y0}, {g.x1, g.y1}, {g.u0, g.v0}, {g.u1, g.v1}, place);
    }
}

// One interface item's quads, placed on the viewport by the canvas fit (pixel = offset +
// canvas * scale) and turned about the item's centre.
void GlRenderer::Impl::pushUiItem(const UiItem& it, const Font& font, float scale,
                                  glm::vec2 offset) {
    // One and a half pixels on screen whatever the canvas scale: at scale 0.5 that is 3 canvas
    // units. The floor avoids dividing by 0.
    const float margin = 1.5f / std::max(scale, 1e-4f);  // room for edge smoothing, canvas units
    glm::vec4 color = it.color;
    color.a *= std::clamp(it.opacity, 0.0f, 1.0f);
    if (color.a <= 0.0f) return;
    const float rad = glm::radians(it.rotationDegrees);
    const float cs = std::cos(rad), sn = std::sin(rad);
    const glm::vec2 center = it.center;
    auto place = [&](glm::vec2 l) {
        // Clockwise on screen: y points down.
        const glm::vec2 r(l.x * cs - l.y * sn, l.x * sn + l.y * cs);
        // The turn is applied in canvas units before scaling, so an item keeps its proportions.
        const glm::vec2 c = center + r;
        return glm::vec3(offset.x + c.x * scale, offset.y + c.y * scale, 0.0f);
    };
    const glm::vec2 half = glm::abs(it.size) * 0.5f;
    UiVertex proto{};
    proto.color = color;
    // The lower limit on the half size keeps the texture coordinate divisions below from dividing
    // by 0 for an item without width or height.
    proto.local = glm::vec4(0, 0, std::max(half.x, 1e-3f), std::max(half.y, 1e-3f));
    proto.params = glm::vec4(kModeRect, it.cornerRadius, std::clamp(it.fillAmount, 0.0f, 1.0f),
                             float(it.fillMethod));
    if (it.kind == UiKind::Text) {
        pushUiText(it, font, proto, place);
        return;
    }
    const glm::vec2 lo = -half - glm::vec2(margin), hi = half + glm::vec2(margin);
    // Texture v runs bottom-up (see createTexture), so the top edge maps to v = 1.
    const glm::vec2 uvLo((lo.x + half.x) / (2 * proto.local.z),
                         1.0f - (lo.y + half.y) / (2 * proto.local.w));
    const glm::vec2 uvHi((hi.x + half.x) / (2 * proto.local.z),
                         1.0f - (hi.y + half.y) / (2 * proto.local.w));
    if (it.kind == UiKind::Image && it.texture != 0) {
        proto.params.x = kModeImage;
        const GLuint t = tex(it.texture);
        // Only an image with another texture opens a new batch; other kinds join the one that is
        // open. The caller must have put a first batch in the list, or back() would have nothing
        // to return.
        if (t != uiBatches.back().second) uiBatches.push_back({uiVerts.size(), t});
    } else if (it.kind == UiKind::Icon) {
        proto.params.x = kModeIcon;
        proto.params2.x = float(it.icon);
    }
    pushQuad(uiVerts, proto, lo, hi, uvLo, uvHi, place);
}

}  // namespace eng::sdl
