/*
 * Turns JSON files into clips, controllers and avatars, and plays them on a model's bones. The
 * library parses a file once, caches the result or its error by path, and ticks the enabled
 * animators after LateUpdate. A tick advances the state time, applies root motion, fires clip
 * events, follows at most one transition and then writes the pose. Event handlers may change the
 * animator in the middle of a tick, so a state serial and a bone generation tell later steps when
 * cached pointers or loops are stale.
 */
#include "platform/motion/animation.h"

#include "platform/base/paths.h"
#include "platform/core/data.h"

#include "platform/core/engine.h"
#include "platform/base/log.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace eng {

namespace {

// Gives the form used as cache key, so "walk" and "walk.json" share one entry. The length test
// comes first because size() - 5 would wrap on a shorter path. The match is case-sensitive.
std::string withJson(std::string_view path) {
    std::string p(path);
    if (p.size() < 5 || p.compare(p.size() - 5, 5, ".json") != 0) p += ".json";
    return p;
}

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Returns false in all cases, so a parser can record the message and leave in one statement.
bool fail(std::string& error, const std::string& where, const std::string& expected) {
    error = where + ": expected " + expected;
    return false;
}

// Passes the address of x with a count of three, so x, y and z must lie next to each other in
// Vec3.
bool readVec3(const Json& j, Vec3& out) { return readFloats(j, &out.x, 3); }

}  // namespace

// ---- clips ---------------------------------------------------------------------------------
const BoneTrack* AnimationClip::track(std::string_view bone) const {
    // Returns the first track of that name; the pointer lives as long as the clip's track vector
    // is left alone.
    for (const BoneTrack& t : tracks)
        if (t.bone == bone) return &t;
    return nullptr;
}

// Needs keys sorted by time. Before the first key and after the last the pose is held, not
// extrapolated.
static BonePose sampleTrack(const BoneTrack& track, float t) {
    const auto& keys = track.keys;
    BonePose p;
    // A track without keys gives a default pose rather than reading front() of an empty vector.
    if (keys.empty()) return p;
    auto at = [&p](const BoneKey& k) {
        p.rotation = k.rotation;
        p.position = k.position;
        p.hasPosition = k.hasPosition;
    };
    // This test and the one on the last key leave only times strictly between the two, so the
    // search below can't return begin() or end() and both neighbours exist.
    if (keys.size() == 1 || t <= keys.front().time) {
        at(keys.front());
        return p;
    }
    if (t >= keys.back().time) {
        at(keys.back());
        return p;
    }
    // Finds the first key strictly later than t. With keys at 0, 1 and 2 and t = 1, next is the
    // key at 2 and the one before it is the key at 1, giving f = 0.
    const auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                       [](float v, const BoneKey& k) { return v < k.time; });
    const BoneKey& b = *next;
    const BoneKey& a = *(next - 1);
    const float span = b.time - a.time;
    // Here a.time <= t < b.time, so f runs from 0 towards 1: keys at 0.5 and 1.5 with t = 0.75
    // give 0.25.
    const float f = span > 0 ? (t - a.time) / span : 1.0f;
    p.rotation = quatSlerp(a.rotation, b.rotation, f);
    if (a.hasPosition && b.hasPosition) {
        p.position = lerp(a.position, b.position, f);
        p.hasPosition = true;
    } else if (a.hasPosition || b.hasPosition) {
        // With a position on one side only there is nothing to interpolate towards, so that
        // position holds for the whole span.
        p.position = a.hasPosition ? a.position : b.position;
        p.hasPosition = true;
    }
    return p;
}

// Adds to `out` without clearing it, and a later track of the same bone name overwrites an earlier
// one.
void AnimationClip::sample(float t, Pose& out) const {
    for (const BoneTrack& track : tracks) out[track.bone] = sampleTrack(track, t);
}

