/*
 * Holds the GLSL sources for the sky, meshes, characters, particles and interface, as vertex and
 * fragment pairs joined by their v_ variables. The bodies carry no #version line; withVersion()
 * puts one in front so the same text serves desktop GL and GLES. Meshes and characters share one
 * lighting and fog block, while particles and the interface compute their shapes from distance
 * functions in the fragment stage. Attribute locations are fixed in the text, so the renderer's
 * vertex layouts must change together with them.
 */
#include "backend/sdl/shaders.h"

namespace eng::sdl::shaders {

// GLSL wants #version before anything else but comments and blank space, so it is prepended here
// and a body must not bring its own. The precision statements in the bodies are needed by ES
// fragment shaders, which have no default float precision; desktop GL accepts them without effect.
std::string withVersion(const char* body, bool gles) {
    return std::string(gles ? "#version 300 es\n" : "#version 330 core\n") + body;
}

// Flat light shared by meshes and characters: the face normal comes from the screen-space
// derivatives of the world position (it always faces the camera), lit by a warm key light and
// a sky/ground ambient, then faded into linear distance fog.
#define CHONK_LIGHTING                                                                         \
    "uniform vec3 u_camPos;\n"                                                                 \
    "uniform vec4 u_fogColor;\n"                                                               \
    "uniform vec3 u_fog;\n" /* enabled, start, end */                                          \
    "uniform vec3 u_lightDir;\n"                                                               \
    "vec3 faceNormal(vec3 wp) { return normalize(cross(dFdy(wp), dFdx(wp))); }\n"              \
    "vec3 lit(vec3 albedo, vec3 n) {\n"                                                        \
    "  vec3 ambient = mix(vec3(0.60, 0.58, 0.62), vec3(0.72, 0.75, 0.80), n.y * 0.5 + 0.5);\n" \
    "  float key = max(dot(n, u_lightDir), 0.0);\n"                                            \
    "  float fill = max(dot(n, normalize(vec3(0.4, 0.3, 0.8))), 0.0);\n"                       \
    "  return albedo * (ambient + vec3(1.0, 0.93, 0.80) * 0.40 * key +\n"                      \
    "                   vec3(0.80, 0.88, 1.0) * 0.12 * fill);\n"                               \
    "}\n"                                                                                      \
    "vec3 fogged(vec3 c, vec3 wp) {\n"                                                         \
    "  if (u_fog.x < 0.5) return c;\n"                                                         \
    "  float d = length(wp - u_camPos);\n"                                                     \
    "  float f = clamp((u_fog.z - d) / max(u_fog.z - u_fog.y, 1e-4), 0.0, 1.0);\n"             \
    "  return mix(u_fogColor.rgb, c, f);\n"                                                    \
    "}\n"

// Makes one oversized triangle from gl_VertexID alone, with corners (-1,-1), (3,-1) and (-1,3), so
// a draw of three vertices covers the screen without a vertex buffer. v_t is 0, 0 and 2 at those
// corners, which clipping reduces to 0 at the bottom edge and 1 at the top. The triangle lies at
// middle depth, not at the far plane, so it must not leave its depth behind for the scene to be
// tested against.
const char* const kSkyVertex = R"(
precision highp float;
out float v_t;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_t = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// A ramp texture takes precedence over the middle colour, and that over the plain two-colour
// blend. With a middle colour, t = 0.25 is halfway from bottom to middle and t = 0.75 halfway from
// middle to top; both halves give u_mid at 0.5, so there is no seam. Alpha is forced to 1 whatever
// the colours hold.
const char* const kSkyFragment = R"(
precision highp float;
in float v_t;
uniform vec4 u_top;
uniform vec4 u_mid;
uniform vec4 u_bottom;
uniform float u_hasMid;
uniform float u_useRamp;
uniform sampler2D u_ramp;
layout(location = 0) out vec4 o_color;
void main() {
    float t = clamp(v_t, 0.0, 1.0);
    vec4 c;
    if (u_useRamp > 0.5) {
        c = texture(u_ramp, vec2(t, 0.5));
    } else if (u_hasMid > 0.5) {
        c = t < 0.5 ? mix(u_bottom, u_mid, t * 2.0) : mix(u_mid, u_top, t * 2.0 - 1.0);
    } else {
        c = mix(u_bottom, u_top, t);
    }
    o_color = vec4(c.rgb, 1.0);
}
)";

// A mat4 does not fit one attribute, so the instance's model matrix arrives as four columns in
// locations 2 to 5. No normal is passed: the fragment stage derives it from v_world, so uneven
// scales need no separate normal matrix.
const char* const kMeshVertex = R"(
precision highp float;
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_m0;
layout(location = 3) in vec4 a_m1;
layout(location = 4) in vec4 a_m2;
layout(location = 5) in vec4 a_m3;
layout(location = 6) in vec4 a_color;
uniform mat4 u_viewProj;
out vec3 v_world;
out vec2 v_uv;
out vec4 v_color;
void main() {
    vec4 w = mat4(a_m0, a_m1, a_m2, a_m3) * vec4(a_pos, 1.0);
    v_world = w.xyz;
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = u_viewProj * w;
}
)";

