// The interface layer: canvas fit, shapes, fills, icons, text, images and the fader.
#include "window_fixture.h"

namespace chonk_test {
namespace {

// Red 0.2 is 51 in eight bits, and the opacity test writes that 51 out as a literal, so a change
// here has to be made there too. The colour must also stay well away from white, yellow and the
// dark sheet, or the pixel checks lose their meaning.
const glm::vec4 kBg(0.2f, 0.25f, 0.3f, 1.0f);
const glm::vec4 kYellow(1.0f, 0.85f, 0.1f, 1.0f);

// Each test draws over one flat background colour, so a pixel that differs from it counts as ink.
// Positions are written in canvas units (1080 x 1920, y growing downward) and turned into window
// pixels by px() before a frame is sampled.
class UiTest : public WindowTest {
  protected:
    DrawList ui() { return scene(glm::vec3(0, 1, -5), kBg); }
    // Window pixel of a canvas point.
    glm::ivec2 px(const DrawList& dl, glm::vec2 canvas) {
        // Scale and offsets come from the viewport stored in the draw list, so a test that changes
        // the viewport must do so before it asks for pixels. For 540 x 540 the scale is 540 / 1920
        // = 0.28125.
        float s, ox, oy;
        GlRenderer::canvasFit(dl.camera.viewportWidth, dl.camera.viewportHeight, s, ox, oy);
        return glm::ivec2(int(ox + canvas.x * s), int(oy + canvas.y * s));
    }
    bool isBg(const Frame& f, glm::ivec2 p) {
        return colorDistance(f.at(p.x, p.y), rgb8(kBg)) <= 6;
    }
    // Bounding box (x0, y0, x1, y1) of the pixels that are not background.
    glm::ivec4 inkBox(const Frame& f, int* count = nullptr) {
        // Starts inside out, so the first ink pixel sets all four sides. With no ink the box stays
        // (w, h, -1, -1) and its width comes out negative; check the count first.
        glm::ivec4 box(f.w, f.h, -1, -1);
        int n = 0;
        // The threshold of 40 is much looser than the 6 in isBg, which keeps faint, smoothed edge
        // pixels from widening the box. The right and bottom sides are the last ink pixels
        // themselves, not one past them.
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x)
                if (colorDistance(f.at(x, y), rgb8(kBg)) > 40) {
                    box = glm::ivec4(std::min(box.x, x), std::min(box.y, y), std::max(box.z, x),
                                     std::max(box.w, y));
                    ++n;
                }
        if (count) *count = n;
        return box;
    }
};

TEST_F(UiTest, TextDrawsInkOfTheMeasuredWidthAtEachAlignment) {
    ASSERT_TRUE(renderer->font().loaded()) << "fonts-dejavu-core is needed for this test";
    const std::string text = "CHONK 123";
    const float size = 120.0f;
    // The width is in canvas units, like the size, so it is multiplied by the fit's scale before
    // it is compared with pixels.
    const float measured = renderer->font().measure(text, size);
    struct Case {
        TextAlign align;
        float expectLeft;  // canvas x of the ink's left edge
    };
    // The anchor is the left end, the middle or the right end of the line. A text measuring 600
    // would start at 100, at 540 - 300 = 240 and at 980 - 600 = 380.
    const Case cases[] = {{TextAlign::Left, 100},
                          {TextAlign::Center, 540 - measured / 2},
                          {TextAlign::Right, 980 - measured}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.align));
        DrawList dl = ui();
        const float x = c.align == TextAlign::Left    ? 100.0f
                        : c.align == TextAlign::Right ? 980.0f
                                                      : 540.0f;
        dl.ui.items.push_back(uiText(text, {x, 960}, size, glm::vec4(1), c.align));
        int ink = 0;
        const glm::ivec4 box = inkBox(draw(dl, "ui_text.png"), &ink);
        EXPECT_GT(ink, 500);
        float s, ox, oy;
        GlRenderer::canvasFit(dl.camera.viewportWidth, dl.camera.viewportHeight, s, ox, oy);
        // The width may be off by a tenth because measured width and visible ink need not agree
        // exactly; the left edge below is held to a fixed 6 pixels.
        EXPECT_NEAR(float(box.z - box.x), measured * s, measured * s * 0.1f);
        EXPECT_NEAR(float(box.x), ox + c.expectLeft * s, 6.0f);
        // Capitals sit centred on the line's y.
        EXPECT_NEAR(0.5f * float(box.y + box.w), oy + 960 * s, 4.0f);
    }
}