// ---- controllers ---------------------------------------------------------------------------
int AnimatorController::stateIndex(std::string_view name) const {
    // The index doubles as the state's identity in transitions, the entry and the animator, so
    // states must not be reordered once those are set.
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

const AnimatorParameter* AnimatorController::parameter(std::string_view name) const {
    for (const AnimatorParameter& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// The pointer is borrowed from `clips`. States keep such pointers, so a clip must stay in this
// list as long as a state uses it.
const AnimationClip* AnimatorController::clip(std::string_view name) const {
    for (const ClipRef& c : clips)
        if (c->name == name) return c.get();
    return nullptr;
}

// Bones absent from the map keep their name. In that case the result refers to the argument
// itself, so the argument must outlive the use of the result.
const std::string& Avatar::map(const std::string& bone) const {
    auto it = bones.find(bone);
    return it == bones.end() ? bone : it->second;
}

// ---- parsing -------------------------------------------------------------------------------
namespace {

// One key of a bone track: a time, and a rotation and/or a position.
bool parseBoneKey(const Json& kj, const std::string& kw, BoneKey& key, std::string& error) {
    // Reads one key. On failure `key` may be half filled, which is harmless as the caller drops
    // the whole track.
    if (!kj.is_object()) return fail(error, kw, "a key {\"time\", \"rotation\"}");
    auto t = kj.find("time");
    if (t == kj.end() || !t->is_number() || t->get<float>() < 0)
        return fail(error, kw + ".time", "a number of seconds >= 0");
    key.time = t->get<float>();
    // Rotation is optional; without it the key keeps its default rotation and still counts as a
    // rotation key when sampled.
    if (auto r = kj.find("rotation"); r != kj.end()) {
        Vec3 e;
        if (!readVec3(*r, e)) return fail(error, kw + ".rotation", "Euler degrees [x, y, z]");
        key.rotation = eulerToQuat(e);
    }
    if (auto p = kj.find("position"); p != kj.end()) {
        if (!readVec3(*p, key.position)) return fail(error, kw + ".position", "[x, y, z]");
        // Set only when the file gives a position, so that sampling can tell "no position" from a
        // position at the origin.
        key.hasPosition = true;
    }
    // A misspelt field is refused by name instead of being silently ignored.
    for (auto f = kj.begin(); f != kj.end(); ++f)
        if (f.key() != "time" && f.key() != "rotation" && f.key() != "position")
            return fail(error, kw + "." + f.key(), "one of time, rotation, position");
    return true;
}

// Bone name -> keys, each track sorted by time; `lastKey` is the latest key time seen.
bool parseBoneTracks(const Json& bones, const std::string& at, AnimationClip& out, float& lastKey,
                     std::string& error) {
    if (!bones.is_object())
        return fail(error, at + ".bones", "an object of bone name -> array of keys");
    for (auto b = bones.begin(); b != bones.end(); ++b) {
        const std::string bw = at + ".bones." + b.key();
        // An empty array is refused, so a parsed track has at least one key.
        if (!b->is_array() || b->empty()) return fail(error, bw, "a non-empty array of keys");
        BoneTrack track;
        track.bone = b.key();
        for (size_t i = 0; i < b->size(); ++i) {
            BoneKey key;
            if (!parseBoneKey((*b)[i], bw + "[" + std::to_string(i) + "]", key, error))
                return false;
            // The keys aren't sorted yet, so the latest time is gathered with max rather than
            // taken from the last key.
            lastKey = std::max(lastKey, key.time);
            track.keys.push_back(key);
        }
        // Stable, so keys with equal times keep their file order. With keys at 0, 1 (A), 1 (B) and
        // 2, sampling runs up to A, then at t = 1 starts from B, which makes a clean jump
        // possible.
        std::stable_sort(track.keys.begin(), track.keys.end(),
                         [](const BoneKey& a, const BoneKey& c) { return a.time < c.time; });
        out.tracks.push_back(std::move(track));
    }
    return true;
}

// Named operations at times of the clip, sorted by time.
bool parseClipEvents(const Json& ev, const std::string& at, AnimationClip& out,
                     std::string& error) {
    // Stops at the first bad event; events read before it stay in `out`, which the callers discard
    // on failure.
    if (!ev.is_array()) return fail(error, at + ".events", "an array of {\"time\", \"method\"}");
    for (size_t i = 0; i < ev.size(); ++i) {
        const Json& e = ev[i];
        const std::string ew = at + ".events[" + std::to_string(i) + "]";
        if (!e.is_object()) return fail(error, ew, "{\"time\": seconds, \"method\": name}");
        auto t = e.find("time");
        auto m = e.find("method");
        if (t == e.end() || !t->is_number() || t->get<float>() < 0)
            return fail(error, ew + ".time", "a number of seconds >= 0");
        if (m == e.end() || !m->is_string() || m->get<std::string>().empty())
            return fail(error, ew + ".method", "the name of an operation");
        out.events.push_back({t->get<float>(), m->get<std::string>()});
    }
    // fireEvents() walks the vector in order, so this sort decides the firing order; events at the
    // same time fire in file order.
    std::stable_sort(
        out.events.begin(), out.events.end(),
        [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    return true;
}

// Parameters are only appended, so the returned index stays valid for the transitions that store
// it. The same index addresses the animator's value arrays.
int addParameter(AnimatorController& out, std::string name, ParameterType type) {
    out.parameters.push_back({std::move(name), type, false, 0});
    return static_cast<int>(out.parameters.size() - 1);
}

int findParameter(const AnimatorController& out, std::string_view name) {
    for (size_t i = 0; i < out.parameters.size(); ++i)
        if (out.parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

// The parameter `name` of type `want`, declared on first use by a transition.
bool useParameter(AnimatorController& out, const std::string& name, ParameterType want,
                  int& index) {
    // A name not seen before is declared with the wanted type and so can't fail. The result is
    // false only when the name already has another type, for instance a trigger used in "when".
    index = findParameter(out, name);
    if (index < 0) index = addParameter(out, name, want);
    return out.parameters[static_cast<size_t>(index)].type == want;
}

// One declared parameter: a unique name, a type and an optional default.
bool parseParameter(const Json& p, const std::string& pw, AnimatorController& out,
                    std::string& error) {
    if (!p.is_object()) return fail(error, pw, "{\"name\", \"type\", \"default\"}");
    auto n = p.find("name");
    auto t = p.find("type");
    if (n == p.end() || !n->is_string() || n->get<std::string>().empty())
        return fail(error, pw + ".name", "a non-empty string");
    // Lookups take the first match, so a second parameter of the same name could never be reached.
    if (findParameter(out, n->get<std::string>()) >= 0)
        return fail(error, pw + ".name", "a name not used before");
    // A missing or non-string type matches none of the names below and ends in the type error.
    const std::string type = (t != p.end() && t->is_string()) ? t->get<std::string>() : "";
    ParameterType pt;
    if (type == "trigger")
        pt = ParameterType::Trigger;
    else if (type == "bool")
        pt = ParameterType::Bool;
    else if (type == "float")
        pt = ParameterType::Float;
    else
        return fail(error, pw + ".type", "\"trigger\", \"bool\" or \"float\"");
    // The parameter is stored before its default is read, and the default is then written through
    // the index. A bad default leaves it in `out`, but the whole controller is refused then.
    const int idx = addParameter(out, n->get<std::string>(), pt);
    // The default must match the type. A trigger accepts none at all, not even false, since it
    // starts unset.
    if (auto d = p.find("default"); d != p.end()) {
        if (pt == ParameterType::Bool && d->is_boolean())
            out.parameters[static_cast<size_t>(idx)].defaultBool = d->get<bool>();
        else if (pt == ParameterType::Float && d->is_number())
            out.parameters[static_cast<size_t>(idx)].defaultFloat = d->get<float>();
        else
            return fail(error, pw + ".default",
                        pt == ParameterType::Float ? "a number" : "true or false (bools only)");
    }
    return true;
}

bool parseParameters(const Json& params, const std::string& at, AnimatorController& out,
                     std::string& error) {
    // `at` already ends in a colon and a space, so the field name is joined without a dot.
    if (!params.is_array())
        return fail(error, at + "parameters", "an array of {\"name\", \"type\"}");
    for (size_t i = 0; i < params.size(); ++i)
        if (!parseParameter(params[i], at + "parameters[" + std::to_string(i) + "]", out, error))
            return false;
    return true;
}

// One state: a unique name, the clip it plays (by name, from "clips"), speed and loop.
bool parseState(const Json& s, const std::string& sw, AnimatorController& out, std::string& error) {
    if (!s.is_object()) return fail(error, sw, "{\"name\", \"clip\", \"speed\", \"loop\"}");
    for (auto f = s.begin(); f != s.end(); ++f)
        if (f.key() != "name" && f.key() != "clip" && f.key() != "speed" && f.key() != "loop")
            return fail(error, sw + "." + f.key(), "one of name, clip, speed, loop");
    AnimatorState st;
    auto n = s.find("name");
    if (n == s.end() || !n->is_string() || n->get<std::string>().empty())
        return fail(error, sw + ".name", "a non-empty string");
    st.name = n->get<std::string>();
    // Transitions and "entry" name states, so a name must lead to one index.
    if (out.stateIndex(st.name) >= 0)
        return fail(error, sw + ".name", "a state name not used before");
    if (auto c = s.find("clip"); c != s.end()) {
        if (!c->is_string()) return fail(error, sw + ".clip", "the name of a clip in \"clips\"");
        const std::string cn = c->get<std::string>();
        // A missing or empty clip name is allowed and makes a state that plays nothing; its
        // normalised time stays 0.
        if (!cn.empty()) {
            // A plain pointer into out.clips, which is why the clips have to be loaded before the
            // states.
            st.clip = out.clip(cn);
            if (!st.clip)
                return fail(error, sw + ".clip",
                            "the name of a clip in \"clips\" (no clip " + inQuotes(cn) + ")");
        }
    }
    // The clip's own loop flag is the default. It has to be set before "loop" is read below, so
    // that a state can override it: a looping clip can play once in one state and repeat in
    // another.
    st.loop = st.clip ? st.clip->loop : false;
    if (auto sp = s.find("speed"); sp != s.end()) {
        if (!sp->is_number()) return fail(error, sw + ".speed", "a number");
        // Zero and negative speeds are accepted. Zero freezes the state; a negative one runs its
        // time backwards, during which neither events nor root motion happen.
        st.speed = sp->get<float>();
    }
    if (auto lp = s.find("loop"); lp != s.end()) {
        if (!lp->is_boolean()) return fail(error, sw + ".loop", "true or false");
        st.loop = lp->get<bool>();
    }
    out.states.push_back(std::move(st));
    return true;
}

bool parseStates(const Json& doc, const std::string& at, AnimatorController& out,
                 std::string& error) {
    auto states = doc.find("states");
    // At least one state is required, so index 0 is a valid entry when the file names none.
    if (states == doc.end() || !states->is_array() || states->empty())
        return fail(error, at + "states", "a non-empty array of states");
    for (size_t i = 0; i < states->size(); ++i)
        if (!parseState((*states)[i], at + "states[" + std::to_string(i) + "]", out, error))
            return false;
    return true;
}

// A transition's "when": parameter name -> true / false / {"greater": n} / {"less": n}.
bool parseConditions(const Json& when, const std::string& tw, AnimatorController& out,
                     AnimatorTransition& tr, std::string& error) {
    // The conditions collected here must all hold together. A float takes one bound per parameter
    // name, since the object form allows a single member.
    if (!when.is_object())
        return fail(error, tw + ".when", "{\"Bool\": true, \"Float\": {\"greater\": n}}");
    for (auto c = when.begin(); c != when.end(); ++c) {
        const std::string cw = tw + ".when." + c.key();
        TransitionCondition cond;
        // Anything but a boolean is provisionally taken for a float; values of the wrong shape are
        // turned away below before this type is used.
        const ParameterType want = c->is_boolean() ? ParameterType::Bool : ParameterType::Float;
        if (c->is_boolean()) {
            cond.kind = c->get<bool>() ? TransitionCondition::IsTrue : TransitionCondition::IsFalse;
        } else if (c->is_object() && c->size() == 1 &&
                   (c->contains("greater") || c->contains("less")) && c->begin()->is_number()) {
            cond.kind =
                c->contains("greater") ? TransitionCondition::Greater : TransitionCondition::Less;
            cond.threshold = c->begin()->get<float>();
        } else {
            return fail(error, cw, "true, false, {\"greater\": n} or {\"less\": n}");
        }
        // Also declares an unknown name, so a transition may use parameters the file doesn't list;
        // those start at false or 0.
        if (!useParameter(out, c.key(), want, cond.parameter))
            return fail(error, cw,
                        want == ParameterType::Bool ? "a bool parameter" : "a float parameter");
        tr.conditions.push_back(cond);
    }
    return true;
}

// One field of a transition, read into `tr`.
bool parseTransitionField(const std::string& k, const Json& f, const std::string& tw,
                          AnimatorController& out, AnimatorTransition& tr, std::string& error) {
    // States must be parsed already, because "from" and "to" are turned into indexes here.
    if (k == "from") {
        if (!f.is_string()) return fail(error, tw + ".from", "a state name or \"Any\"");
        const std::string from = f.get<std::string>();
        // Leaves `from` at its default; a negative value is what followTransitions() reads as
        // "from whatever state is current". A state that is itself called "Any" can't be singled
        // out here.
        if (from.empty() || from == "Any") return true;
        tr.from = out.stateIndex(from);
        if (tr.from < 0)
            return fail(error, tw + ".from", "a state name (no state " + inQuotes(from) + ")");
    } else if (k == "to") {
        // A value that isn't a string becomes -1 and shares the error of an unknown state.
        tr.to = f.is_string() ? out.stateIndex(f.get<std::string>()) : -1;
        if (tr.to < 0) return fail(error, tw + ".to", "the name of a state");
    } else if (k == "trigger") {
        if (!f.is_string() || f.get<std::string>().empty())
            return fail(error, tw + ".trigger", "a trigger name");
        if (!useParameter(out, f.get<std::string>(), ParameterType::Trigger, tr.trigger))
            return fail(error, tw + ".trigger", "a trigger (it is declared as another type)");
    } else if (k == "when") {
        return parseConditions(f, tw, out, tr, error);
    } else if (k == "exitTime") {
        // Measured in clip lengths, and not wrapped: 1 means after one full play, 2.5 halfway
        // through the third cycle of a looping state.
        if (!f.is_number() || f.get<float>() < 0)
            return fail(error, tw + ".exitTime", "a normalised time >= 0");
        tr.exitTime = f.get<float>();
    } else if (k == "blend") {
        if (!f.is_number() || f.get<float>() < 0) return fail(error, tw + ".blend", "seconds >= 0");
        tr.blend = f.get<float>();
    } else if (k == "canTransitionToSelf") {
        if (!f.is_boolean()) return fail(error, tw + "." + k, "true or false");
        tr.canTransitionToSelf = f.get<bool>();
    } else {
        return fail(error, tw + "." + k,
                    "one of from, to, trigger, when, exitTime, blend, canTransitionToSelf");
    }
    return true;
}

// One transition: a target state and at least one way to take it.
bool parseTransition(const Json& t, const std::string& tw, AnimatorController& out,
                     std::string& error) {
    if (!t.is_object()) return fail(error, tw, "{\"to\", \"trigger\" / \"when\" / \"exitTime\"}");
    // The checks after the loop rely on the defaults of `trigger` and `exitTime` being negative,
    // meaning "not given".
    AnimatorTransition tr;
    for (auto f = t.begin(); f != t.end(); ++f)
        if (!parseTransitionField(f.key(), *f, tw, out, tr, error)) return false;
    // Checked after the loop because the fields may come in any order; a "to" that is present has
    // been resolved by then.
    if (!t.contains("to")) return fail(error, tw + ".to", "the name of a state");
    // Without a trigger, condition or exit time nothing would hold the transition back, and it
    // would be taken as soon as its source state was entered.
    if (tr.trigger < 0 && tr.conditions.empty() && tr.exitTime < 0)
        return fail(error, tw, "a \"trigger\", a \"when\" condition or an \"exitTime\"");
    out.transitions.push_back(std::move(tr));
    return true;
}

bool parseTransitions(const Json& trans, const std::string& at, AnimatorController& out,
                      std::string& error) {
    if (!trans.is_array()) return fail(error, at + "transitions", "an array of transitions");
    // File order is kept and matters: when several transitions are ready, the animator takes the
    // earliest.
    for (size_t i = 0; i < trans.size(); ++i)
        if (!parseTransition(trans[i], at + "transitions[" + std::to_string(i) + "]", out, error))
            return false;
    return true;
}

}  // namespace

bool AnimationLibrary::parseClip(const Json& j, const std::string& where, AnimationClip& out,
                                 std::string& error) {
    // Works for a clip file of its own and for a clip written inside a controller; `where` only
    // shapes the messages.
    if (!j.is_object()) return fail(error, where, "a clip object {\"name\", \"bones\", ...}");
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k != "name" && k != "length" && k != "loop" && k != "bones" && k != "events" &&
            k != "comment")
            return fail(error, where + "." + k, "one of name, length, loop, bones, events");
    }
    auto name = j.find("name");
    if (name == j.end() || !name->is_string() || name->get<std::string>().empty())
        return fail(error, where + ".name", "a non-empty string");
    // Read before the other fields so that their errors can show the clip's name as well as its
    // place.
    out.name = name->get<std::string>();
    const std::string at = where + " (" + out.name + ")";
    if (auto loop = j.find("loop"); loop != j.end()) {
        if (!loop->is_boolean()) return fail(error, at + ".loop", "true or false");
        out.loop = loop->get<bool>();
    }
    // Stays 0 for a clip without bones. Such a clip, holding events only, has length 0 unless
    // "length" is given, and then its time can't be normalised or looped.
    float lastKey = 0;
    if (auto bones = j.find("bones"); bones != j.end())
        if (!parseBoneTracks(*bones, at, out, lastKey, error)) return false;
    // The clip lasts until its last key unless it says otherwise.
    out.length = lastKey;
    // An explicit length may cut the last keys off, or exceed them, in which case the last key is
    // held until the end.
    if (auto len = j.find("length"); len != j.end()) {
        if (!len->is_number() || len->get<float>() < 0)
            return fail(error, at + ".length", "a number of seconds >= 0");
        out.length = len->get<float>();
    }
    if (auto ev = j.find("events"); ev != j.end())
        if (!parseClipEvents(*ev, at, out, error)) return false;
    return true;
}

bool AnimationLibrary::parseControllerClips(const Json& clips, const std::string& at,
                                            AnimatorController& out, std::string& error) {
    if (!clips.is_array()) return fail(error, at + "clips", "an array of clips or clip file paths");
    for (size_t i = 0; i < clips.size(); ++i) {
        const Json& c = clips[i];
        const std::string cw = at + "clips[" + std::to_string(i) + "]";
        // A string is a path loaded through the library's cache and shared with other users of
        // that file; an object is parsed in place and belongs to this controller alone.
        if (c.is_string()) {
            std::string err;
            ClipRef ref = clip(c.get<std::string>(), &err);
            if (!ref) {
                // The inner message already names the clip file, so only the place in the
                // controller is put before it.
                error = cw + ": " + err;
                return false;
            }
            out.clips.push_back(ref);
        } else {
            auto clipData = std::make_shared<AnimationClip>();
            if (!parseClip(c, cw, *clipData, error)) return false;
            out.clips.push_back(clipData);
        }
    }
    return true;
}

bool AnimationLibrary::parseController(const Json& doc, const std::string& file,
                                       AnimatorController& out, std::string& error) {
    // Fills `out` step by step and may leave it partly filled on failure, so callers use it only
    // when this returns true.
    if (!doc.is_object()) return fail(error, file, "a controller object {\"states\": [...], ...}");
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& k = it.key();
        if (k != "name" && k != "comment" && k != "parameters" && k != "entry" && k != "states" &&
            k != "transitions" && k != "clips")
            return fail(error, file + ": " + k,
                        "one of name, parameters, entry, states, transitions, clips");
    }
    const std::string at = file + ": ";

    // Clips first: states name them. Then parameters, which transitions may also declare.
    if (auto clips = doc.find("clips"); clips != doc.end())
        if (!parseControllerClips(*clips, at, out, error)) return false;
    if (auto params = doc.find("parameters"); params != doc.end())
        if (!parseParameters(*params, at, out, error)) return false;
    if (!parseStates(doc, at, out, error)) return false;

    // The first state is the entry unless the file names another; parseStates() has made sure
    // there is one.
    out.entry = 0;
    if (auto e = doc.find("entry"); e != doc.end()) {
        out.entry = e->is_string() ? out.stateIndex(e->get<std::string>()) : -1;
        if (out.entry < 0) return fail(error, at + "entry", "the name of a state");
    }

    // Last, since transitions refer to states by name and check parameter types against the
    // declared ones.
    if (auto trans = doc.find("transitions"); trans != doc.end())
        if (!parseTransitions(*trans, at, out, error)) return false;
    return true;
}

// ---- library -------------------------------------------------------------------------------
AnimationLibrary::AnimationLibrary(Engine& engine, std::filesystem::path dataDir)
    : engine_(engine), dataDir_(std::move(dataDir)) {}

AnimationLibrary::~AnimationLibrary() = default;

bool AnimationLibrary::readFile(std::string_view path, Json& out, std::string& key,
                                std::string& error) const {
    // Set before the checks, so `key` is filled even when the read fails.
    key = withJson(path);
    if (!isInsideDataFolder(path)) {
        error = outsideDataFolderText(path);
        return false;
    }
    const std::filesystem::path file = dataDir_ / key;
    // The earlier test sees only the path as given; this one looks at the joined file, where a
    // link could lead elsewhere. Both come before the file is opened.
    if (!resolvesInside(dataDir_, file)) {
        error = "data/" + key + ": lies outside the data folder (through a symbolic link)";
        return false;
    }
    std::ifstream in(file);
    if (!in) {
        error = "data/" + key + ": cannot open the file";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parseDataJson(ss.str(), "data/" + key, out, error);
}

// Returns null on failure and then fills `error` if one was passed; on success `error` is left as
// it was.
ControllerRef AnimationLibrary::controller(std::string_view path, std::string* error) {
    const std::string key = withJson(path);
    auto it = controllers_.find(key);
    if (it == controllers_.end()) {
        Entry<AnimatorController> e;
        Json doc;
        std::string k, err;
        auto c = std::make_shared<AnimatorController>();
        c->path = key;
        // Parsing is skipped when the read fails, so `err` keeps the first cause.
        if (readFile(path, doc, k, err) && parseController(doc, "data/" + key, *c, err))
            e.value = c;
        else
            e.error = err;
        // Failures are stored too: a missing or broken file is read once, and later calls get the
        // same error back until clearCache().
        it = controllers_.emplace(key, std::move(e)).first;
    }
    if (!it->second.value && error) *error = it->second.error;
    return it->second.value;
}

// Also called while a controller is parsed, for the clips it names by path. It touches only
// clips_, so the outer controller lookup isn't disturbed.
ClipRef AnimationLibrary::clip(std::string_view path, std::string* error) {
    const std::string key = withJson(path);
    auto it = clips_.find(key);
    if (it == clips_.end()) {
        Entry<AnimationClip> e;
        Json doc;
        std::string k, err;
        auto c = std::make_shared<AnimationClip>();
        if (readFile(path, doc, k, err) && parseClip(doc, "data/" + key, *c, err))
            e.value = c;
        else
            e.error = err;
        it = clips_.emplace(key, std::move(e)).first;
    }
    if (!it->second.value && error) *error = it->second.error;
    return it->second.value;
}

AvatarRef AnimationLibrary::avatar(std::string_view path, std::string* error) {
    const std::string key = withJson(path);
    auto it = avatars_.find(key);
    if (it == avatars_.end()) {
        Entry<Avatar> e;
        Json doc;
        std::string k, err;
        auto a = std::make_shared<Avatar>();
        a->path = key;
        if (readFile(path, doc, k, err)) {
            // find() is used only on an object; end() stands in otherwise, and the next test
            // reports both cases with one message.
            auto bones = doc.is_object() ? doc.find("bones") : doc.end();
            if (!doc.is_object() || bones == doc.end() || !bones->is_object()) {
                err = "data/" + key + ": bones: expected an object of clip bone -> model bone";
            } else {
                for (auto b = bones->begin(); b != bones->end(); ++b) {
                    if (!b->is_string()) {
                        err = "data/" + key + ": bones." + b.key() + ": expected a bone name";
                        break;
                    }
                    a->bones[b.key()] = b->get<std::string>();
                }
            }
        }
        // Success is judged by the message alone, so each failing branch above must set `err`. An
        // avatar filled halfway when a bad bone name turned up is dropped here.
        if (err.empty())
            e.value = a;
        else
            e.error = err;
        it = avatars_.emplace(key, std::move(e)).first;
    }
    if (!it->second.value && error) *error = it->second.error;
    return it->second.value;
}

// Replaces whatever is cached under the path, a stored failure included. Animators already holding
// the old controller keep it. The states' clip pointers survive the move because the clips sit
// behind shared pointers.
void AnimationLibrary::addController(std::string path, AnimatorController controller) {
    const std::string key = withJson(path);
    controller.path = key;
    controllers_[key] = {std::make_shared<const AnimatorController>(std::move(controller)), {}};
}

// Parses the controller file afresh and stores no controller. Clips it names by path still go
// through the clip cache, so a clip changed on disk is noticed only after clearCache().
bool AnimationLibrary::validate(std::string_view path, std::string& error) {
    Json doc;
    std::string key;
    if (!readFile(path, doc, key, error)) return false;
    AnimatorController c;
    return parseController(doc, "data/" + key, c, error);
}

// Drops successes and failures alike. References handed out earlier stay valid, and an animator
// goes on with the controller it holds.
void AnimationLibrary::clearCache() {
    controllers_.clear();
    clips_.clear();
    avatars_.clear();
}

void AnimationLibrary::add(Animator& a) {
    // Registering twice would tick the animator twice a frame and double its speed.
    if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end())
        animators_.push_back(&a);
}

// The list holds plain pointers. During a tick the slot is only nulled: erasing would shift the
// later animators under the running index and one would be skipped.
void AnimationLibrary::remove(Animator& a) {
    for (Animator*& p : animators_)
        if (p == &a) p = nullptr;
    if (!ticking_)
        animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr),
                         animators_.end());
}

// The list doesn't own its animators, so the pointer has to go when the component does. Other
// component types are ignored.
void AnimationLibrary::componentDestroyed(Component& c) {
    if (auto* a = dynamic_cast<Animator*>(&c)) remove(*a);
}

void AnimationLibrary::afterLateUpdate(double dt) {
    ticking_ = true;
    // Index loop: an event may enable another animator (appended) or disable one (nulled).
    for (size_t i = 0; i < animators_.size(); ++i)
        if (Animator* a = animators_[i]) a->tick(static_cast<float>(dt));
    ticking_ = false;
    animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr), animators_.end());
}

