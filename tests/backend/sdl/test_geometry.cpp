// Mesh, character and font data, checked without a GL context.
#include "backend/sdl/character.h"
#include "backend/sdl/culling.h"
#include "backend/sdl/draw_list.h"
#include "backend/sdl/font.h"
#include "backend/sdl/geometry.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using namespace eng::sdl;

// Signed volume by the divergence theorem: positive only if every face points outwards.
template <class V>
float signedVolume(const std::vector<V>& tris) {
    double v = 0;
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
        v += glm::dot(tris[i].pos, glm::cross(tris[i + 1].pos, tris[i + 2].pos));
    return float(v / 6.0);
}

// Every edge of a closed mesh is used once in each direction.
template <class V>
int openEdges(const std::vector<V>& tris) {
    auto key = [](glm::vec3 p) {
        return std::tuple<long, long, long>(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f),
                                            std::lround(p.z * 1e4f));
    };
    std::map<std::pair<decltype(key({})), decltype(key({}))>, int> edges;
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
        for (int e = 0; e < 3; ++e) {
            const auto a = key(tris[i + size_t(e)].pos), b = key(tris[i + size_t((e + 1) % 3)].pos);
            if (a == b) continue;
            ++edges[{a, b}];
            --edges[{b, a}];
        }
    int open = 0;
    for (auto& [k, n] : edges) open += n != 0;
    return open / 2;
}

