/*
 * Turns one frame of the engine's state into an sdl::DrawList: camera, sky, meshes, characters,
 * particles and labels from the render world, then flat shapes and text for the interface and the
 * adverts. build() drives it: it clears the list, stores the viewport size and adds scene,
 * interface and adverts in that order, so advert items end up last in the interface layer.
 * interfaceFit() reads that stored size, so build() has to set it first. Interface positions pass
 * from the game's canvas through its screen pixels and viewport pixels to the backend's canvas,
 * where y runs down. Textures are uploaded on first use, cached by id and refreshed when their
 * version changes.
 */
#include "backend/bridge/frame_builder.h"

#include "platform/services/ads.h"
#include "platform/render/camera.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "backend/sdl/character.h"
#include "backend/sdl/renderer.h"
#include "platform/ui/ui.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace chonkapp {

namespace sdl = eng::sdl;

namespace {

// Centre of the backend's reference canvas; the banner and the full-screen advert are laid out
// around it.
constexpr float kHalfW = sdl::kCanvasWidth * 0.5f;
constexpr float kHalfH = sdl::kCanvasHeight * 0.5f;

// Drops the alpha of colours whose transparency is carried elsewhere, such as a character's single
// opacity, or has no meaning, as for sky and fog.
glm::vec4 opaque(glm::vec4 c) { return {c.r, c.g, c.b, 1.0f}; }

// A character material's part colours and headgear (see eng::SkinnedMeshRenderer): any part
// it does not name keeps the default look.
void applyCharacterLook(const eng::MaterialPropertyBlock& p, sdl::CharacterInstance& ch) {
    // Writes the slot only when the material has the property, which is what lets the defaults of
    // `ch` survive.
    auto color = [&p](const char* name, glm::vec4& slot) {
        if (p.hasColor(name)) slot = opaque(p.getColor(name));
    };
    color(eng::kCharacterSkinColor, ch.colors.skin);
    color(eng::kCharacterShortsColor, ch.colors.shorts);
    color(eng::kCharacterShoesColor, ch.colors.shoes);
    color(eng::kCharacterHairColor, ch.colors.hair);
    color(eng::kCharacterHatColor, ch.colors.hat);
    // An absent hat reads as 0. Zero, negative numbers and anything from kHatStyleCount up become
    // None, so the cast sees no number outside the known styles.
    const int hat = p.getInt(eng::kCharacterHat, 0);
    ch.hat = hat > 0 && hat < sdl::kHatStyleCount ? sdl::HatStyle(hat) : sdl::HatStyle::None;
}
// Linear mix of all four channels, alpha included: t = 0 gives `a`, t = 1 gives `b`. Callers that
// need the old alpha must put it back.
glm::vec4 mixColor(glm::vec4 a, glm::vec4 b, float t) { return a + (b - a) * t; }
// Colour channels are 0 to 255, but alpha is already a 0 to 1 share.
glm::vec4 rgba(int r, int g, int b, float a = 1.0f) {
    return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, a};
}