// The precision line must precede the lighting block, whose functions already use floats. That
// block also declares the camera, fog and light uniforms, which have to be set for this program
// too. The texture is always multiplied in, so a plain mesh needs a white one bound to keep its
// colour. u_unlit skips the light but not the fog. With fog from 45 to 160, a point at distance
// 102.5 keeps (160 - 102.5) / 115 = half of its colour. Fog leaves alpha alone.
const char* const kMeshFragment = "precision highp float;\n" CHONK_LIGHTING R"(
in vec3 v_world;
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_tex;
uniform float u_unlit;
layout(location = 0) out vec4 o_color;
void main() {
    vec3 n = faceNormal(v_world);
    vec4 base = v_color * texture(u_tex, v_uv);
    vec3 c = u_unlit > 0.5 ? base.rgb : lit(base.rgb, n);
    o_color = vec4(fogged(c, v_world), base.a);
}
)";

// The two shape offsets are added before skinning, so the bulges move with the bones. a_bones
// holds two bone indices and the share of the second: 0.25 means three quarters of the first and
// one quarter of the second. Indices travel as floats, and adding 0.5 before int() rounds them,
// since 2.9999 would otherwise become 2. Bones must stay within 0 to 11 and slots within 0 to 5.
// The palette colour is interpolated, so a triangle has one solid colour only if its corners share
// a slot.
const char* const kCharacterVertex = R"(
precision highp float;
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_bones;
layout(location = 2) in vec3 a_belly;
layout(location = 3) in vec3 a_bottom;
layout(location = 4) in float a_slot;
uniform mat4 u_viewProj;
uniform mat4 u_model;
uniform mat4 u_skin[12];
uniform vec2 u_weights;
uniform vec4 u_palette[6];
out vec3 v_world;
out vec4 v_color;
void main() {
    vec4 p = vec4(a_pos + a_belly * u_weights.x + a_bottom * u_weights.y, 1.0);
    vec4 a = u_skin[int(a_bones.x + 0.5)] * p;
    vec4 b = u_skin[int(a_bones.y + 0.5)] * p;
    vec4 w = u_model * mix(a, b, a_bones.z);
    v_world = w.xyz;
    v_color = u_palette[int(a_slot + 0.5)];
    gl_Position = u_viewProj * w;
}
)";

// Uses the same light and fog as the meshes, so characters blend into the scene at equal
// distances. u_opacity scales the palette's alpha, fading a whole character without touching its
// colours.
const char* const kCharacterFragment = "precision highp float;\n" CHONK_LIGHTING R"(
in vec3 v_world;
in vec4 v_color;
uniform float u_opacity;
layout(location = 0) out vec4 o_color;
void main() {
    vec3 c = lit(v_color.rgb, faceNormal(v_world));
    o_color = vec4(fogged(c, v_world), v_color.a * u_opacity);
}
)";

// Spans the quad along the camera's right and up vectors, so it faces the viewer from any
// direction. Only the corner used for placement is rotated; v_p keeps the unrotated one, and the
// shape therefore turns with its quad. Corners of ±0.5 give a v_p range of -1 to 1 and make
// a_center.w the full width. v_shape is flat because GLSL does not interpolate integers.
const char* const kParticleVertex = R"(
precision highp float;
layout(location = 0) in vec2 a_corner;
layout(location = 1) in vec4 a_center;  // xyz, size
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_shape;   // shape, rotation (radians)
uniform mat4 u_viewProj;
uniform vec3 u_camRight;
uniform vec3 u_camUp;
out vec2 v_p;
out vec4 v_color;
flat out int v_shape;
void main() {
    float c = cos(a_shape.y), s = sin(a_shape.y);
    vec2 k = vec2(c * a_corner.x - s * a_corner.y, s * a_corner.x + c * a_corner.y);
    vec3 w = a_center.xyz + (u_camRight * k.x + u_camUp * k.y) * a_center.w;
    v_p = a_corner * 2.0;
    v_color = a_color;
    v_shape = int(a_shape.x + 0.5);
    gl_Position = u_viewProj * vec4(w, 1.0);
}
)";