// ---- animator ------------------------------------------------------------------------------
namespace {
// The controller and the avatar an animator names are loaded with its file, so a bad one
// (unreadable, outside the data folder, not a controller) refuses the data at start rather than
// leaving the animator idle in the middle of a level. The library caches what it loads.
bool CheckController(Animator& a, LoadContext& ctx, std::string& error) {
    // An empty path is valid and means no controller. With no library installed nothing can be
    // checked, so the path is accepted and the animator warns later.
    AnimationLibrary* lib = ctx.engine().find<AnimationLibrary>();
    if (!lib || a.controllerPath().empty()) return true;
    std::string err;
    if (lib->controller(a.controllerPath(), &err)) return true;
    error = err;
    return false;
}
bool CheckAvatar(Animator& a, LoadContext& ctx, std::string& error) {
    AnimationLibrary* lib = ctx.engine().find<AnimationLibrary>();
    if (!lib || a.avatarPath().empty()) return true;
    std::string err;
    if (lib->avatar(a.avatarPath(), &err)) return true;
    error = err;
    return false;
}
}  // namespace

// Loading writes the paths straight into the fields, without setController() or setAvatar();
// ensureController() and ensureAvatar() notice by comparing them with the path last loaded.
void Animator::Describe(FieldList<Animator>& f) {
    f.addChecked("controller", &Animator::controllerPath_, CheckController)
        .add("speed", &Animator::speed)
        .add("applyRootMotion", &Animator::applyRootMotion)
        .addChecked("avatar", &Animator::avatarPath_, CheckAvatar);
}