bool containsNoCase(std::string_view text, std::string_view word) {
    auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
        // The cast matters: std::tolower is undefined for negative values, which a plain char may
        // hold for non-ASCII text.
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

// A point `local` (y down, about the element's centre) turned clockwise by `degrees`.
glm::vec2 turned(glm::vec2 local, float degrees) {
    const float r = glm::radians(degrees), c = std::cos(r), s = std::sin(r);
    // With y down this sign pattern is clockwise on screen: (1, 0) turned by 90 gives (0, 1), from
    // right of the centre to below it.
    return {local.x * c - local.y * s, local.x * s + local.y * c};
}

// ---- 3D ------------------------------------------------------------------------------------

sdl::MeshInstance instance(sdl::MeshKind kind, const glm::mat4& model, glm::vec4 color, int texture,
                           bool transparent, bool unlit) {
    sdl::MeshInstance m;
    m.kind = kind;
    m.model = model;
    m.color = color;
    m.texture = texture;
    m.transparent = transparent;
    m.unlit = unlit;
    return m;
}

// Picks the shape from words anywhere in the object's name, in any letter case. Star is tested
// first, so a name with both "star" and "spark" gives stars; a name with none of the words gives
// circles.
sdl::ParticleShape particleShape(std::string_view objectName) {
    if (containsNoCase(objectName, "star")) return sdl::ParticleShape::Star;
    if (containsNoCase(objectName, "spark") || containsNoCase(objectName, "hit"))
        return sdl::ParticleShape::Spark;
    return sdl::ParticleShape::Circle;
}

// ---- interface -----------------------------------------------------------------------------

struct Placed {
    glm::vec2 center;  // backend canvas units
    // Full width and height before rotation, not half extents.
    glm::vec2 size;
    float rotation;  // clockwise on screen
    glm::vec4 color;
};

// Copies the shared placement into a backend item; callers then set what belongs to the kind, such
// as the icon, corner radius or fill.
sdl::UiItem item(sdl::UiKind kind, const Placed& p) {
    sdl::UiItem it;
    it.kind = kind;
    it.center = p.center;
    it.size = p.size;
    it.rotationDegrees = p.rotation;
    it.color = p.color;
    return it;
}

// Half the shorter side, at most 48: a 300 x 80 box gets 40 and becomes a pill, a 300 x 200 box
// gets 48.
float roundedRadius(glm::vec2 size) { return std::min(std::min(size.x, size.y) * 0.5f, 48.0f); }

// A flame: an upturned heart (the point licks upwards, the lobes are the flame's foot) with
// a paler core.
void addFlame(sdl::UiLayer& ui, const Placed& p) {
    // `offset` is in the element's own unturned axes, so both hearts stay together when the flame
    // is rotated. The extra 180 degrees puts the heart's point on top.
    const auto heart = [&](glm::vec2 offset, float scale, glm::vec4 color) {
        Placed q = p;
        q.center = p.center + turned(offset, p.rotation);
        q.size = p.size * scale;
        q.rotation = p.rotation + 180.0f;
        q.color = color;
        sdl::UiItem it = item(sdl::UiKind::Icon, q);
        it.icon = sdl::IconShape::Heart;
        ui.items.push_back(it);
    };
    heart({0, 0}, 1.0f, p.color);
    // The mix would also pull alpha towards 1 (0.2 would become 0.64), so the next step restores
    // it; otherwise the core would stay visible while the flame fades out.
    glm::vec4 core = mixColor(p.color, glm::vec4(1, 0.96f, 0.75f, 1), 0.55f);
    core.a = p.color.a;
    // y runs down, so the positive offset sets the core nearer the flame's foot. It is added
    // second to lie over the outer heart.
    heart({0, p.size.y * 0.16f}, 0.52f, core);
}

// A video camera: a rounded body and a lens triangle on its right.
void addVideo(sdl::UiLayer& ui, const Placed& p) {
    Placed body = p;
    // In shares of the width, the body runs from -0.5 to 0.18 and the lens below from 0.08 to 0.5.
    // Together they fill the element's width, and the 0.1 overlap leaves no gap between them.
    body.size = {p.size.x * 0.68f, p.size.y * 0.8f};
    body.center = p.center + turned({-p.size.x * 0.16f, 0}, p.rotation);
    sdl::UiItem b = item(sdl::UiKind::Rect, body);
    b.cornerRadius = std::min(body.size.x, body.size.y) * 0.2f;
    ui.items.push_back(b);
    Placed lens = p;
    lens.size = {p.size.x * 0.42f, p.size.y * 0.8f};
    lens.center = p.center + turned({p.size.x * 0.29f, 0}, p.rotation);
    // The arrow shape points right when unturned, so half a turn makes the lens narrow towards the
    // body and wide at the outer edge.
    lens.rotation = p.rotation + 180.0f;
    sdl::UiItem l = item(sdl::UiKind::Icon, lens);
    l.icon = sdl::IconShape::Arrow;
    ui.items.push_back(l);
}

// A person: a round head over rounded shoulders. A vertical fill rises through the body first,
// then the head, so a filled person reads as filling up from the feet.
void addPerson(sdl::UiLayer& ui, const Placed& p, float fill, sdl::FillMethod method) {
    // Only a partial vertical fill is split between body and head; with any other method, or a
    // full amount, the fill is ignored and both parts keep their default fill.
    const bool vertical = method == sdl::FillMethod::Vertical && fill < 1.0f;
    const float bodyShare = 0.58f;
    Placed body = p;
    body.size = {p.size.x * 0.86f, p.size.y * bodyShare};
    // Places the body's lower edge on the element's lower edge: the centre lies 0.21 of the height
    // below the middle, and half the body is 0.29, which adds up to 0.5.
    body.center = p.center + turned({0, p.size.y * (0.5f - bodyShare * 0.5f)}, p.rotation);
    sdl::UiItem b = item(sdl::UiKind::Rect, body);
    b.cornerRadius = std::min(body.size.x, body.size.y) * 0.45f;
    if (vertical) {
        // Rescales the lowest 58% of the fill to the whole body: 0.29 fills half of it, 0.58 all
        // of it.
        b.fillAmount = std::clamp(fill / bodyShare, 0.0f, 1.0f);
        b.fillMethod = method;
    }
    // An empty part is left out instead of being sent with a zero fill.
    if (b.fillAmount > 0.0f) ui.items.push_back(b);
    Placed head = p;
    head.size = glm::vec2(std::min(p.size.x, p.size.y) * 0.42f);
    // The head's top edge touches the element's top edge, whatever the head's size.
    head.center = p.center + turned({0, -p.size.y * 0.5f + head.size.y * 0.5f}, p.rotation);
    sdl::UiItem h = item(sdl::UiKind::Icon, head);
    h.icon = sdl::IconShape::Circle;
    if (vertical) {
        // The head takes the fill above 0.58. The factor 1.08 completes it slightly early, at
        // about 0.97, and the clamp keeps it empty below 0.58 and at 1 from there on.
        h.fillAmount = std::clamp((fill - bodyShare) / (1.0f - bodyShare) * 1.08f, 0.0f, 1.0f);
        h.fillMethod = method;
    }
    if (h.fillAmount > 0.0f) ui.items.push_back(h);
}

// A gear: eight teeth round a wheel with a hole.
void addGear(sdl::UiLayer& ui, const Placed& p) {
    const float d = std::min(p.size.x, p.size.y);
    // Each bar spans the full diameter and so makes two opposite teeth: four bars at 0, 45, 90 and
    // 135 degrees give eight.
    for (int i = 0; i < 4; ++i) {
        Placed tooth = p;
        tooth.size = {d * 0.2f, d};
        tooth.rotation = p.rotation + 45.0f * float(i);
        sdl::UiItem t = item(sdl::UiKind::Rect, tooth);
        t.cornerRadius = d * 0.04f;
        ui.items.push_back(t);
    }
    // Added after the teeth so that the wheel covers the place where the bars cross; the hole has
    // to follow the wheel for the same reason.
    Placed wheel = p;
    wheel.size = glm::vec2(d * 0.74f);
    sdl::UiItem w = item(sdl::UiKind::Icon, wheel);
    w.icon = sdl::IconShape::Circle;
    ui.items.push_back(w);
    Placed hole = p;
    hole.size = glm::vec2(d * 0.32f);
    // The hole is a dark disc painted on top, not a cut-out: it keeps this colour on any
    // background and takes only its alpha from the element.
    hole.color = glm::vec4(0.18f, 0.2f, 0.26f, p.color.a);
    sdl::UiItem h = item(sdl::UiKind::Icon, hole);
    h.icon = sdl::IconShape::Circle;
    ui.items.push_back(h);
}

// An on/off switch: a pill, green with the knob right when on, grey with it left when off.
void addToggle(sdl::UiLayer& ui, const Placed& p, bool on) {
    Placed pill = p;
    // Multiplying keeps the element's tint and fade: white leaves the pill's colour as it is, and
    // a lower alpha fades it.
    pill.color = (on ? rgba(46, 213, 115) : rgba(164, 176, 190)) * p.color;
    sdl::UiItem b = item(sdl::UiKind::Rect, pill);
    b.cornerRadius = std::min(p.size.x, p.size.y) * 0.5f;
    ui.items.push_back(b);
    Placed knob = p;
    knob.size = glm::vec2(std::min(p.size.x, p.size.y) * 0.8f);
    // Distance from the middle to the centre of the pill's round end, for a pill wider than tall.
    // A 120 x 60 switch gives 30, and its 48-wide knob then keeps a 6-unit border at the end, top
    // and bottom.
    const float dx = (p.size.x - p.size.y) * 0.5f;
    knob.center = p.center + turned({on ? dx : -dx, 0}, p.rotation);
    knob.color = glm::vec4(1, 1, 1, p.color.a);
    sdl::UiItem k = item(sdl::UiKind::Icon, knob);
    k.icon = sdl::IconShape::Circle;
    ui.items.push_back(k);
}

// Draws one image element: a picture by sprite name, or a plain rectangle.
void addSprite(sdl::UiLayer& ui, const std::string& sprite, const Placed& p, float fill,
               sdl::FillMethod method) {
    // Single-shape pictures share this path and pass on fill and method, so a radial fill can
    // sweep them.
    const auto icon = [&](sdl::IconShape shape, float extraRotation = 0) {
        Placed q = p;
        q.rotation += extraRotation;
        sdl::UiItem it = item(sdl::UiKind::Icon, q);
        it.icon = shape;
        it.fillAmount = fill;
        it.fillMethod = method;
        ui.items.push_back(it);
    };
    if (sprite == "ui/circle") return icon(sdl::IconShape::Circle);
    if (sprite == "ui/coin") return icon(sdl::IconShape::Coin);
    if (sprite == "ui/hand") return icon(sdl::IconShape::Hand);
    if (sprite == "ui/star") return icon(sdl::IconShape::Star);
    if (sprite == "ui/heart") return icon(sdl::IconShape::Heart);
    if (sprite == "ui/lock") return icon(sdl::IconShape::Lock);
    // The one arrow shape points right; the other directions are turns of it. Positive is
    // clockwise, hence -90 for up.
    if (sprite == "ui/arrow_right") return icon(sdl::IconShape::Arrow);
    if (sprite == "ui/arrow_left") return icon(sdl::IconShape::Arrow, 180.0f);
    if (sprite == "ui/arrow_up") return icon(sdl::IconShape::Arrow, -90.0f);
    if (sprite == "ui/arrow_down") return icon(sdl::IconShape::Arrow, 90.0f);
    // The composite pictures, except the person, take no fill argument. A linear fill still shows
    // on them because addInterface has already shrunk `p`, but a radial one leaves them whole.
    if (sprite == "ui/flame") return addFlame(ui, p);
    if (sprite == "ui/video") return addVideo(ui, p);
    if (sprite == "ui/person") return addPerson(ui, p, fill, method);
    if (sprite == "ui/gear") return addGear(ui, p);
    if (sprite == "ui/toggle_on") return addToggle(ui, p, true);
    if (sprite == "ui/toggle_off") return addToggle(ui, p, false);
    // Any name not matched above, the empty one included, is drawn as a rectangle in the element's
    // colour, so an unknown sprite shows as a block instead of vanishing.
    sdl::UiItem it = item(sdl::UiKind::Rect, p);
    if (sprite == "ui/rounded" || sprite == "ui/needle") it.cornerRadius = roundedRadius(p.size);
    it.fillAmount = fill;
    it.fillMethod = method;
    ui.items.push_back(it);
}

sdl::UiItem textItem(const eng::UiDrawItem& d, const Placed& p, const sdl::Font* font) {
    const int align = static_cast<int>(d.alignment);
    // Alignment is read as a 3 x 3 grid counted row by row: 5 gives column 2 and row 1, right and
    // middle. The order of the enum's values must keep to this.
    const int column = align % 3, row = align / 3;  // left/centre/right, upper/middle/lower
    float size = d.fontSize * std::abs(d.scale.y);
    // Text keeps inside its box: a label too long for it is drawn smaller.
    if (font && font->loaded() && p.size.x > 1.0f) {
        // The width is taken to grow in proportion to the font size: text 400 wide at size 40 in a
        // box 300 wide is drawn at size 30. Without a loaded font the size is left alone.
        const float width = font->measure(d.text, size);
        if (width > p.size.x) size *= p.size.x / width;
    }
    glm::vec2 offset(0, 0);
    // The anchor moves to the box's left or right edge, matching the item's align set below;
    // changing one without the other would push text out of its box.
    if (column == 0) offset.x = -p.size.x * 0.5f;
    if (column == 2) offset.x = p.size.x * 0.5f;
    // How far a line can move up or down and stay in the box, with 0.55 of the font size as half a
    // line. A 100-high box at size 40 gives 50 - 22 = 28; text taller than its box gives 0 and
    // stays centred.
    const float spare = std::max(0.0f, p.size.y * 0.5f - size * 0.55f);
    if (row == 0) offset.y = -spare;
    if (row == 2) offset.y = spare;
    sdl::UiItem it = item(sdl::UiKind::Text, p);
    it.center = p.center + turned(offset, p.rotation);
    it.text = d.text;
    it.fontSize = size;
    it.align = column == 0   ? sdl::TextAlign::Left
               : column == 2 ? sdl::TextAlign::Right
                             : sdl::TextAlign::Center;
    // A soft dark rim keeps text readable over the bright scene.
    it.outlineWidth = std::clamp(size * 0.045f, 2.0f, 7.0f);
    // The rim's alpha follows the text's, so a fading label does not leave its outline behind.
    it.outlineColor = glm::vec4(0.12f, 0.08f, 0.22f, 0.45f * p.color.a);
    return it;
}

}  // namespace