TEST_F(UiTest, OutlinedTextHasAnOutlineColourRing) {
    ASSERT_TRUE(renderer->font().loaded());
    DrawList dl = ui();
    UiItem t = uiText("88", {540, 960}, 300, glm::vec4(1));
    dl.ui.items.push_back(t);
    const Frame plain = draw(dl);
    // The list holds its own copy of the item, so the outline has to be set on items[0]; changing
    // t at this point would have no effect on the second frame.
    dl.ui.items[0].outlineWidth = 16;
    dl.ui.items[0].outlineColor = glm::vec4(0.9f, 0.1f, 0.5f, 1);
    const Frame outlined = draw(dl, "ui_text_outline.png");
    // Each comparison adds 0 or 1, which makes the sum a count of matching pixels.
    auto countNear = [&](const Frame& f, glm::ivec3 c) {
        int n = 0;
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x) n += colorDistance(f.at(x, y), c) < 30;
        return n;
    };
    // This is the outline colour in eight bits: 0.9, 0.1 and 0.5 times 255 give 229.5, 25.5 and
    // 127.5, rounded up. A count of zero in the plain frame shows that white text on this
    // background does not produce that colour by itself.
    EXPECT_EQ(countNear(plain, {230, 26, 128}), 0);
    EXPECT_GT(countNear(outlined, {230, 26, 128}), 200);
    EXPECT_GT(countNear(outlined, {255, 255, 255}), 200);  // the letters stay white inside
}