void Animator::OnEnable() {
    if (auto* lib = engine().find<AnimationLibrary>()) lib->add(*this);
    // Enabling restarts the state machine, even with the controller already loaded: parameters
    // return to their defaults and a running fade is dropped.
    if (ensureController()) resetToEntry();
    // Bone lookups start afresh: the model may have changed while switched off.
    for (auto it = bones_.begin(); it != bones_.end();)
        it = it->second.found ? std::next(it) : bones_.erase(it);
    // bound_ points at entries of bones_, so after an erase the binding must be rebuilt.
    ++bonesGen_;
}

void Animator::OnDisable() {
    if (auto* lib = engine().find<AnimationLibrary>()) lib->remove(*this);
}

void Animator::warnOnce(const std::string& what) {
    // Keyed by the full text, so this animator logs a given message once even if the cause recurs
    // each frame.
    if (!warned_.insert(what).second) return;
    log().write("Animator on " + inQuotes(object().name()) + ": " + what);
}

// Called before most uses of controller_, so loading is lazy and a changed path is picked up at
// the next call.
bool Animator::ensureController() {
    // Nothing to do when this path has been dealt with: loaded, failed, or empty. A failed path is
    // therefore not tried again each frame.
    if (controllerPath_ == loadedPath_ && (controller_ || loadFailed_ || controllerPath_.empty()))
        return controller_ != nullptr;
    loadedPath_ = controllerPath_;
    controller_.reset();
    loadFailed_ = false;
    // The old index means nothing in another controller; -1 keeps tick() from using it if loading
    // fails.
    state_ = -1;
    if (controllerPath_.empty()) return false;
    auto* lib = engine().find<AnimationLibrary>();
    std::string err = "no animation library is installed";
    ControllerRef c = lib ? lib->controller(controllerPath_, &err) : nullptr;
    if (!c) {
        loadFailed_ = true;
        warnOnce("cannot use controller " + inQuotes(controllerPath_) + ": " + err);
        return false;
    }
    controller_ = std::move(c);
    // Sizes the value arrays for the new controller; the setters index them without a further
    // check.
    resetToEntry();
    return true;
}