// ---- helpers -------------------------------------------------------------------------------

bool backendMeshKind(std::string_view mesh, sdl::MeshKind& out) {
    // A plain search by exact name. An unknown name returns false and leaves `out` untouched, so
    // the caller's own default stands.
    static const std::pair<std::string_view, sdl::MeshKind> kinds[] = {
        {"box", sdl::MeshKind::Box},         {"sphere", sdl::MeshKind::Sphere},
        {"capsule", sdl::MeshKind::Capsule}, {"cylinder", sdl::MeshKind::Cylinder},
        {"tile", sdl::MeshKind::Tile},       {"quad", sdl::MeshKind::Quad},
        {"coin", sdl::MeshKind::Coin},       {"wedge", sdl::MeshKind::Wedge},
        {"cone", sdl::MeshKind::Cone},       {"disc", sdl::MeshKind::Disc},
        {"torus", sdl::MeshKind::Torus},     {"ring", sdl::MeshKind::Ring},
    };
    for (const auto& [name, kind] : kinds)
        if (name == mesh) {
            out = kind;
            return true;
        }
    return false;
}

// Missing entries count as 0. Game shapes 0 and 2 both drive the belly, the larger one winning,
// and shape 1 drives the bottom. Weights are held to 0 to 100: {30, 150, 80} gives belly 80 and
// bottom 100.
std::array<float, sdl::kBlendShapeCount> backendBlendWeights(const std::vector<float>& game) {
    const auto at = [&](size_t i) { return i < game.size() ? game[i] : 0.0f; };
    std::array<float, sdl::kBlendShapeCount> w{};
    w[sdl::kBlendBelly] = std::clamp(std::max(at(0), at(2)), 0.0f, 100.0f);
    w[sdl::kBlendBottom] = std::clamp(at(1), 0.0f, 100.0f);
    return w;
}