// Distances are negative inside, so 0.5 - d / aa gives half coverage on the edge and a soft step
// about a pixel wide. fwidth runs before the branches and the discard, where derivatives are well
// defined. Shape 1 is a star, 2 a four-armed sparkle with a faint glow, and other values a disc.
// In the sparkle, (0.25, 0) is fully covered, while (0.25, 0.25) gets only about 0.15 from the
// glow. Its centre adds up to 1.35, hence the final clamp.
const char* const kParticleFragment = R"(
precision highp float;
in vec2 v_p;
in vec4 v_color;
flat in int v_shape;
layout(location = 0) out vec4 o_color;
float sdStar5(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-0.809016994375, -0.587785252292);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
void main() {
    vec2 p = v_p;
    float aa = max(length(fwidth(p)), 1e-4);
    float a;
    if (v_shape == 1) {
        a = clamp(0.5 - sdStar5(p, 0.95, 0.45) / aa, 0.0, 1.0);
    } else if (v_shape == 2) {
        vec2 q = abs(p);
        float arms = 1.0 - (sqrt(q.x) + sqrt(q.y));
        a = clamp(arms * 2.0, 0.0, 1.0) + 0.35 * clamp(1.0 - length(p) * 1.6, 0.0, 1.0);
    } else {
        a = clamp(0.5 - (length(p) - 0.9) / aa, 0.0, 1.0);
    }
    if (a <= 0.0) discard;
    o_color = vec4(v_color.rgb, v_color.a * clamp(a, 0.0, 1.0));
}
)";

// Passes everything through per vertex instead of as uniforms, so elements of different size, mode
// and colour can share a draw call. Apart from position, uv and a_local.xy, the values are meant
// to be constant over an element: they are interpolated, and corners that disagree would smear
// modes and radii across it.
const char* const kUiVertex = R"(
precision highp float;
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_local;    // position in the element (centre origin, y down), half size
layout(location = 3) in vec4 a_color;
layout(location = 4) in vec4 a_params;   // mode, corner radius, fill amount, fill method
layout(location = 5) in vec4 a_params2;  // icon shape, outline width (atlas pixels)
layout(location = 6) in vec4 a_outline;
uniform mat4 u_matrix;
out vec2 v_uv;
out vec4 v_local;
out vec4 v_color;
out vec4 v_params;
out vec4 v_params2;
out vec4 v_outline;
void main() {
    v_uv = a_uv;
    v_local = a_local;
    v_color = a_color;
    v_params = a_params;
    v_params2 = a_params2;
    v_outline = a_outline;
    gl_Position = u_matrix * vec4(a_pos, 1.0);
}
)";

// Modes are 0 plain box, 1 image, 2 icon, 3 text. Fill is a hard cut: on a bar 620 wide filled to
// 0.62, x = 100 gives t = 410 / 620 = 0.66 and is dropped. Method 0 fills from the left, 1 from
// the bottom, others clockwise from the top. Icons flip y, because local y points down, and divide
// by the smaller half size, so a wide box does not stretch them. Text turns the font sample into
// atlas texels from the edge, and an outline adds its width to that distance.
const char* const kUiFragment = R"(
precision highp float;
in vec2 v_uv;
in vec4 v_local;
in vec4 v_color;
in vec4 v_params;
in vec4 v_params2;
in vec4 v_outline;
uniform sampler2D u_image;
uniform sampler2D u_font;
uniform vec2 u_fontSize;    // atlas texels
uniform vec2 u_fontSdf;     // value on the edge, value change per atlas texel
layout(location = 0) out vec4 o_color;

float dot2(vec2 v) { return dot(v, v); }
float sdRoundBox(vec2 p, vec2 b, float r) {
    r = min(r, min(b.x, b.y));
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float sdSegment(vec2 p, vec2 a, vec2 b) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h);
}
float sdStar5(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-0.809016994375, -0.587785252292);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
float sdHeart(vec2 p) {
    p.x = abs(p.x);
    if (p.y + p.x > 1.0) return sqrt(dot2(p - vec2(0.25, 0.75))) - sqrt(2.0) / 4.0;
    return sqrt(min(dot2(p - vec2(0.0, 1.0)), dot2(p - 0.5 * max(p.x + p.y, 0.0)))) *
           sign(p.x - p.y);
}
float sdTriangle(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
    vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
    vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
    vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
    vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
    vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
    float s = sign(e0.x * e2.y - e0.y * e2.x);
    vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                     vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                 vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -sqrt(d.x) * sign(d.y);
}
float cover(float d, float aa) { return clamp(0.5 - d / aa, 0.0, 1.0); }