void Animator::ensureAvatar() {
    if (avatarPath_ == loadedAvatar_) return;
    loadedAvatar_ = avatarPath_;
    avatar_.reset();
    bones_.clear();
    // The slots bound_ points to are gone, so the fast path in writePose() must not use them.
    ++bonesGen_;
    if (avatarPath_.empty()) return;
    auto* lib = engine().find<AnimationLibrary>();
    std::string err = "no animation library is installed";
    avatar_ = lib ? lib->avatar(avatarPath_, &err) : nullptr;
    // Without an avatar, clip bone names are used as they are.
    if (!avatar_) warnOnce("cannot use avatar " + inQuotes(avatarPath_) + ": " + err);
}

// Needs a loaded controller. The three arrays all have one slot per parameter whatever its type,
// so a parameter's index fits each of them.
void Animator::resetToEntry() {
    const auto& params = controller_->parameters;
    bools_.assign(params.size(), false);
    floats_.assign(params.size(), 0.0f);
    triggers_.assign(params.size(), false);
    for (size_t i = 0; i < params.size(); ++i) {
        bools_[i] = params[i].defaultBool;
        floats_[i] = params[i].defaultFloat;
    }
    state_ = controller_->states.empty() ? -1 : controller_->entry;
    stateTime_ = 0;
    // Marks the state as just entered, so that an event at exactly time 0 fires on the next
    // advance.
    freshState_ = true;
    fade_ = {};
    // Changes even when the same state is entered again; event loops in progress and the bound
    // pose use it to see that they are out of date.
    ++stateSerial_;
}