sdl::Camera backendCamera(const eng::CameraView& view, int w, int h) {
    return sdl::makePerspectiveCamera(view.position, view.rotation, view.fieldOfView, w, h,
                                      view.nearClip, view.farClip);
}

// Undoes the fit of the canvas into the viewport: with scale 0.5 and offset 100, pixel 300 becomes
// (300 - 100) / 0.5 = 400. The lower bound on the scale avoids dividing by zero in an empty
// viewport.
glm::vec2 FrameBuilder::viewportToCanvas(glm::vec2 pixel, int w, int h) {
    float scale = 1, ox = 0, oy = 0;
    sdl::GlRenderer::canvasFit(w, h, scale, ox, oy);
    return (pixel - glm::vec2(ox, oy)) / std::max(scale, 1e-6f);
}

// ---- builder -------------------------------------------------------------------------------

FrameBuilder::FrameBuilder(sdl::GlRenderer* renderer) : renderer_(renderer) {}

// Frees what textureFor() uploaded, so the renderer must outlive the builder. A null renderer is
// allowed: the cache then stays empty.
FrameBuilder::~FrameBuilder() {
    if (renderer_)
        for (auto& [key, t] : textures_) renderer_->destroyTexture(t.id);
}

int FrameBuilder::textureFor(const std::shared_ptr<eng::Texture2D>& texture) {
    // 0 stands for "no texture" and covers a missing renderer or texture, an asset, and a texture
    // without pixels.
    if (!renderer_ || !texture || texture->isAsset() || texture->pixels().empty()) return 0;
    const int w = texture->width(), h = texture->height();
    // The game's rows run bottom-up; the renderer takes them top-down.
    auto topDown = [&] {
        // Four bytes a pixel; target row 0 is copied from source row h - 1. The pixel buffer must
        // hold at least w * h * 4 bytes.
        std::vector<uint8_t> rows(texture->pixels().size());
        const size_t stride = size_t(w) * 4;
        for (int y = 0; y < h; ++y)
            std::copy_n(texture->pixels().data() + size_t(h - 1 - y) * stride, stride,
                        rows.data() + size_t(y) * stride);
        return rows;
    };
    auto it = textures_.find(texture->id());
    if (it == textures_.end()) {
        const int id = renderer_->createTexture(w, h, topDown().data());
        // A failed upload is not cached, so the next request for the texture tries again.
        if (id == 0) return 0;
        // The cache does not keep the game's texture alive; it only notices later that it has
        // expired. The version stored is the one just uploaded.
        textures_[texture->id()] = {texture, id, texture->version()};
        return id;
    }
    // Pixels are sent again only after a change of version, into the same renderer texture, so ids
    // handed out earlier stay valid.
    if (it->second.version != texture->version()) {
        renderer_->updateTexture(it->second.id, w, h, topDown().data());
        it->second.version = texture->version();
    }
    return it->second.id;
}

