// Designer curves and gradients as data files write them (the format is in base/curve.h).
#include "platform/core/fields.h"

#include <cmath>
#include <limits>

namespace eng {

// ---- designer data -------------------------------------------------------------------------
namespace {

// Infinity is accepted only when spelled as a string. A number too large for a float, such as
// 1e300, becomes infinite on conversion and fails the isfinite test. `out` may already be
// overwritten when this returns false, so the caller has to drop the key.
bool readTangent(const Json& j, float& out) {
    if (j.is_number()) {
        out = j.get<float>();
        return std::isfinite(out);
    }
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s == "inf" || s == "+inf") {
            out = std::numeric_limits<float>::infinity();
            return true;
        }
        if (s == "-inf") {
            out = -std::numeric_limits<float>::infinity();
            return true;
        }
    }
    return false;
}

// The type test comes first because get<float>() throws on a string, array or object. As in
// readTangent, a refused number may already have been written to `out`.
bool readFinite(const Json& j, float& out) {
    if (!j.is_number()) return false;
    out = j.get<float>();
    return std::isfinite(out);
}

// A missing key succeeds and leaves `out` as it was, so the curve keeps its own default wrap mode.
// A value that is not a string falls through to the same error as an unknown name. The comma in
// the returns assigns the mode and then yields true.
bool readWrap(const Json& j, const char* name, WrapMode& out, std::string& error) {
    auto it = j.find(name);
    if (it == j.end()) return true;
    if (it->is_string()) {
        const std::string s = it->get<std::string>();
        if (s == "clamp") return out = WrapMode::Clamp, true;
        if (s == "loop") return out = WrapMode::Loop, true;
        if (s == "pingpong") return out = WrapMode::PingPong, true;
    }
    error = std::string("\"") + name + "\": expected \"clamp\", \"loop\" or \"pingpong\"";
    return false;
}

// Refuses any key outside `allowed`, so a misspelt optional field gives an error instead of being
// silently ignored. `j` must be an object, since it.key() throws for other JSON types; both
// callers test that first.
bool checkKeys(const Json& j, std::initializer_list<const char*> allowed, const char* what,
               std::string& error) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* a : allowed) ok = ok || it.key() == a;
        if (!ok) {
            error = std::string("unknown ") + what + " field \"" + it.key() + "\"";
            return false;
        }
    }
    return true;
}

// Both ends count: 0 and 1 pass, 1.01 fails. The range is compared only after readFinite has
// succeeded, so `out` holds a real number by then.
bool readTime01(const Json& j, float& out) { return readFinite(j, out) && out >= 0 && out <= 1; }

}  // namespace

// Builds the curve in locals and assigns `out` as the last step, so a refused file leaves the
// caller's curve untouched. An empty "keys" array passes and gives a curve built from no keys.
bool readAnimationCurve(const Json& j, AnimationCurve& out, std::string& error) {
    if (!j.is_object()) {
        error = "expected a curve object {\"keys\": [...]}";
        return false;
    }
    if (!checkKeys(j, {"keys", "preWrap", "postWrap"}, "curve", error)) return false;
    auto keysIt = j.find("keys");
    if (keysIt == j.end() || !keysIt->is_array()) {
        error = "\"keys\": expected an array of [time, value, inTangent, outTangent]";
        return false;
    }
    std::vector<Keyframe> keys;
    for (size_t i = 0; i < keysIt->size(); ++i) {
        const Json& k = (*keysIt)[i];
        Keyframe kf;
        // The size test must stay ahead of the indexing, as reading past the end of a const JSON
        // array is undefined. Two numbers, [0, 1], leave the tangents at Keyframe's defaults; four
        // set both; three are refused, because one tangent alone is not a valid form.
        const bool ok = k.is_array() && (k.size() == 2 || k.size() == 4) &&
                        readFinite(k[0], kf.time) && readFinite(k[1], kf.value) &&
                        (k.size() == 2 ||
                         (readTangent(k[2], kf.inTangent) && readTangent(k[3], kf.outTangent)));
        if (!ok) {
            error = "\"keys\" element " + std::to_string(i) +
                    ": expected [time, value, inTangent, outTangent] (numbers; tangents may be "
                    "\"inf\" or \"-inf\")";
            return false;
        }
        keys.push_back(kf);
    }
    AnimationCurve c(std::move(keys));
    if (!readWrap(j, "preWrap", c.preWrap, error)) return false;
    if (!readWrap(j, "postWrap", c.postWrap, error)) return false;
    out = std::move(c);
    return true;
}

// "colors", "alphas" and "mode" are each optional, so {} yields a gradient with no keys that
// blends. Key times must lie in 0..1, while color channels and alpha only have to be finite: a
// channel of 2.5 is accepted.
bool readGradient(const Json& j, Gradient& out, std::string& error) {
    if (!j.is_object()) {
        error = "expected a gradient object {\"colors\": [...], \"alphas\": [...]}";
        return false;
    }
    if (!checkKeys(j, {"colors", "alphas", "mode"}, "gradient", error)) return false;
    std::vector<GradientColorKey> colors;
    std::vector<GradientAlphaKey> alphas;
    if (auto it = j.find("colors"); it != j.end()) {
        if (!it->is_array()) {
            error = "\"colors\": expected an array of [t, r, g, b]";
            return false;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const Json& k = (*it)[i];
            GradientColorKey key;
            bool ok = false;
            if (k.is_array() && k.size() == 4) {
                ok = readTime01(k[0], key.time) && readFinite(k[1], key.color.r) &&
                     readFinite(k[2], key.color.g) && readFinite(k[3], key.color.b);
            } else if (k.is_array() && k.size() == 2) {
                // The short form takes its color from readColor; the Vec3 conversion keeps three
                // channels, as opacity is given by the separate "alphas" keys.
                Color c;
                ok = readTime01(k[0], key.time) && readColor(k[1], c);
                key.color = Vec3(c);
            }
            if (!ok) {
                error = "\"colors\" element " + std::to_string(i) +
                        ": expected [t, r, g, b] or [t, \"#RRGGBB\"] with t in 0..1";
                return false;
            }
            colors.push_back(key);
        }
    }
    if (auto it = j.find("alphas"); it != j.end()) {
        if (!it->is_array()) {
            error = "\"alphas\": expected an array of [t, a]";
            return false;
        }
        for (size_t i = 0; i < it->size(); ++i) {
            const Json& k = (*it)[i];
            GradientAlphaKey key;
            if (!(k.is_array() && k.size() == 2 && readTime01(k[0], key.time) &&
                  readFinite(k[1], key.alpha))) {
                error =
                    "\"alphas\" element " + std::to_string(i) + ": expected [t, a] with t in 0..1";
                return false;
            }
            alphas.push_back(key);
        }
    }
    GradientMode mode = GradientMode::Blend;
    if (auto it = j.find("mode"); it != j.end()) {
        // A value that is not a string becomes an empty one, which matches neither name, so one
        // error covers a wrong type and a wrong word.
        const std::string s = it->is_string() ? it->get<std::string>() : std::string();
        if (s == "blend")
            mode = GradientMode::Blend;
        else if (s == "fixed")
            mode = GradientMode::Fixed;
        else {
            error = "\"mode\": expected \"blend\" or \"fixed\"";
            return false;
        }
    }
    // The mode is set after this assignment because the assignment replaces the whole gradient,
    // mode included.
    out = Gradient(std::move(colors), std::move(alphas));
    out.mode = mode;
    return true;
}

}  // namespace eng