void Animator::setController(std::string path) {
    controllerPath_ = std::move(path);
    // Forgetting the loaded path makes this a restart even if the path is unchanged. The library
    // still answers from its cache, so the file isn't read again.
    loadedPath_.clear();
    loadFailed_ = false;
    controller_.reset();
    ensureController();
}

// The pointer is borrowed and holds until this animator's controller is swapped.
const AnimatorController* Animator::controller() {
    return ensureController() ? controller_.get() : nullptr;
}

void Animator::setAvatar(std::string path) {
    avatarPath_ = std::move(path);
    ensureAvatar();
}

int Animator::parameterIndex(std::string_view name, ParameterType type, const char* what) {
    // A missing parameter or one of another type gives -1 after a warning, which turns the setters
    // into no-ops.
    if (!ensureController()) return -1;
    const auto& params = controller_->parameters;
    for (size_t i = 0; i < params.size(); ++i) {
        if (params[i].name != name) continue;
        if (params[i].type != type) {
            warnOnce("parameter " + inQuotes(name) + " is not a " + what);
            return -1;
        }
        return static_cast<int>(i);
    }
    warnOnce("no parameter " + inQuotes(name) + " in " + inQuotes(controllerPath_));
    return -1;
}

void Animator::setTrigger(std::string_view name) {
    const int i = parameterIndex(name, ParameterType::Trigger, "trigger");
    // Stays set until a transition uses it, resetTrigger() clears it or the animator is reset.
    // Setting it twice before that counts once.
    if (i >= 0) triggers_[static_cast<size_t>(i)] = true;
}

void Animator::resetTrigger(std::string_view name) {
    const int i = parameterIndex(name, ParameterType::Trigger, "trigger");
    if (i >= 0) triggers_[static_cast<size_t>(i)] = false;
}

void Animator::setBool(std::string_view name, bool value) {
    const int i = parameterIndex(name, ParameterType::Bool, "bool");
    if (i >= 0) bools_[static_cast<size_t>(i)] = value;
}

void Animator::setFloat(std::string_view name, float value) {
    const int i = parameterIndex(name, ParameterType::Float, "float");
    if (i >= 0) floats_[static_cast<size_t>(i)] = value;
}

bool Animator::getBool(std::string_view name) const {
    // The getters are const and so don't load: before the controller is in place they give false
    // or 0. They don't check the type either.
    if (!controller_) return false;
    for (size_t i = 0; i < controller_->parameters.size(); ++i)
        if (controller_->parameters[i].name == name) return bools_[i];
    return false;
}

float Animator::getFloat(std::string_view name) const {
    if (!controller_) return 0;
    for (size_t i = 0; i < controller_->parameters.size(); ++i)
        if (controller_->parameters[i].name == name) return floats_[i];
    return 0;
}

bool Animator::isTriggerSet(std::string_view name) const {
    if (!controller_) return false;
    for (size_t i = 0; i < controller_->parameters.size(); ++i)
        if (controller_->parameters[i].name == name) return triggers_[i];
    return false;
}

bool Animator::hasParameter(std::string_view name) const {
    return controller_ && controller_->parameter(name) != nullptr;
}

bool Animator::hasState(std::string_view state) const {
    return controller_ && controller_->stateIndex(state) >= 0;
}

const std::string& Animator::currentStateName() const {
    // The function returns a reference, so the "no state" answer needs storage that outlives the
    // call.
    static const std::string none;
    if (!controller_ || state_ < 0) return none;
    return controller_->states[static_cast<size_t>(state_)].name;
}

float Animator::normalizedTime() const {
    if (!controller_ || state_ < 0) return 0;
    const AnimationClip* c = controller_->states[static_cast<size_t>(state_)].clip;
    // Not wrapped for looping states: 5 seconds into a 2-second clip gives 2.5. Without a clip, or
    // with a clip of length 0, the result is 0.
    return (c && c->length > 0) ? stateTime_ / c->length : 0;
}

void Animator::play(std::string_view state, float normalizedTime) {
    if (!ensureController()) return;
    const int i = controller_->stateIndex(state);
    if (i < 0) {
        warnOnce("no state " + inQuotes(state) + " in " + inQuotes(controllerPath_));
        return;
    }
    // No blend, so the pose switches at the next write.
    enterState(i, 0);
    const AnimationClip* c = controller_->states[static_cast<size_t>(i)].clip;
    if (c && normalizedTime > 0) {
        stateTime_ = normalizedTime * c->length;
        // Starting partway, say at 0.5 of a 2-second clip, sets the time to 1 second. An event
        // exactly there is treated as already past and doesn't fire.
        freshState_ = false;
    }
}

void Animator::crossFade(std::string_view state, float seconds) {
    if (!ensureController()) return;
    const int i = controller_->stateIndex(state);
    if (i < 0) {
        warnOnce("no state " + inQuotes(state) + " in " + inQuotes(controllerPath_));
        return;
    }
    // Fading to the current state is allowed: it restarts from 0 while blending out of its own
    // earlier time.
    enterState(i, seconds);
}

std::vector<Animator::ClipInfo> Animator::clips() {
    std::vector<ClipInfo> out;
    if (!ensureController()) return out;
    for (const ClipRef& c : controller_->clips) out.push_back({c->name, c->length});
    return out;
}

float Animator::clipLength(std::string_view name) {
    if (!ensureController()) return 0;
    const AnimationClip* c = controller_->clip(name);
    return c ? c->length : 0;
}

void Animator::enterState(int index, float blend) {
    if (blend > 0 && state_ >= 0) {
        // The outgoing state and its time are saved before being overwritten below. A fade already
        // running is replaced, so its older source drops out of the mix at once.
        fade_ = {true, state_, stateTime_, 0, blend};
    } else {
        fade_ = {};
    }
    state_ = index;
    stateTime_ = 0;
    freshState_ = true;
    ++stateSerial_;
}

// State time grows without limit; this maps it into the clip. With length 2 and t = 5 a looping
// state gives 1, any other holds the end at 2.
float Animator::clipTime(int state, float t) const {
    const AnimatorState& s = controller_->states[static_cast<size_t>(state)];
    if (!s.clip || s.clip->length <= 0) return 0;
    if (s.loop) return repeat(t, s.clip->length);
    return std::clamp(t, 0.0f, s.clip->length);
}

bool Animator::conditionsHold(const AnimatorTransition& t) const {
    // No conditions means true, which leaves the decision to the trigger or the exit time.
    for (const TransitionCondition& c : t.conditions) {
        const size_t p = static_cast<size_t>(c.parameter);
        switch (c.kind) {
            case TransitionCondition::IsTrue:
                if (!bools_[p]) return false;
                break;
            case TransitionCondition::IsFalse:
                if (bools_[p]) return false;
                break;
            case TransitionCondition::Greater:
                // Both bounds are strict, so a value equal to the threshold satisfies neither
                // Greater nor Less.
                if (!(floats_[p] > c.threshold)) return false;
                break;
            case TransitionCondition::Less:
                if (!(floats_[p] < c.threshold)) return false;
                break;
        }
    }
    return true;
}