// Frees renderer textures whose game texture no longer exists. erase() returns the next entry, so
// the loop advances by itself only when it keeps one.
void FrameBuilder::dropDeadTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.texture.expired()) {
            if (renderer_) renderer_->destroyTexture(it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

sdl::Quality backendQuality(const eng::RenderSnapshot& snap, int w, int h) {
    sdl::Quality q;
    // The game's rendering resolution is a share of its screen: the same share of the viewport.
    const auto share = [](int part, int whole, int view) {
        // An unknown native size, or a render size at or above it, means the full viewport.
        if (whole <= 0 || part >= whole) return view;
        // Rendering at 540 of 1080 in an 800-pixel viewport gives 400. The division is done in
        // double, as whole numbers would round the share to 0; the result is at least one pixel.
        return std::max(1, static_cast<int>(static_cast<double>(part) / whole * view));
    };
    q.renderWidth = share(snap.renderWidth, snap.nativeWidth, w);
    q.renderHeight = share(snap.renderHeight, snap.nativeHeight, h);
    q.msaaSamples = std::max(snap.quality.antiAliasing, 0);
    q.lowDetailPixels = snap.quality.lowDetailPixels;
    return q;
}

void FrameBuilder::build(eng::Engine& engine, int w, int h, sdl::DrawList& out) {
    out.clear();
    // Quality and viewport size are set before the optional parts, so a frame without a
    // RenderWorld still carries valid values.
    out.quality = {};
    out.camera.viewportWidth = w;
    out.camera.viewportHeight = h;
    // Kept for interfaceFit(), which addInterface calls further down.
    viewportW_ = w;
    viewportH_ = h;
    if (engine.find<eng::RenderWorld>()) addScene(engine, out);
    if (engine.find<eng::Ui>()) addInterface(engine, out.ui);
    if (const eng::Ads* ads = engine.services().ads) {
        // Used when there is no interface or it reserves no strip: 140 units, the height the
        // banner's art is laid out for.
        float top = 1780, bottom = 1920;
        if (const eng::Ui* ui = engine.find<eng::Ui>(); ui && ui->bannerStrip().size().y > 0) {
            // The strip the interface leaves for the banner, in backend canvas units.
            const glm::vec2 screen = ui->screenSize();
            const eng::Rect strip = ui->bannerStrip();
            // The strip is in game screen pixels, so it is first scaled to the viewport: y 2000 on
            // a 2400-high screen is 1000 in a 1200-high viewport. Only y is used, so x can be 0.
            top = viewportToCanvas({0, strip.min.y * float(h) / screen.y}, w, h).y;
            bottom = viewportToCanvas({0, strip.max.y * float(h) / screen.y}, w, h).y;
        }
        // LocalAds can tell the time left, the placement and whether there is a reward; any other
        // service gets the simpler drawing.
        if (const auto* local = dynamic_cast<const eng::LocalAds*>(ads))
            addAdvertLayer(*local, out.ui, top, bottom);
        else
            addAdvertStandIns(*ads, out.ui, top, bottom);
    }
    // Looking for expired textures on every 120th frame is enough, as they only hold memory until
    // then.
    if (++frames_ % 120 == 0) dropDeadTextures();
}

void FrameBuilder::addScene(eng::Engine& engine, sdl::DrawList& out) {
    eng::RenderWorld& world = engine.get<eng::RenderWorld>();
    // Drawn between physics steps, so that what physics moves moves in every frame.
    const eng::RenderSnapshot snap = world.collect(true);
    const int w = out.camera.viewportWidth, h = out.camera.viewportHeight;

    // The main camera's own matrices when the viewport is the game's screen (its pixels then
    // match Camera::worldToScreenPoint); otherwise the same view with the viewport's aspect.
    const eng::Camera* cam = eng::Camera::main(engine);
    if (cam && cam->pixelSize() == glm::vec2(float(w), float(h))) {
        // Shifting the world by -cameraShift ahead of the view matrix equals moving the camera by
        // +cameraShift; the projection is not affected.
        out.camera.view = glm::translate(cam->viewMatrix(), -snap.cameraShift);
        out.camera.projection = cam->projectionMatrix();
    } else {
        out.camera = backendCamera(snap.camera, w, h);
    }
    // The branch above may have replaced the whole camera, so the size set by build() is written
    // again.
    out.camera.viewportWidth = w;
    out.camera.viewportHeight = h;
    out.quality = backendQuality(snap, w, h);

    // Sky: the background colour overhead, fading through the ambient sky colour to a pale
    // horizon; a skybox with a colour ramp replaces it.
    const eng::RenderSettings& rs = snap.settings;
    sdl::Sky& sky = out.environment.sky;
    sky.top = opaque(rs.background);
    sky.middle = opaque(mixColor(rs.background, rs.ambientSky, 0.5f));
    sky.bottom = opaque(mixColor(rs.ambientSky, glm::vec4(1), 0.55f));
    sky.hasMiddle = true;
    sky.rampTexture = 0;
    if (rs.skybox) {
        // textureFor() may return 0 here, for instance for an asset; the material's colour below
        // then still gets its chance.
        if (auto ramp = rs.skybox->properties.getTexture("_RampTex"))
            sky.rampTexture = textureFor(ramp);
        // Used only without a usable ramp. If the skybox has neither, the gradient from the
        // scene's colours stays.
        if (rs.skybox->properties.hasColor("_Color") && !sky.rampTexture) {
            const glm::vec4 c = opaque(rs.skybox->color());
            sky.top = c;
            sky.middle = mixColor(c, glm::vec4(1), 0.3f);
            sky.bottom = mixColor(c, glm::vec4(1), 0.6f);
        }
    }
    out.environment.fog.enabled = rs.fog.enabled;
    out.environment.fog.color = opaque(rs.fog.color);
    out.environment.fog.start = rs.fog.start;
    out.environment.fog.end = rs.fog.end;

    for (const eng::DrawItem& d : snap.items) {
        switch (d.kind) {
            case eng::DrawItem::Kind::Mesh: {
                // Only the first surface counts, since a backend mesh has one colour and one
                // texture; an item with no surfaces gets the default look.
                const eng::Renderer::Look look =
                    d.surfaces.empty() ? eng::Renderer::Look{} : d.surfaces.front();
                if (look.color.a <= 0.002f) break;
                if (d.mesh == "character") {
                    sdl::CharacterInstance ch;
                    ch.model = d.world;
                    for (const eng::BoneSample& b : d.bones) {
                        // Bones the backend does not know give a negative index and are skipped;
                        // bones not sampled keep the rotation the instance starts with.
                        const int i = sdl::boneIndex(b.name);
                        if (i >= 0) ch.boneRotations[size_t(i)] = b.rotation;
                    }
                    ch.blendWeights = backendBlendWeights(d.blendWeights);
                    // The material's main colour is the shirt; skin, shorts, shoes, hair and hat
                    // come from named properties. Its alpha fades the whole character through
                    // `opacity`.
                    ch.colors.shirt = opaque(look.color);
                    applyCharacterLook(look.properties, ch);
                    ch.opacity = look.color.a;
                    // The game's prefabs carry their own ground shadows.
                    ch.shadow = false;
                    ch.groundY = d.world[3].y;
                    out.characters.push_back(ch);
                    // The hat goes out as separate meshes built from `ch`, so this has to come
                    // after the pose, hat style and colours are set.
                    sdl::appendCharacterHat(ch, out.meshes);
                    break;
                }
                // The prefabs' ground shadows are objects named "Shadow": a quality level
                // without shadows leaves them out.
                if (!snap.quality.shadows && d.objectName == "Shadow") break;
                // A colour that is not quite opaque forces blending, even if the material does not
                // ask for it, so that fades show.
                const bool transparent = look.transparent || look.color.a < 0.999f;
                const bool unlit = containsNoCase(look.shader, "unlit");
                const int texture = look.texture ? textureFor(look.texture) : 0;
                sdl::MeshKind kind = sdl::MeshKind::Box;
                const sdl::MeshInstance proto =
                    instance(kind, d.world, look.color, texture, transparent, unlit);
                if (d.mesh == "plane") {
                    sdl::MeshInstance m = proto;
                    // A plane is drawn as a Box stretched to 10 x 10 and flattened to 0.01. The
                    // scale is applied in the mesh's own axes, before the object's world
                    // transform.
                    m.model = glm::scale(d.world, {10.0f, 0.01f, 10.0f});
                    out.meshes.push_back(m);
                } else {
                    sdl::MeshInstance m = proto;
                    // A mesh name the backend does not know stays a Box, so the object is still
                    // visible.
                    if (backendMeshKind(d.mesh, kind)) m.kind = kind;
                    out.meshes.push_back(m);
                }
                break;
            }
            case eng::DrawItem::Kind::Particles: {
                // Chosen once for each emitter, as all its particles share the object's name.
                const sdl::ParticleShape shape = particleShape(d.objectName);
                for (const eng::Particle& p : d.particles) {
                    if (p.color.a <= 0.002f || p.size <= 0) continue;
                    sdl::Particle q;
                    q.position = p.position;
                    q.size = p.size;
                    q.color = p.color;
                    q.shape = shape;
                    // The spin comes from age alone, 120 degrees for each unit of it, so no
                    // rotation has to be stored: a full turn takes 3 units.
                    q.rotationDegrees = p.age * 120.0f;
                    out.particles.push_back(q);
                }
                break;
            }
            case eng::DrawItem::Kind::Text: {
                if (d.text.empty() || d.textColor.a <= 0.002f) break;
                sdl::Label3D l;
                l.position = glm::vec3(d.world[3]);
                l.text = d.text;
                // The length of the matrix's Y column is the object's vertical scale, so a label
                // grows with its object.
                l.size = d.textSize * glm::length(glm::vec3(d.world[1]));
                l.color = d.textColor;
                // An unturned label stands in its XY plane, read from behind (-Z) like the
                // track; the backend can't turn labels otherwise, so turned ones face the camera.
                const glm::vec3 forward = glm::normalize(glm::vec3(d.world[2]));
                const glm::vec3 up = glm::normalize(glm::vec3(d.world[1]));
                // Both axes are tested because a roll about Z changes only `up`, while a turn
                // about Y changes only `forward`. The limit 0.999 allows a tilt of about 2.5
                // degrees before the label turns to the camera.
                l.billboard = forward.z < 0.999f || up.y < 0.999f;
                out.labels.push_back(l);
                break;
            }
        }
    }
}

namespace {

// Gives the backend items an interface item adds its stencil state when it goes out of scope:
// the masks it is inside, and for a mask's own graphic the shape it marks (drawn in colour only
// when the mask shows its graphic).
struct MaskStamp {
    // Remembers how many items the layer holds now; whatever is added after this belongs to the
    // interface item.
    MaskStamp(sdl::UiLayer& layer, const eng::UiDrawItem& item)
        : hiddenMask(item.writesMask && !item.showMaskGraphic),
          ui(layer),
          d(item),
          first(layer.items.size()) {}
    // A copy would stamp the same items again from its own destructor, perhaps after later items
    // have joined the layer.
    MaskStamp(const MaskStamp&) = delete;
    MaskStamp& operator=(const MaskStamp&) = delete;
    // Running in the destructor covers every `continue` in addInterface's loop. If nothing was
    // added, the range is empty.
    ~MaskStamp() {
        for (size_t i = first; i < ui.items.size(); ++i) {
            sdl::UiItem& it = ui.items[i];
            // Clamped to 1 to 8 so that the cast stays within the comparison values; 0 or less
            // becomes 1.
            it.stencilTest = static_cast<sdl::StencilTest>(std::clamp(d.stencilComp, 1, 8));
            it.stencilRef = d.stencilRef;
            it.stencilWrite = d.writesMask;
            it.colorWrite = !hiddenMask;
        }
    }
    // True for a mask whose graphic is not shown: its shape marks the stencil but writes no
    // colour. addInterface also reads it.
    const bool hiddenMask;
    // Held by reference, like `d` below, so the layer and the item must outlive the stamp.
    sdl::UiLayer& ui;
    const eng::UiDrawItem& d;
    // An index, not a pointer or iterator, because pushing items may move the vector's storage.
    const size_t first;
};

}  // namespace

FrameBuilder::InterfaceFit FrameBuilder::interfaceFit(eng::Engine& engine) const {
    InterfaceFit fit;
    const eng::Ui& ui = engine.get<eng::Ui>();
    const glm::vec2 screen = ui.screenSize();
    // Without a valid viewport or screen size the default fit is returned, which avoids dividing
    // by zero below.
    if (viewportW_ <= 0 || viewportH_ <= 0 || screen.x <= 0 || screen.y <= 0) return fit;
    // Interface canvas (origin at the layout area's centre, +y up) -> game screen pixels ->
    // viewport pixels -> backend canvas.
    const glm::vec2 toViewport(float(viewportW_) / screen.x, float(viewportH_) / screen.y);
    // The fit is measured by sending two canvas points, (0, 0) and (1, 0), through the whole
    // chain. If they land at x 540 and 540.5, the scale is 0.5. One scale then serves both axes.
    const glm::vec2 origin =
        viewportToCanvas(ui.canvasToScreen({0, 0}) * toViewport, viewportW_, viewportH_);
    const glm::vec2 unit =
        viewportToCanvas(ui.canvasToScreen({1, 0}) * toViewport, viewportW_, viewportH_);
    fit.scale = unit.x - origin.x;
    fit.offset = origin;
    return fit;
}

void FrameBuilder::addInterface(eng::Engine& engine, sdl::UiLayer& ui) {
    std::vector<eng::UiDrawItem> items = engine.get<eng::Ui>().collect();
    const InterfaceFit fit = interfaceFit(engine);
    // The sort must be stable: items of equal sorting order keep the order collect() gave them,
    // and so which one lies on top.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.sortingOrder < b.sortingOrder; });
    const sdl::Font* font = renderer_ ? &renderer_->font() : nullptr;
    for (const eng::UiDrawItem& d : items) {
        const MaskStamp stamp(ui, d);  // on whatever the item adds, however it leaves
        // Nearly invisible items are dropped, but not hidden masks: their shape is needed even at
        // alpha 0.
        if (!stamp.hiddenMask && d.color.a <= 0.002f) continue;
        Placed p;
        // The game's y runs up and the backend's down, so y changes sign here and the rotation
        // changes sign below.
        p.center = fit.offset + glm::vec2(d.center.x, -d.center.y) * fit.scale;
        // A mirrored element has a negative scale; the absolute value keeps its size positive, so
        // it is drawn unmirrored instead of being dropped as too small.
        p.size = d.size * glm::abs(d.scale) * fit.scale;
        p.rotation = -d.rotation;
        p.color = d.color;
        if (stamp.hiddenMask) p.color.a = 1;  // its shape only: no colour is written
        if (p.size.x <= 0.01f || p.size.y <= 0.01f) continue;
        if (d.kind == eng::UiDrawItem::Kind::Text) {
            if (d.text.empty()) continue;
            ui.items.push_back(textItem(d, p, font));
            continue;
        }
        // Changes the drawn size only, about the element's centre.
        if (d.isButton && d.pressed) p.size *= 0.95f;  // a held button sinks a little
        // Fills: a bar fills by shrinking towards its origin (keeping its rounded ends);
        // radial fills sweep.
        float fill = 1.0f;
        sdl::FillMethod method = sdl::FillMethod::Horizontal;
        // An amount below 1 counts as a fill even when the image's type is not Filled.
        const bool filled = d.imageType == eng::Image::Type::Filled || d.fillAmount < 0.9999f;
        if (filled) {
            const float f = std::clamp(d.fillAmount, 0.0f, 1.0f);
            if (f <= 0.0f) continue;
            using FM = eng::Image::FillMethod;
            if (d.fillMethod == FM::Horizontal || d.fillMethod == FM::Vertical) {
                const bool horizontal = d.fillMethod == FM::Horizontal;
                const float full = horizontal ? p.size.x : p.size.y;
                const float shown = full * f;
                // Horizontal origin 0 = left; vertical origin 0 = bottom (+y down here).
                const float sign = horizontal ? (d.fillOrigin == 0 ? -1.0f : 1.0f)
                                              : (d.fillOrigin == 0 ? 1.0f : -1.0f);
                // Moves the centre so that the origin's edge stays put. A bar 200 wide at 0.25
                // from the left shows 50 and shifts by -75: it spans -100 to -50, and the left
                // edge has not moved.
                const float shift = sign * (full - shown) * 0.5f;
                const glm::vec2 offset = horizontal ? glm::vec2(shift, 0) : glm::vec2(0, shift);
                // The shift is along the bar's own axis, so it is turned with the element.
                p.center += turned(offset, p.rotation);
                (horizontal ? p.size.x : p.size.y) = shown;
            } else {
                // Every fill method other than horizontal and vertical is drawn as one full-circle
                // sweep.
                fill = f;
                method = sdl::FillMethod::Radial360;
            }
        }
        addSprite(ui, d.sprite, p, fill, method);
    }
}

// ---- adverts -------------------------------------------------------------------------------

namespace {
// In backend canvas units, and shared by drawOverlay and hitsAdvertClose so that the button is hit
// where it is drawn.
const glm::vec2 kCloseCenter{955.0f, 230.0f};
constexpr float kCloseRadius = 62.0f;
}  // namespace

bool FrameBuilder::hitsAdvertClose(glm::vec2 p) {
    // Accepts presses up to 80.6 units from the centre, a margin of 30% round the drawn circle.
    // The point must be in backend canvas units, as viewportToCanvas gives them.
    return glm::length(p - kCloseCenter) <= kCloseRadius * 1.3f;
}

namespace {

void drawText(sdl::UiLayer& ui, const std::string& s, glm::vec2 at, float size, glm::vec4 color) {
    ui.items.push_back(sdl::uiText(s, at, size, color));
}

// The banner across its strip, `top` to `bottom` in backend canvas units.
void drawBanner(sdl::UiLayer& ui, float top, float bottom) {
    const float mid = (top + bottom) * 0.5f;
    const float tall = bottom - top;
    // Scales the label sizes with the strip: one 70 units tall gives 0.5 and text of size 22. The
    // horizontal positions stay fixed.
    const float k = tall / 140.0f;  // the banner's art is laid out 140 units tall
    // Three canvas widths, so the strip also covers the area beside the reference canvas in a wide
    // viewport.
    ui.items.push_back(
        sdl::uiRect({kHalfW, mid}, {sdl::kCanvasWidth * 3, tall}, rgba(34, 30, 58, 0.94f)));
    ui.items.push_back(sdl::uiRect({150, mid}, {150 * k, 64 * k}, rgba(255, 200, 61), 14));
    drawText(ui, "AD", {150, mid}, 44 * k, rgba(34, 30, 58));
    drawText(ui, "Snack Stack - play free!", {620, mid}, 44 * k, rgba(255, 255, 255));
}

// The full-screen advert: its card, a countdown ring when `secondsLeft` is known (>= 0), and
// the close button.
void drawOverlay(sdl::UiLayer& ui, bool rewarded, double secondsLeft,
                 const std::string& placement) {
    const glm::vec4 ink = rgba(61, 44, 141);
    // Dim everything (past the reference area too), then the advert card.
    ui.items.push_back(sdl::uiRect({kHalfW, kHalfH},
                                   {sdl::kCanvasWidth * 4, sdl::kCanvasHeight * 4},
                                   rgba(20, 14, 44, 0.93f)));
    ui.items.push_back(sdl::uiRect({kHalfW, 930}, {880, 1120}, rgba(255, 244, 214), 64));
    ui.items.push_back(sdl::uiRect({kHalfW, 470}, {880, 200}, rgba(255, 159, 67), 64));
    // Squares off the header: the rounded header ends at y 570, and this plain strip from 510 to
    // 570 fills its lower corners.
    ui.items.push_back(sdl::uiRect({kHalfW, 540}, {880, 60}, rgba(255, 159, 67)));
    drawText(ui, "ADVERT", {kHalfW, 470}, 96, rgba(255, 255, 255));
    drawText(ui, "Snack Stack", {kHalfW, 680}, 84, ink);
    drawText(ui, "Build the tallest burger!", {kHalfW, 780}, 52, ink);
    ui.items.push_back(sdl::uiIcon(sdl::IconShape::Star, {380, 900}, {90, 90}, rgba(255, 200, 61)));
    ui.items.push_back(
        sdl::uiIcon(sdl::IconShape::Star, {540, 890}, {120, 120}, rgba(255, 200, 61)));
    ui.items.push_back(sdl::uiIcon(sdl::IconShape::Star, {700, 900}, {90, 90}, rgba(255, 200, 61)));

    // A negative value means the time left is unknown, and the clock is left out.
    if (secondsLeft >= 0) {
        // Countdown: a ring that sweeps once a second round the seconds left.
        const double left = std::max(0.0, secondsLeft);
        // Seconds are rounded up, so 2.25 left shows 3 with a quarter ring. The small subtraction
        // keeps a rounding error just above 3 from showing 4.
        const int whole = static_cast<int>(std::ceil(left - 1e-6));
        float sweep = static_cast<float>(left - std::floor(left));
        // On a whole second the fraction is 0, which would draw no ring at all; it is shown full
        // instead.
        if (sweep <= 0.0f) sweep = 1.0f;
        const glm::vec2 clock{kHalfW, 1140};
        // The ring is three stacked discs: a faint full one, the sweeping one, and a smaller one
        // in the card's colour that leaves a band 30 units wide. The number is drawn last, on top.
        ui.items.push_back(
            sdl::uiIcon(sdl::IconShape::Circle, clock, {260, 260}, rgba(61, 44, 141, 0.25f)));
        sdl::UiItem ring =
            sdl::uiIcon(sdl::IconShape::Circle, clock, {260, 260}, rgba(255, 107, 61));
        ring.fillAmount = sweep;
        ring.fillMethod = sdl::FillMethod::Radial360;
        ui.items.push_back(ring);
        ui.items.push_back(
            sdl::uiIcon(sdl::IconShape::Circle, clock, {200, 200}, rgba(255, 244, 214)));
        drawText(ui, std::to_string(std::max(whole, 0)), clock, 120, ink);
    }
    drawText(ui, rewarded ? "Watch to the end for your reward" : "The game goes on in a moment",
             {kHalfW, 1360}, 44, ink);
    if (!placement.empty()) drawText(ui, placement, {kHalfW, 1430}, 36, rgba(61, 44, 141, 0.6f));

    // Close button (skips the advert: a rewarded one then gives nothing).
    ui.items.push_back(sdl::uiIcon(sdl::IconShape::Circle, kCloseCenter,
                                   glm::vec2(kCloseRadius * 2), rgba(255, 255, 255)));
    ui.items.push_back(sdl::uiText("X", kCloseCenter, 64, ink));
}

}  // namespace

void FrameBuilder::addAdvertLayer(const eng::LocalAds& ads, sdl::UiLayer& ui, float bannerTop,
                                  float bannerBottom) {
    // The banner gives way while the full-screen advert is up, so at most one of the two is drawn.
    if (ads.bannerVisible() && !ads.overlayActive()) drawBanner(ui, bannerTop, bannerBottom);
    if (ads.overlayActive())
        drawOverlay(ui, ads.overlayRewarded(), ads.secondsLeft(), ads.placement());
}

void FrameBuilder::addAdvertStandIns(const eng::Ads& ads, sdl::UiLayer& ui, float bannerTop,
                                     float bannerBottom) {
    // Here the service is asked only whether an advert is showing or a strip is reserved. The
    // overlay therefore gets -1 for the time and an empty placement, which leave out the clock and
    // the caption, and uses the unrewarded wording.
    if (ads.isShowing())
        drawOverlay(ui, false, -1, "");
    else if (ads.bannerStripReserved())
        drawBanner(ui, bannerTop, bannerBottom);
}

}  // namespace chonkapp