TEST_F(UiTest, FillAmountShowsThePartNamedByTheMethod) {
    struct Case {
        const char* name;
        FillMethod method;
        float amount;
        glm::vec2 shown, hidden;  // canvas points inside the 600 x 600 rectangle
    };
    // The rectangle spans x 240 to 840 and y 660 to 1260. Half horizontal ends at x 540, so 400 is
    // filled and 680 is not; half vertical fills from the bottom up to y 960. The radial points
    // fit a clockwise sweep from the top: 0.25 ends at 90 degrees, past the point at 45, and 0.74
    // ends at 266.4, past 225 but short of 315.
    const Case cases[] = {
        {"horizontal", FillMethod::Horizontal, 0.5f, {400, 960}, {680, 960}},
        {"vertical", FillMethod::Vertical, 0.5f, {540, 1100}, {540, 820}},
        {"radial_quarter", FillMethod::Radial360, 0.25f, {640, 860}, {440, 1060}},
        {"radial_three_quarters", FillMethod::Radial360, 0.74f, {440, 1060}, {440, 860}},
        {"empty", FillMethod::Horizontal, 0.0f, {540, 960}, {300, 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList dl = ui();
        UiItem r = uiRect({540, 960}, {600, 600}, kYellow);
        r.fillMethod = c.method;
        r.fillAmount = c.amount;
        dl.ui.items.push_back(r);
        const Frame f = draw(dl, std::string("ui_fill_") + c.name + ".png");
        // An amount of zero has no filled part, so the shown point of that case is not read.
        if (c.amount > 0) {
            EXPECT_FALSE(isBg(f, px(dl, c.shown)));
        }
        EXPECT_TRUE(isBg(f, px(dl, c.hidden)));
    }
}

TEST_F(UiTest, CanvasIsLetterboxedInsideOtherAspects) {
    DrawList dl = ui();
    dl.camera.viewportWidth = 540;
    dl.camera.viewportHeight = 540;  // square: the portrait canvas fits by height
    dl.ui.items.push_back(uiRect({540, 960}, {1080, 1920}, kYellow));
    const Frame f = draw(dl);
    ASSERT_EQ(f.h, 540);
    float s, ox, oy;
    GlRenderer::canvasFit(540, 540, s, ox, oy);
    EXPECT_FLOAT_EQ(s, 540.0f / 1920.0f);
    // The canvas is 1080 * 0.28125 = 303.75 pixels wide here, which leaves bars at the left and
    // right. Samples 5 pixels outside its edges must be background, while the one 3 pixels in from
    // the top left corner shows that it reaches the top of the window.
    EXPECT_TRUE(isBg(f, {int(ox) - 5, 270}));
    EXPECT_TRUE(isBg(f, {int(ox + 1080 * s) + 5, 270}));
    EXPECT_FALSE(isBg(f, {270, 270}));
    EXPECT_FALSE(isBg(f, {int(ox) + 3, 3}));
}

TEST_F(UiTest, RoundedCornersRotationAndOpacity) {
    DrawList dl = ui();
    // Spans 100 to 500 across and 200 to 600 down. The corner's arc is centred on (250, 350), and
    // the sample at (110, 210) is about 198 away from it, beyond the radius of 150.
    dl.ui.items.push_back(uiRect({300, 400}, {400, 400}, kYellow, 150));  // rounded square
    // Unturned it covers x 530 to 1030 and y 370 to 430; turned, x 750 to 810 and y 150 to 650.
    // The samples at (780, 200) and (980, 400) therefore swap between filled and empty if the
    // rotation is lost.
    UiItem bar = uiRect({780, 400}, {500, 60}, kYellow);
    bar.rotationDegrees = 90;  // now tall
    dl.ui.items.push_back(bar);
    UiItem ghost = uiRect({540, 1300}, {400, 200}, glm::vec4(1));
    ghost.opacity = 0.5f;
    dl.ui.items.push_back(ghost);
    const Frame f = draw(dl, "ui_shapes.png");
    EXPECT_TRUE(isBg(f, px(dl, {110, 210})));   // cut corner
    EXPECT_FALSE(isBg(f, px(dl, {300, 210})));  // middle of the top edge
    EXPECT_FALSE(isBg(f, px(dl, {780, 200})));  // above the bar's centre: filled when turned
    EXPECT_TRUE(isBg(f, px(dl, {980, 400})));   // beside it: empty when turned
    const glm::ivec2 g = px(dl, {540, 1300});
    const glm::ivec4 half = f.at(g.x, g.y);
    EXPECT_NEAR(half.r, (51 + 255) / 2, 4);  // half-way between background and white
}

TEST_F(UiTest, IconsAndImagesDraw) {
    DrawList dl = ui();
    const IconShape icons[] = {IconShape::Circle, IconShape::Star, IconShape::Coin,
                               IconShape::Heart,  IconShape::Hand, IconShape::Arrow,
                               IconShape::Lock};
    const glm::vec4 colors[] = {glm::vec4(1, 1, 1, 1),
                                kYellow,
                                kYellow,
                                glm::vec4(1, 0.3f, 0.4f, 1),
                                glm::vec4(1, 0.9f, 0.8f, 1),
                                glm::vec4(0.3f, 1, 0.4f, 1),
                                glm::vec4(0.7f, 0.7f, 0.8f, 1)};
    // Three icons to a row, 340 apart: icon 4 lands at (540, 640) and icon 6 at (200, 980). The
    // checking loop below repeats this formula, so both must change together.
    for (int i = 0; i < 7; ++i)
        dl.ui.items.push_back(uiIcon(icons[i],
                                     {200.0f + float(i % 3) * 340, 300.0f + float(i / 3) * 340},
                                     {260, 260}, colors[i]));
    // Rows run from the top: red and green, then blue and white.
    const uint8_t checker[16] = {255, 0, 0,   255, 0,   255, 0,   255,
                                 0,   0, 255, 255, 255, 255, 255, 255};
    const int tex = renderer->createTexture(2, 2, checker);
    dl.ui.items.push_back(uiImage({540, 1500}, {400, 400}, tex));
    const Frame f = draw(dl, "ui_icons.png");
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const glm::vec2 c(200.0f + float(i % 3) * 340, 300.0f + float(i / 3) * 340);
        EXPECT_FALSE(isBg(f, px(dl, c)));
        // Half the icon's size is 130, so an offset of 128 is still just inside its square. An
        // icon drawn as a plain filled square would fail here.
        EXPECT_TRUE(isBg(f, px(dl, c + glm::vec2(128, 128))));  // outside the shape's corner
    }
    // The image keeps its top row on top: red top-left, white bottom-right.
    const glm::ivec2 tl = px(dl, {440, 1400}), br = px(dl, {640, 1600});
    EXPECT_LE(colorDistance(f.at(tl.x, tl.y), {255, 0, 0}), 40);
    EXPECT_LE(colorDistance(f.at(br.x, br.y), {255, 255, 255}), 40);
}

TEST_F(UiTest, FaderCoversEverythingLast) {
    DrawList dl = ui();
    dl.meshes.push_back(meshAt(MeshKind::Box, {0, 1, 0}, glm::vec3(1), kYellow));
    // White over the whole canvas gives the fader something bright to cover, above the box in the
    // world.
    dl.ui.items.push_back(uiRect({540, 960}, {1080, 1920}, glm::vec4(1)));
    dl.ui.faderAlpha = 1.0f;
    const Frame black = draw(dl);
    EXPECT_EQ(glm::ivec3(black.at(black.w / 2, black.h / 2)), glm::ivec3(0));
    // The corner pixel falls outside the canvas when the window's aspect differs from 1080 : 1920,
    // so the fader has to cover the window and not just the canvas.
    EXPECT_EQ(glm::ivec3(black.at(0, 0)), glm::ivec3(0));
    dl.ui.faderAlpha = 0.5f;
    const Frame half = draw(dl);
    // White at half strength over black is 127.5.
    EXPECT_NEAR(half.at(half.w / 2, half.h / 2).g, 128, 3);
}

// A hidden round mask with a dark sheet drawn outside it (not equal) and a marker drawn
// inside it (equal): a real hole in the sheet, on the direct path and through the renderer's
// own smaller target alike; a second, unmasked sheet after them is not cut.
TEST_F(UiTest, MasksCutAHoleThroughTheStencil) {
    const glm::vec4 kDark(0.05f, 0.05f, 0.1f, 1.0f);
    const glm::vec2 hole(540, 700);
    for (int renderWidth : {0, 270}) {
        SCOPED_TRACE(renderWidth ? "smaller target" : "direct");
        DrawList dl = ui();
        if (renderWidth) {
            dl.quality.renderWidth = renderWidth;
            // Keeps the viewport's aspect in whole numbers: 540 x 960 gives 270 * 960 / 540 = 480.
            // Dividing before multiplying would truncate 960 / 540 to 1 and give 270.
            dl.quality.renderHeight =
                renderWidth * dl.camera.viewportHeight / dl.camera.viewportWidth;
        }
        // The mask marks the stencil and leaves the colour alone. It must come first in the list,
        // because the sheet and the marker are tested against what it has already written.
        UiItem mask = uiIcon(IconShape::Circle, hole, {400, 400}, glm::vec4(1));
        mask.stencilWrite = true;
        mask.colorWrite = false;
        // Far larger than the canvas, so it also darkens any bars around it.
        UiItem sheet = uiRect({540, 960}, {4000, 4000}, kDark);
        sheet.stencilTest = StencilTest::NotEqual;
        sheet.stencilRef = 1;
        // Crosses the circle 150 below its centre, where a radius of 200 leaves about 132 on
        // either side. The marker reaches 300 each way, so its ends must be cut, as the sample at
        // 280 checks.
        UiItem marker = uiRect(hole + glm::vec2(0, 150), {600, 60}, kYellow);
        marker.stencilTest = StencilTest::Equal;
        marker.stencilRef = 1;
        dl.ui.items = {mask, sheet, marker};
        dl.ui.items.push_back(uiRect({540, 1700}, {300, 100}, kYellow));
        const Frame f = draw(dl, renderWidth ? "ui_mask_small.png" : "ui_mask.png");
        auto near = [&](glm::vec2 canvas, glm::vec4 c) {
            const glm::ivec2 p = px(dl, canvas);
            return colorDistance(f.at(p.x, p.y), rgb8(c)) <= 12;
        };
        EXPECT_TRUE(near(hole, kBg)) << "the hole shows what is under the sheet";
        EXPECT_TRUE(near(hole + glm::vec2(120, -80), kBg));
        EXPECT_TRUE(near(hole + glm::vec2(0, 320), kDark)) << "outside the hole";
        EXPECT_TRUE(near({60, 100}, kDark));
        // The point is about 240 from the centre: outside a circle of radius 200, yet inside its
        // 400 x 400 square.
        EXPECT_TRUE(near(hole + glm::vec2(170, 170), kDark)) << "round: the square's corner";
        EXPECT_TRUE(near(hole + glm::vec2(0, 150), kYellow)) << "inside the mask";
        EXPECT_TRUE(near(hole + glm::vec2(280, 150), kDark)) << "the marker is cut outside";
        EXPECT_TRUE(near({540, 1700}, kYellow)) << "unmasked items after the mask";
    }
}

TEST_F(WindowTest, MissingFontMeansNoTextButNoCrash) {
    // A second renderer, so the fixture's own one keeps its font. init() must succeed even though
    // the font path leads nowhere.
    GlRenderer noFont;
    ASSERT_TRUE(noFont.init("/nonexistent/font.ttf"));
    EXPECT_FALSE(noFont.font().loaded());
    DrawList dl = scene(glm::vec3(0, 1, -5), kBg);
    dl.ui.items.push_back(uiText("HELLO", {540, 960}, 200, glm::vec4(1)));
    dl.labels.push_back(Label3D{{0, 1, 2}, "3D", 1.0f, glm::vec4(1), true});
    noFont.render(dl);
    int w = 0, h = 0;
    const std::vector<uint8_t> px = noFont.readPixels(w, h);
    const glm::ivec3 bg = rgb8(kBg);
    int ink = 0;
    // Addition binds tighter than the comparison, so each pixel adds 1 when its three channel
    // differences total more than 6. Alpha is ignored.
    for (size_t i = 0; i + 3 < px.size(); i += 4)
        ink += std::abs(px[i] - bg.r) + std::abs(px[i + 1] - bg.g) + std::abs(px[i + 2] - bg.b) > 6;
    EXPECT_EQ(ink, 0);
}

TEST_F(WindowTest, LabelsAndParticlesShowInTheWorld) {
    ASSERT_TRUE(renderer->font().loaded());
    DrawList dl = scene(glm::vec3(0, 1, -5), kBg);
    dl.labels.push_back(Label3D{{-1, 2, 0}, "x5", 1.0f, glm::vec4(1, 1, 1, 1), true});
    dl.labels.push_back(Label3D{{1, 0.5f, 0}, "WIN", 0.6f, glm::vec4(1, 0.9f, 0.2f, 1), false});
    dl.particles.push_back(
        Particle{{1.5f, 2.5f, 0}, 0.8f, glm::vec4(1, 0.4f, 0.7f, 1), ParticleShape::Circle, 0});
    dl.particles.push_back(
        Particle{{0, 2.5f, 0}, 0.8f, glm::vec4(1, 1, 0.3f, 1), ParticleShape::Star, 0});
    dl.particles.push_back(
        Particle{{-1.5f, 0.3f, 0}, 0.8f, glm::vec4(0.6f, 1, 1, 1), ParticleShape::Spark, 0});
    const Frame f = draw(dl, "labels_particles.png");
    // Counts ink in a square of 2 * radius + 1 pixels a side around the projected point: 2601
    // pixels for radius 25, 49 for radius 3. Points should project at least the radius away from
    // the window's edge.
    auto inkNear = [&](glm::vec3 world, int radius) {
        const glm::vec2 c = project(dl.camera, world);
        int n = 0;
        for (int y = -radius; y <= radius; ++y)
            for (int x = -radius; x <= radius; ++x)
                n += colorDistance(f.at(int(c.x) + x, int(c.y) + y), rgb8(kBg)) > 40;
        return n;
    };
    EXPECT_GT(inkNear({-1, 2, 0}, 25), 40);
    EXPECT_GT(inkNear({1, 0.5f, 0}, 25), 40);
    // Particles are sampled at their centres, where more than 20 of the 49 pixels must be ink;
    // text has gaps, so the labels above get a wider square.
    for (glm::vec3 p : {glm::vec3(1.5f, 2.5f, 0), glm::vec3(0, 2.5f, 0), glm::vec3(-1.5f, 0.3f, 0)})
        EXPECT_GT(inkNear(p, 3), 20) << glm::to_string(p);
    EXPECT_EQ(inkNear({0, 1, 0}, 10), 0);  // nothing drawn where nothing is
}

}  // namespace
}  // namespace chonk_test