void Animator::followTransitions() {
    for (const AnimatorTransition& t : controller_->transitions) {
        if (t.from >= 0 && t.from != state_) continue;
        // For a transition from any state that leads to the current one. Without this, a condition
        // that stays true would re-enter the state each frame and hold it at its start.
        if (t.from < 0 && t.to == state_ && !t.canTransitionToSelf) continue;
        if (t.trigger >= 0 && !triggers_[static_cast<size_t>(t.trigger)]) continue;
        if (!conditionsHold(t)) continue;
        // A state without a clip has normalised time 0, so an exit time above 0 never lets it go.
        if (t.exitTime >= 0 && normalizedTime() < t.exitTime) continue;
        // Used up only when the transition is really taken; a trigger whose other conditions fail
        // waits for a later frame.
        if (t.trigger >= 0) triggers_[static_cast<size_t>(t.trigger)] = false;
        enterState(t.to, t.blend);
        // One transition per frame. Going on would test the remaining ones against the state just
        // entered.
        return;
    }
}

// Returns false when a handler destroyed or disabled the animator or changed its state, as the
// remaining events then belong to a state that is over.
bool Animator::fireEvents(const AnimationClip& clip, float from, float to, bool inclusiveStart) {
    if (clip.events.empty() || to < from) return true;
    const float len = clip.length;
    const bool loops = controller_->states[static_cast<size_t>(state_)].loop && len > 0;
    const uint64_t serial = stateSerial_;
    Ref<Animator> self(this);
    // The range excludes `from` and includes `to`, so an event on a frame boundary fires once: at
    // 0.1 it belongs to the step 0 to 0.1, not to 0.1 to 0.2. A newly entered state includes its
    // start, or events at 0 would be lost.
    auto due = [&](float t) { return (t > from || (inclusiveStart && t == from)) && t <= to; };
    auto call = [&](const AnimationEvent& e) {
        // Every component of the object may take the event, as with any call by name.
        std::vector<Ref<Component>> targets;
        // The targets are gathered first, as weakly checked references, because a handler may add
        // or destroy components while the calls go on.
        for (const auto& c : object().components()) targets.emplace_back(c.get());
        bool taken = false;
        for (auto& c : targets)
            if (Component* comp = c.get(); comp && comp->callMethod(e.method)) taken = true;
        // Must come before any member is used, since a handler may have destroyed this animator.
        if (!self) return false;
        if (!taken)
            warnOnce("no component takes the event " + inQuotes(e.method) + " of clip " +
                     inQuotes(clip.name));
        return isActiveAndEnabled() && serial == stateSerial_;
    };
    if (!loops) {
        for (const AnimationEvent& e : clip.events)
            if (due(e.time) && !call(e)) return false;
        return true;
    }
    // Looping: each cycle the state time passes through, at most a few per frame.
    const int first = static_cast<int>(std::floor(from / len));
    // Bounds the work of a very long step or a very short clip: at most five cycles are visited,
    // and events of later ones are skipped.
    const int last = std::min(static_cast<int>(std::floor(to / len)), first + 4);
    for (int k = first; k <= last; ++k)
        for (const AnimationEvent& e : clip.events)
            if (due(static_cast<float>(k) * len + e.time) && !call(e)) return false;
    return true;
}

// Applies the change in the root track's position over the step. The root's rotation is not used.
void Animator::moveByRoot(const AnimationClip& clip, float fromTime, float toTime) {
    const BoneTrack* root = clip.track(AnimationClip::kRootBone);
    if (!root || toTime <= fromTime) return;
    const AnimatorState& s = controller_->states[static_cast<size_t>(state_)];
    auto at = [root](float t) { return sampleTrack(*root, t).position; };
    Vec3 delta;
    if (s.loop && clip.length > 0) {
        // Counts how often the step passed the clip's end. If the root goes from 0 to 2 in 1
        // second, a step from 0.9 to 1.1 gives 0.2 - 1.8 = -1.6, and one cycle of 2 brings it to
        // the true 0.4.
        const float cycles = std::floor(toTime / clip.length) - std::floor(fromTime / clip.length);
        delta = at(repeat(toTime, clip.length)) - at(repeat(fromTime, clip.length)) +
                cycles * (at(clip.length) - at(0));
    } else {
        // Both times are held at the clip's end, so a finished clip stops moving the object.
        delta = at(std::min(toTime, clip.length)) - at(std::min(fromTime, clip.length));
    }
    if (delta == Vec3(0)) return;  // no write: an untouched transform keeps its body still
    Transform& t = transform();
    // The track is in the model's own space, so the step is turned by the object's rotation to
    // follow its facing.
    t.setPosition(t.position() + t.rotation() * delta);
}

void Animator::advance(float dt) {
    const AnimatorState& s = controller_->states[static_cast<size_t>(state_)];
    const float from = stateTime_;
    stateTime_ += dt * s.speed;
    if (fade_.active) {
        // The outgoing state keeps playing at its own speed during the fade, while the fade itself
        // runs on the animator's time, unaffected by either state's speed.
        fade_.fromTime += dt * controller_->states[static_cast<size_t>(fade_.fromState)].speed;
        fade_.elapsed += dt;
        if (fade_.elapsed >= fade_.duration) fade_.active = false;
    }
    const bool fresh = freshState_;
    // Cleared before the events fire, because a handler calling play() sets it again for the new
    // state and that mark must survive until the next advance.
    freshState_ = false;
    if (!s.clip) return;
    // Before the events: root motion reads the current state, which a handler may change, and
    // handlers see the object where this step put it.
    if (applyRootMotion) moveByRoot(*s.clip, from, stateTime_);
    fireEvents(*s.clip, from, stateTime_, fresh);
}

Transform* Animator::bone(const std::string& name) {
    // A failed search is remembered as well, so a bone the model lacks doesn't cost a walk of the
    // hierarchy each frame.
    auto it = bones_.find(name);
    if (it != bones_.end()) {
        if (!it->second.found) return nullptr;
        if (Transform* t = it->second.transform.get()) return t;
        bones_.erase(it);  // the bone object is gone: look again
        ++bonesGen_;
    }
    BoneSlot slot;
    // Depth-first search below this object, which is itself not a candidate. Children are pushed
    // in reverse so that the first child is visited first; the first match wins.
    std::vector<Transform*> stack(transform().children().rbegin(), transform().children().rend());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->object().name() == name) {
            slot.transform = Ref<Transform>(t);
            // The pose found at first lookup is taken as rest. writePose() calls this before
            // writing to a bone, so a newly found bone hasn't yet been posed by that write.
            slot.rest = {t->localRotation(), t->localPosition(), true};
            slot.found = true;
            break;
        }
        for (auto c = t->children().rbegin(); c != t->children().rend(); ++c) stack.push_back(*c);
    }
    Transform* found = slot.transform.get();
    bones_.emplace(name, std::move(slot));
    return found;
}