TEST(MeshGeometry, ClosedMeshesFaceOutwardWithTheirNominalVolume) {
    const float pi = 3.14159265f;
    // A prism of n sides holds k(n) of the round solid's volume.
    auto k = [pi](int n) { return float(n) / (2 * pi) * std::sin(2 * pi / float(n)); };
    struct Case {
        MeshKind kind;
        float volume, tolerance;
    };
    const Case cases[] = {
        {MeshKind::Box, 1.0f, 0.001f},
        {MeshKind::Sphere, pi / 6 * k(12), 0.05f},                        // rings cut a little more
        {MeshKind::Capsule, pi * 0.25f * (1 + 2.0f / 3) * k(12), 0.05f},  // cylinder 1 + sphere
        {MeshKind::Cylinder, pi * 0.25f * 2 * k(14), 0.001f},
        {MeshKind::Tile, 1.0f - 0.0036f * 2, 0.01f},  // bevels shave the top edges
        {MeshKind::Wedge, 0.5f, 0.001f},
        {MeshKind::Cone, pi * 0.25f / 3 * k(14), 0.001f},
        {MeshKind::Coin, pi * 0.25f * 0.08f, 0.01f},
        // Tube area times centre-line length, both polygons: 16 x 8 and 20 x 6 sides.
        {MeshKind::Torus, pi * 0.125f * 0.125f * k(8) * 2 * pi * 0.375f * k(16), 0.003f},
        {MeshKind::Ring, pi * 0.05f * 0.05f * k(6) * 2 * pi * 0.45f * k(20), 0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        const auto tris = buildMesh(c.kind);
        ASSERT_EQ(tris.size() % 3, 0u);
        EXPECT_NEAR(signedVolume(tris), c.volume, c.tolerance);
        EXPECT_EQ(openEdges(tris), 0);
    }
}

TEST(MeshGeometry, EveryDetailLiesInsideTheCullingBoundsAndLowDetailIsCheaper) {
    auto extent = [](const std::vector<MeshVertex>& tris) {
        glm::vec3 e(0.0f);
        for (const auto& v : tris) e = glm::max(e, glm::abs(v.pos));
        return e;
    };
    for (int k = 0; k < kMeshKindCount; ++k) {
        const MeshKind kind = MeshKind(k);
        SCOPED_TRACE(k);
        const auto full = buildMesh(kind, MeshDetail::Full);
        const auto low = buildMesh(kind, MeshDetail::Low);
        const glm::vec3 fullMax = extent(full), lowMax = extent(low),
                        bounds = meshHalfExtents(kind);
        for (int a = 0; a < 3; ++a) {
            EXPECT_LE(fullMax[a], bounds[a] + 1e-5f) << a;
            EXPECT_LE(lowMax[a], bounds[a] + 1e-5f) << a;
            EXPECT_GE(lowMax[a], 0.9f * fullMax[a]) << a;  // not visibly smaller far away
        }
        if (!hasLowDetail(kind)) continue;
        EXPECT_LT(low.size(), full.size());
        if (kind == MeshKind::Disc) continue;  // flat, has no volume
        EXPECT_EQ(openEdges(low), 0);
        const float ratio = signedVolume(low) / signedVolume(full);
        EXPECT_GT(ratio, 0.6f);
        EXPECT_LT(ratio, 1.2f);
    }
}

TEST(MeshGeometry, FlatMeshesFaceTheirDocumentedSide) {
    auto normalOf = [](const std::vector<MeshVertex>& t) {
        return glm::normalize(glm::cross(t[1].pos - t[0].pos, t[2].pos - t[0].pos));
    };
    const auto quad = buildMesh(MeshKind::Quad);
    const auto disc = buildMesh(MeshKind::Disc);
    EXPECT_NEAR(normalOf(quad).z, -1.0f, 1e-5f);  // towards a camera looking along +Z
    EXPECT_NEAR(normalOf(disc).y, 1.0f, 1e-5f);   // up
    EXPECT_EQ(quad.size(), 6u);
}

TEST(CharacterMesh, IsOutwardAndItsBonesHaveNames) {
    const auto tris = buildCharacterMesh();
    ASSERT_GT(tris.size(), 300u);
    EXPECT_GT(signedVolume(tris), 0.02f);
    float top = 0, bottom = 10;
    for (const auto& v : tris) {
        top = std::max(top, v.pos.y);
        bottom = std::min(bottom, v.pos.y);
        ASSERT_GE(v.bones.x, 0);
        ASSERT_LT(v.bones.y, kBoneCount);
        ASSERT_LT(v.slot, kCharacterSlotCount);
    }
    EXPECT_NEAR(bottom, 0.0f, 1e-4f);  // standing on the origin
    EXPECT_NEAR(top, 1.85f, 0.1f);
    for (int b = 0; b < kBoneCount; ++b) EXPECT_EQ(boneIndex(boneName(Bone(b))), b);
    EXPECT_EQ(boneIndex("UpperArm.L"), int(Bone::UpperArmL));
    EXPECT_EQ(boneIndex("Tail"), -1);
}

// Half width of the deformed torso at a height: the widest torso vertex on that ring.
float torsoHalfWidth(const CharacterInstance& ch, float y) {
    const auto tris = buildCharacterMesh();
    const SkinMatrices skin = skinMatrices(ch);
    float w = 0;
    for (const auto& v : tris)
        if (std::abs(v.pos.y - y) < 1e-3f &&
            (v.bones.x == float(Bone::Hips) || v.bones.x == float(Bone::Spine)) &&
            std::abs(v.pos.x) < 0.3f)
            w = std::max(w, std::abs(deformVertex(v, ch, skin).x));
    return w;
}

TEST(CharacterMesh, FullBellyMoreThanDoublesTheWaist) {
    CharacterInstance ch;
    const float thin = torsoHalfWidth(ch, 1.06f);
    ch.blendWeights[kBlendBelly] = 100;
    const float fat = torsoHalfWidth(ch, 1.06f);
    ch.blendWeights[kBlendBelly] = 250;  // out of range: clamped to 100
    EXPECT_FLOAT_EQ(torsoHalfWidth(ch, 1.06f), fat);
    ASSERT_GT(thin, 0.1f);
    EXPECT_NEAR(fat / thin, 2.4f, 0.1f);
}

TEST(CharacterMesh, BindPoseIsIdentityAndRotationsTurnTheSubtree) {
    CharacterInstance ch;
    for (int b = 0; b < kBoneCount; ++b) {
        const glm::vec3 j = jointWorldPosition(ch, Bone(b));
        EXPECT_NEAR(glm::distance(j, bindJoint(Bone(b))), 0.0f, 1e-5f) << boneName(Bone(b));
    }
    ch.model = glm::translate(glm::mat4(1.0f), glm::vec3(2, 0, 5));
    ch.boneRotations[size_t(Bone::UpperArmR)] =
        glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
    const glm::vec3 shoulder = jointWorldPosition(ch, Bone::UpperArmR);
    const glm::vec3 elbow = jointWorldPosition(ch, Bone::LowerArmR);
    EXPECT_NEAR(glm::distance(shoulder, bindJoint(Bone::UpperArmR) + glm::vec3(2, 0, 5)), 0, 1e-5f);
    EXPECT_GT(elbow.y, shoulder.y);  // the arm was 45 degrees down, now 45 degrees up
    EXPECT_NEAR(glm::distance(elbow, shoulder), 0.27f, 1e-4f);
    // The other arm and the head don't move.
    EXPECT_NEAR(glm::distance(jointWorldPosition(ch, Bone::LowerArmL),
                              bindJoint(Bone::LowerArmL) + glm::vec3(2, 0, 5)),
                0, 1e-5f);
    EXPECT_NEAR(glm::distance(jointWorldPosition(ch, Bone::Head),
                              bindJoint(Bone::Head) + glm::vec3(2, 0, 5)),
                0, 1e-5f);
}

TEST(FontAtlas, MeasuresAndLaysOutText) {
    Font font;
    if (!font.load()) GTEST_SKIP() << "fonts-dejavu-core not installed";
    EXPECT_GT(font.atlasWidth(), 0);
    EXPECT_EQ(font.atlas().size(), size_t(font.atlasWidth()) * size_t(font.atlasHeight()));
    const float a = font.measure("W", 100), b = font.measure("WW", 100);
    EXPECT_GT(a, 40);
    EXPECT_NEAR(b, 2 * a, 4);
    EXPECT_FLOAT_EQ(font.measure("WW", 50), b / 2);  // scales with size
    EXPECT_FLOAT_EQ(font.measure("WW\nW", 100), b);  // widest line
    EXPECT_FLOAT_EQ(font.measure("", 100), 0);
    EXPECT_GT(font.measure("\xC3\xA9", 100), 0);  // non-ASCII falls back to '?'
    std::vector<GlyphQuad> quads;
    font.layoutLine("A B", 100, 10, 200, quads);
    ASSERT_EQ(quads.size(), 2u);  // the space has no quad
    EXPECT_LT(quads[0].x0, quads[1].x0);
    EXPECT_LT(quads[0].y0, 200);  // glyphs rise above the baseline (y down)
    EXPECT_GT(quads[0].u1, quads[0].u0);
}

// The default font comes from the build's bake, which is what baking the file now gives (a
// stale or misread bake would differ); another file, or the same font changed by one byte,
// is baked when loaded and lays text out by its own metrics.
TEST(FontAtlas, TheBuildsBakeServesOnlyTheFileItWasMadeFrom) {
    std::vector<uint8_t> file;
    if (!readFontFile(Font::kDefaultPath, file)) GTEST_SKIP() << "fonts-dejavu-core not installed";
    Font font;
    ASSERT_TRUE(font.load());
    EXPECT_TRUE(font.usedBuiltInBake());
    FontBake fresh;
    ASSERT_TRUE(bakeFont(file, fresh));
    EXPECT_EQ(font.atlas(), fresh.atlas);
    const FontBake& built = builtInFontBake();
    ASSERT_EQ(built.glyphs.size(), fresh.glyphs.size());
    for (size_t i = 0; i < fresh.glyphs.size(); ++i) {
        EXPECT_EQ(built.glyphs[i].x0, fresh.glyphs[i].x0) << char(FontBake::kFirst + int(i));
        EXPECT_EQ(built.glyphs[i].yoff, fresh.glyphs[i].yoff) << char(FontBake::kFirst + int(i));
        EXPECT_EQ(built.glyphs[i].advance, fresh.glyphs[i].advance);
    }
    EXPECT_EQ(built.kerning, fresh.kerning);
    EXPECT_EQ(built.capHeight, fresh.capHeight);
    EXPECT_NE(
        std::count_if(fresh.kerning.begin(), fresh.kerning.end(), [](float k) { return k != 0; }),
        0)
        << "the font kerns some pairs (\"AV\")";

    // The same font with one byte changed (a name-table byte: it still loads) is another file.
    std::vector<uint8_t> changed = file;
    changed[changed.size() - 1] ^= 1;
    EXPECT_NE(fontFileKey(changed), fontFileKey(file));

    const char* other = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    Font mono;
    if (!mono.load(other)) GTEST_SKIP() << "no " << other;
    EXPECT_FALSE(mono.usedBuiltInBake());
    EXPECT_FLOAT_EQ(mono.measure("iii", 100), mono.measure("WWW", 100)) << "monospaced";
    EXPECT_LT(font.measure("iii", 100), font.measure("WWW", 100));
}

// The browser's page ships no font file: the build's bake loads without one, with the very
// metrics the file gives.
TEST(FontAtlas, TheBuiltInBakeLoadsWithoutTheFile) {
    if (builtInFontBake().empty()) GTEST_SKIP() << "built without fonts-dejavu-core";
    Font built;
    ASSERT_TRUE(built.load(Font::kBuiltIn));
    EXPECT_TRUE(built.usedBuiltInBake());
    EXPECT_EQ(built.atlas(), builtInFontBake().atlas);
    Font fromFile;
    if (!fromFile.load()) GTEST_SKIP() << "fonts-dejavu-core not installed";
    EXPECT_FLOAT_EQ(built.measure("Chonk Run 1234", 100), fromFile.measure("Chonk Run 1234", 100));
    EXPECT_FLOAT_EQ(built.capHeight(100), fromFile.capHeight(100));
}

TEST(FontAtlas, MissingFileLoadsNothing) {
    Font font;
    EXPECT_FALSE(font.load("/nonexistent/none.ttf"));
    EXPECT_FALSE(font.loaded());
    EXPECT_EQ(font.measure("abc", 100), 0.0f);
    std::vector<GlyphQuad> quads;
    font.layoutLine("abc", 100, 0, 0, quads);
    EXPECT_TRUE(quads.empty());
}

}  // namespace