// Procedural icons in p (unit box, y up); aa is one pixel in p units.
vec4 icon(int shape, vec2 p, float aa, vec4 base) {
    vec3 dark = base.rgb * 0.62;
    vec3 light = min(base.rgb * 1.18 + 0.06, vec3(1.0));
    if (shape == 0) {  // circle
        return vec4(base.rgb, base.a * cover(length(p) - 0.95, aa));
    }
    if (shape == 1) {  // star
        float d = sdStar5(p * vec2(1.0, 1.0) + vec2(0.0, 0.08), 1.0, 0.48);
        return vec4(base.rgb, base.a * cover(d, aa));
    }
    if (shape == 2) {  // coin: darker rim, lighter face, an embossed bar
        float d = length(p) - 0.95;
        vec3 c = length(p) > 0.74 ? base.rgb * 0.82 : light;
        if (sdRoundBox(p, vec2(0.11, 0.42), 0.1) < 0.0) c = base.rgb * 0.86;
        if (abs(length(p) - 0.74) < 0.035) c = dark;
        return vec4(c, base.a * cover(d, aa));
    }
    if (shape == 3) {  // heart with a little shine
        float d = sdHeart(vec2(p.x, p.y + 0.9) * 0.62) / 0.62;
        vec3 c = base.rgb;
        if (length(p - vec2(-0.42, 0.42)) < 0.15) c = mix(c, vec3(1.0), 0.55);
        return vec4(c, base.a * cover(d, aa));
    }
    if (shape == 4) {  // pointing hand: palm, index finger up, thumb; dark outline
        float palm = sdRoundBox(p - vec2(0.1, -0.4), vec2(0.44, 0.42), 0.24);
        float finger = sdSegment(p, vec2(-0.16, -0.1), vec2(-0.16, 0.76)) - 0.16;
        float thumb = sdSegment(p, vec2(-0.34, -0.38), vec2(-0.64, -0.08)) - 0.13;
        float d = min(palm, min(finger, thumb));
        vec3 c = d > -0.075 ? dark : base.rgb;
        return vec4(c, base.a * cover(d, aa));
    }
    if (shape == 5) {  // arrow pointing right
        float head = sdTriangle(p, vec2(0.95, 0.0), vec2(0.05, 0.72), vec2(0.05, -0.72));
        float shaft = sdRoundBox(p - vec2(-0.42, 0.0), vec2(0.5, 0.26), 0.06);
        return vec4(base.rgb, base.a * cover(min(head, shaft), aa));
    }
    // lock: shackle over a body with a keyhole
    float body = sdRoundBox(p - vec2(0.0, -0.35), vec2(0.72, 0.55), 0.14);
    vec2 q = p - vec2(0.0, 0.25);
    float shackle = q.y > 0.0 ? abs(length(q) - 0.42) - 0.12
                               : max(abs(abs(q.x) - 0.42) - 0.12, -(q.y + 0.5));
    vec3 c = body < 0.0 ? base.rgb : dark;
    float hole = min(length(p - vec2(0.0, -0.25)) - 0.14,
                     sdRoundBox(p - vec2(0.0, -0.45), vec2(0.06, 0.18), 0.04));
    if (hole < 0.0) c = base.rgb * 0.4;
    return vec4(c, base.a * cover(min(body, shackle), aa));
}

void main() {
    // Derivatives first, in uniform control flow.
    vec2 lp = v_local.xy;
    vec2 hs = v_local.zw;
    float aaUnits = max(length(fwidth(lp)) * 0.7071, 1e-5);
    float aaTexels = max(length(fwidth(v_uv * u_fontSize)) * 0.7071, 1e-5);

    int mode = int(v_params.x + 0.5);
    float fill = v_params.z;
    if (fill < 0.9999) {
        if (fill <= 0.0) discard;
        int method = int(v_params.w + 0.5);
        float t;
        if (method == 0) {
            t = (lp.x + hs.x) / (2.0 * hs.x);
        } else if (method == 1) {
            t = (hs.y - lp.y) / (2.0 * hs.y);
        } else {
            float a = atan(lp.x, -lp.y);
            if (a < 0.0) a += 6.28318530718;
            t = a / 6.28318530718;
        }
        if (t > fill) discard;
    }

    vec4 c = v_color;
    if (mode == 0 || mode == 1) {
        c.a *= cover(sdRoundBox(lp, hs, v_params.y), aaUnits);
        if (mode == 1) c *= texture(u_image, v_uv);
    } else if (mode == 2) {
        float m = min(hs.x, hs.y);
        c = icon(int(v_params2.x + 0.5), vec2(lp.x, -lp.y) / m, aaUnits / m, v_color);
    } else if (mode == 3) {
        float d = (texture(u_font, v_uv).r - u_fontSdf.x) / u_fontSdf.y;  // texels, + inside
        float inner = clamp(d / aaTexels + 0.5, 0.0, 1.0);
        float ow = v_params2.y;
        if (ow > 0.0) {
            float outer = clamp((d + ow) / aaTexels + 0.5, 0.0, 1.0);
            c = vec4(mix(v_outline.rgb, v_color.rgb, inner),
                     mix(v_outline.a, v_color.a, inner) * outer);
        } else {
            c.a *= inner;
        }
    }
    if (c.a <= 0.0) discard;
    o_color = c;
}
)";

}  // namespace eng::sdl::shaders