bool Animator::writeBoundPose() {
    // A full pass before any write, so that on failure nothing is half written and the full path
    // can look the bone up again.
    for (const BoundTrack& b : bound_)
        if (b.slot->found && !b.slot->transform.get()) return false;  // a bone object is gone
    const float t = clipTime(state_, stateTime_);
    for (const BoundTrack& b : bound_) {
        const BonePose p = sampleTrack(*b.track, t);
        *b.pose = p;
        // A bone missing from the model still has its entry in pose_ updated; there is just no
        // transform to write.
        if (!b.slot->found) continue;
        Transform* bt = b.slot->transform.get();
        bt->setLocalRotation(p.rotation);
        if (p.hasPosition) bt->setLocalPosition(p.position);
    }
    return true;
}

// Prepares direct pointers from track to pose entry to bone slot, so later frames skip the name
// lookups. Must follow a full write, which has filled pose_ and bones_ with the names needed here.
void Animator::bindPose() {
    // False until the binding is complete, so any early return below leaves writePose() on its
    // full path.
    bound_ok_ = false;
    bound_.clear();
    const AnimatorState& s = controller_->states[static_cast<size_t>(state_)];
    if (s.clip) {
        // As the full path builds it: the last track of a bone name wins, the root track is
        // left out, and of clip bones the avatar maps to one model bone, the last by name.
        std::map<std::string_view, const BoneTrack*> raw;
        for (const BoneTrack& track : s.clip->tracks) raw[track.bone] = &track;
        raw.erase(AnimationClip::kRootBone);
        std::map<std::string, const BoneTrack*, std::less<>> mapped;
        for (const auto& [name, track] : raw)
            mapped[avatar_ ? avatar_->map(std::string(name)) : std::string(name)] = track;
        // A different count means pose_ wasn't made by this mapping, and binding would leave
        // entries stale.
        if (mapped.size() != pose_.size()) return;
        for (const auto& [name, track] : mapped) {
            auto pi = pose_.find(name);
            auto bi = bones_.find(name);
            if (pi == pose_.end() || bi == bones_.end()) return;
            bound_.push_back({track, &pi->second, &bi->second});
        }
    } else if (!pose_.empty()) {
        return;
    }
    bound_ok_ = true;
    // Records what the pointers were made for; entering a state or dropping a bone slot changes
    // one of these and retires the binding.
    boundSerial_ = stateSerial_;
    boundBonesGen_ = bonesGen_;
}

void Animator::writePose() {
    const bool mixing = fade_.active && fade_.duration > 0;
    // If writeBoundPose() finds a bone object gone, control falls through to the full path, which
    // searches for it again.
    if (!mixing && bound_ok_ && boundSerial_ == stateSerial_ && boundBonesGen_ == bonesGen_ &&
        writeBoundPose())
        return;
    auto sampleState = [this](int state, float time, Pose& out) {
        const AnimatorState& s = controller_->states[static_cast<size_t>(state)];
        if (!s.clip) return;
        Pose raw;
        s.clip->sample(clipTime(state, time), raw);
        // The root track drives moveByRoot() and is not a bone to pose.
        raw.erase(AnimationClip::kRootBone);
        for (auto& [name, p] : raw) out[avatar_ ? avatar_->map(name) : name] = p;
    };
    Pose cur;
    sampleState(state_, stateTime_, cur);
    if (fade_.active && fade_.duration > 0) {
        Pose prev;
        sampleState(fade_.fromState, fade_.fromTime, prev);
        // 0 is the outgoing pose and 1 the new one: 0.05 seconds into a 0.2-second fade gives
        // 0.25.
        const float w = clamp01(fade_.elapsed / fade_.duration);
        // A bone only one side animates blends with its rest pose.
        auto restOf = [this](const std::string& name, const BonePose& other) -> BonePose {
            // Calling bone() first makes sure the slot exists, so the find() after it can't miss.
            if (bone(name)) return bones_.find(name)->second.rest;
            // The model has no such bone. Reusing the other side's position keeps the blended
            // position constant.
            return BonePose{identityQuat(), other.position, other.hasPosition};
        };
        Pose mixed;
        for (auto& [name, b] : cur) {
            auto pi = prev.find(name);
            const BonePose a = pi != prev.end() ? pi->second : restOf(name, b);
            BonePose m;
            m.rotation = quatSlerp(a.rotation, b.rotation, w);
            m.hasPosition = a.hasPosition || b.hasPosition;
            // When only one side has a position it stands in for both, so the blend doesn't pull
            // the bone towards the origin.
            m.position = lerp(a.hasPosition ? a.position : b.position,
                              b.hasPosition ? b.position : a.position, w);
            mixed[name] = m;
        }
        // Bones only the outgoing state animates ease back to rest over the fade instead of
        // snapping there at its end.
        for (auto& [name, a] : prev) {
            if (mixed.count(name)) continue;
            const BonePose b = restOf(name, a);
            BonePose m;
            m.rotation = quatSlerp(a.rotation, b.rotation, w);
            m.hasPosition = a.hasPosition;
            m.position = lerp(a.position, b.hasPosition ? b.position : a.position, w);
            mixed[name] = m;
        }
        cur.swap(mixed);
    }
    // May replace the entries bound_ points to; below, the binding is rebuilt or switched off
    // before it can be used again.
    pose_ = cur;

    std::set<std::string, std::less<>> written;
    for (const auto& [name, p] : pose_) {
        Transform* t = bone(name);
        if (!t) continue;
        t->setLocalRotation(p.rotation);
        if (p.hasPosition) t->setLocalPosition(p.position);
        written.insert(name);
    }
    // Bones the new pose leaves alone go back to their rest pose.
    for (const std::string& name : written_) {
        // Still written this frame, so its new pose must not be overwritten with the rest pose.
        if (written.count(name)) continue;
        auto it = bones_.find(name);
        if (it == bones_.end() || !it->second.found) continue;
        if (Transform* t = it->second.transform.get()) {
            t->setLocalRotation(it->second.rest.rotation);
            // Position is restored too, whether or not the earlier pose had moved it.
            t->setLocalPosition(it->second.rest.position);
        }
    }
    written_.swap(written);
    // The bound path samples a single state, so it can't serve a fade. The first frame after one
    // takes the full path, resets leftover bones and binds then.
    if (mixing)
        bound_ok_ = false;
    else
        bindPose();
}

void Animator::tick(float dt) {
    if (!isActiveAndEnabled() || !ensureController()) return;
    // Before any pose is written, so that a changed avatar path already applies to this frame's
    // bone names.
    ensureAvatar();
    if (state_ < 0) return;
    // Becomes null if a handler destroys this animator during advance(), so it must be tested
    // before any member is touched.
    Ref<Animator> self(this);
    advance(dt * speed);
    // An event may have destroyed or switched off the animator, or swapped its controller.
    if (!self || !isActiveAndEnabled() || !ensureController() || state_ < 0) return;
    // After the advance, so exit times see this frame's time, and before the pose, so a newly
    // entered state shows in the same frame.
    followTransitions();
    writePose();
}

void registerAnimationTypes(TypeRegistry& registry) { registry.add<Animator>(); }

}  // namespace eng
