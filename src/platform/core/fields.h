// Component types and their designer fields.
//
// Each component type registers its fields once, by their design names, in a static
// `Describe(FieldList<T>&)`; loading from data files, cloning templates and validation all use
// that one description. References to other objects and components are weak Refs written in
// data as paths (see data.h for the syntax) and remapped to the clone's own objects when a
// template is instantiated.
//
//   class Food : public eng::Component {
//       ENG_COMPONENT(Food)
//   public:
//       int Power = 0;
//       eng::Ref<eng::Transform> Model;
//       static void Describe(eng::FieldList<Food>& f) { f.add("Power", &Food::Power)
//                                                        .add("_Model", &Food::Model); }
//   };
#pragma once

#include "platform/base/curve.h"
#include "platform/base/math.h"
#include "platform/base/ref.h"
#include "platform/core/scene.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace eng {

using Json = nlohmann::json;
class Collider;

// The text of a JSON number as a message shows it, and the name of an integer type by size.
std::string numberText(const Json& j);
std::string integerTypeText(size_t bytes, bool isSigned);

// Maps originals to their clones while a template tree is copied.
class CloneMap {
  public:
    void add(const void* original, void* clone);
    void reserve(size_t entries);
    // Components are keyed by their Component base address, so any derived pointer works.
    template <class T>
    T* remap(T* original) const {
        if constexpr (std::is_base_of_v<Component, T>) {
            const Slot* s = find(static_cast<const void*>(static_cast<const Component*>(original)));
            return s ? dynamic_cast<T*>(static_cast<Component*>(s->value)) : original;
        } else {
            const Slot* s = find(static_cast<const void*>(original));
            return s ? static_cast<T*>(s->value) : original;
        }
    }

  private:
    // Open addressing over a power-of-two table, at most half full: a level's clone adds a few
    // thousand entries and looks each reference up once, so one flat array beats a node per
    // entry.
    struct Slot {
        const void* key = nullptr;
        void* value = nullptr;
    };
    const Slot* find(const void* original) const;
    size_t indexOf(const void* key) const;
    void rehash(size_t slots);
    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// What a field reader can ask of the loader.
class LoadContext {
  public:
    virtual ~LoadContext() = default;
    // Runs `fn` once every object of the file exists (used to resolve reference fields).
    virtual void defer(std::function<bool(std::string& error)> fn) = 0;
    // Resolves an object path of the file ("" resolves to nullptr and succeeds).
    virtual bool resolveObject(std::string_view path, Object*& out, std::string& error) = 0;
    virtual Engine& engine() = 0;
};

// Reading and copying one field value; specialised for every type a designer can set.
template <class V, class Enable = void>
struct FieldTraits;

// Reads a JSON number into `v` when it fits: finite, whole for integer types, and within the
// type's limits (an int set to 1e300 or a float to 1e39 is refused, never wrapped or made
// infinite). On refusal `error` says why.
template <class V>
bool readNumber(const Json& j, V& v, std::string& error) {
    static_assert(std::is_arithmetic_v<V> && !std::is_same_v<V, bool>);
    if (!j.is_number()) return false;
    if constexpr (std::is_integral_v<V>) {
        if (j.is_number_unsigned()) {
            const uint64_t u = j.get<uint64_t>();
            if (std::in_range<V>(u)) {
                v = static_cast<V>(u);
                return true;
            }
        } else if (j.is_number_integer()) {
            const int64_t i = j.get<int64_t>();
            if (std::in_range<V>(i)) {
                v = static_cast<V>(i);
                return true;
            }
        } else {
            const double d = j.get<double>();
            if (!std::isfinite(d) || d != std::trunc(d)) return false;  // not an integer at all
            // The limits of V as doubles: min is a power of two (or 0), max + 1 is one.
            const double lo = static_cast<double>(std::numeric_limits<V>::min());
            const double hiExclusive =
                (static_cast<double>(std::numeric_limits<V>::max() / 2) + 1) * 2;
            if (d >= lo && d < hiExclusive) {
                v = static_cast<V>(d);
                return true;
            }
        }
        error = numberText(j) + " does not fit " + integerTypeText(sizeof(V), std::is_signed_v<V>);
        return false;
    } else {
        const double d = j.get<double>();
        if (std::isfinite(d) && std::abs(d) <= static_cast<double>(std::numeric_limits<V>::max())) {
            v = static_cast<V>(d);
            return true;
        }
        error =
            numberText(j) + " does not fit a " + (sizeof(V) == sizeof(float) ? "float" : "double");
        return false;
    }
}

template <class V>
struct FieldTraits<V, std::enable_if_t<std::is_arithmetic_v<V> && !std::is_same_v<V, bool>>> {
    static const char* expected() { return std::is_integral_v<V> ? "an integer" : "a number"; }
    static bool read(V& v, const Json& j, LoadContext&, std::string& error) {
        return readNumber(j, v, error);
    }
    static void copy(const V& s, V& d, const CloneMap&) { d = s; }
};

template <>
struct FieldTraits<bool> {
    static const char* expected() { return "true or false"; }
    static bool read(bool& v, const Json& j, LoadContext&, std::string&) {
        if (!j.is_boolean()) return false;
        v = j.get<bool>();
        return true;
    }
    static void copy(const bool& s, bool& d, const CloneMap&) { d = s; }
};

template <>
struct FieldTraits<std::string> {
    static const char* expected() { return "a string"; }
    static bool read(std::string& v, const Json& j, LoadContext&, std::string&) {
        if (!j.is_string()) return false;
        v = j.get<std::string>();
        return true;
    }
    static void copy(const std::string& s, std::string& d, const CloneMap&) { d = s; }
};

// One number that fits a float.
bool readFloat(const Json& j, float& out);
// n floats from [a, b, ...] or {"x": a, "y": b, ...}; every one must fit a float.
bool readFloats(const Json& j, float* out, int n);
bool readColor(const Json& j, Color& out);

template <>
struct FieldTraits<Vec2> {
    static const char* expected() { return "an array of 2 numbers"; }
    static bool read(Vec2& v, const Json& j, LoadContext&, std::string&) {
        return readFloats(j, &v.x, 2);
    }
    static void copy(const Vec2& s, Vec2& d, const CloneMap&) { d = s; }
};
template <>
struct FieldTraits<Vec3> {
    static const char* expected() { return "an array of 3 numbers"; }
    static bool read(Vec3& v, const Json& j, LoadContext&, std::string&) {
        return readFloats(j, &v.x, 3);
    }
    static void copy(const Vec3& s, Vec3& d, const CloneMap&) { d = s; }
};
// Vec4 doubles as Color: an array of 3 or 4 numbers, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldTraits<Vec4> {
    static const char* expected() { return "a colour: [r,g,b(,a)] or \"#RRGGBB(AA)\""; }
    static bool read(Vec4& v, const Json& j, LoadContext&, std::string&) { return readColor(j, v); }
    static void copy(const Vec4& s, Vec4& d, const CloneMap&) { d = s; }
};
// Rotations are written as Euler degrees [x, y, z].
template <>
struct FieldTraits<Quat> {
    static const char* expected() { return "Euler degrees [x, y, z]"; }
    static bool read(Quat& v, const Json& j, LoadContext&, std::string&) {
        Vec3 e;
        if (!readFloats(j, &e.x, 3)) return false;
        v = eulerToQuat(e);
        return true;
    }
    static void copy(const Quat& s, Quat& d, const CloneMap&) { d = s; }
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const char* expected() { return "an integer"; }
    static bool read(E& v, const Json& j, LoadContext&, std::string& error) {
        if (!j.is_number_integer()) return false;
        std::underlying_type_t<E> u{};
        if (!readNumber(j, u, error)) return false;
        v = static_cast<E>(u);
        return true;
    }
    static void copy(const E& s, E& d, const CloneMap&) { d = s; }
};

// Splits "Path/To/Object:TypeName" into its object path and optional component type name.
void splitComponentPath(std::string_view path, std::string& objectPath, std::string& typeName);
bool componentMatchesName(const Component& c, std::string_view typeName);

template <>
struct FieldTraits<Ref<Object>> {
    static const char* expected() { return "an object path (string) or null"; }
    static bool read(Ref<Object>& v, const Json& j, LoadContext& ctx, std::string&) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        if (!j.is_string()) return false;
        std::string path = j.get<std::string>();
        ctx.defer([&v, path, &ctx](std::string& err) {
            Object* o = nullptr;
            if (!ctx.resolveObject(path, o, err)) return false;
            v = Ref<Object>(o);
            return true;
        });
        return true;
    }
    static void copy(const Ref<Object>& s, Ref<Object>& d, const CloneMap& m) {
        d = Ref<Object>(s.get() ? m.remap(s.get()) : nullptr);
    }
};

template <>
struct FieldTraits<Ref<Transform>> {
    static const char* expected() { return "an object path (string) or null"; }
    static bool read(Ref<Transform>& v, const Json& j, LoadContext& ctx, std::string&) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        if (!j.is_string()) return false;
        std::string path = j.get<std::string>();
        ctx.defer([&v, path, &ctx](std::string& err) {
            Object* o = nullptr;
            if (!ctx.resolveObject(path, o, err)) return false;
            v = o ? Ref<Transform>(&o->transform()) : Ref<Transform>();
            return true;
        });
        return true;
    }
    static void copy(const Ref<Transform>& s, Ref<Transform>& d, const CloneMap& m) {
        if (!s.get()) {
            d.reset();
            return;
        }
        Object* o = m.remap(&s.get()->object());
        d = Ref<Transform>(&o->transform());
    }
};

template <class C>
struct FieldTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static const char* expected() { return "a component path \"Object/Path(:Type)\" or null"; }
    static bool read(Ref<C>& v, const Json& j, LoadContext& ctx, std::string&) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        if (!j.is_string()) return false;
        std::string path = j.get<std::string>();
        ctx.defer([&v, path, &ctx](std::string& err) {
            std::string objPath, typeName;
            splitComponentPath(path, objPath, typeName);
            Object* o = nullptr;
            if (!ctx.resolveObject(objPath, o, err)) return false;
            if (!o) {
                v.reset();
                return true;
            }
            for (auto& c : o->components()) {
                if (auto* t = dynamic_cast<C*>(c.get())) {
                    if (typeName.empty() || componentMatchesName(*c, typeName)) {
                        v = Ref<C>(t);
                        return true;
                    }
                }
            }
            err = "no matching component on \"" + objPath + "\"";
            return false;
        });
        return true;
    }
    static void copy(const Ref<C>& s, Ref<C>& d, const CloneMap& m) {
        d = Ref<C>(s.get() ? m.remap(s.get()) : nullptr);
    }
};

template <class V>
struct FieldTraits<std::vector<V>> {
    static std::string expectedText() {
        return std::string("an array of ") + FieldTraits<V>::expected();
    }
    static const char* expected() {
        static const std::string s = expectedText();
        return s.c_str();
    }
    static bool read(std::vector<V>& v, const Json& j, LoadContext& ctx, std::string& err) {
        if (!j.is_array()) return false;
        v.clear();
        v.resize(j.size());  // sized first: deferred reference fixups keep element addresses
        for (size_t i = 0; i < j.size(); ++i) {
            if (!FieldTraits<V>::read(v[i], j[i], ctx, err)) {
                if (err.empty())
                    err =
                        "element " + std::to_string(i) + ": expected " + FieldTraits<V>::expected();
                return false;
            }
        }
        return true;
    }
    static void copy(const std::vector<V>& s, std::vector<V>& d, const CloneMap& m) {
        d.clear();
        d.resize(s.size());
        for (size_t i = 0; i < s.size(); ++i) FieldTraits<V>::copy(s[i], d[i], m);
    }
};

// ---- type descriptions ---------------------------------------------------------------------
// The values a field accepts, for fields that drive loops, counts and sizes. It applies to every
// number of the field's value (each element of a vector, each axis of a Vec3).
struct FieldRange {
    double min = 0;
    double max = 0;
    bool minOpen = false;  // (min, max]: for sizes and scales, where zero is no size at all

    bool contains(double v) const { return (minOpen ? v > min : v >= min) && v <= max; }
    std::string text() const;  // "[0, 100]" or "(0, 100]"
    // Checks every number in `j`; on the first outside the range fills `error`.
    bool check(const Json& j, std::string& error) const;
};

struct FieldDesc {
    std::string name;
    std::string expected;
    std::optional<FieldRange> range;
    // Reads the JSON value into the field; on failure `error` may say more than `expected`.
    std::function<bool(Component&, const Json&, LoadContext&, std::string& error)> read;
    std::function<void(const Component& src, Component& dst, const CloneMap&)> copy;
};

struct MethodDesc {
    std::string name;
    std::function<void(Component&)> call;
};

struct TypeInfo {
    std::string name;
    int executionOrder = 0;  // lower runs first within each phase
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldDesc> fields;
    std::vector<MethodDesc> methods;
    const TypeInfo* base = nullptr;  // a registered component type this one extends
    // Which of FixedUpdate, Update and LateUpdate the type (or a base between it and
    // Component) overrides: the frame loop calls only those, so the many components with no
    // per-frame work (renderers, colliders, markers) cost nothing a frame.
    std::array<bool, 3> runsPhase{true, true, true};
    // Whether the type (or a base) overrides OnTriggerStay: stays nobody hears are not sent.
    bool hearsTriggerStay = true;

    const FieldDesc* field(std::string_view n) const;
    const MethodDesc* method(std::string_view n) const;
    bool isA(const TypeInfo& other) const;
};

template <class T>
class FieldList {
  public:
    explicit FieldList(TypeInfo& info) : info_(info) {}

    // Limits the field added last to [min, max] (every number of its value).
    FieldList& range(double min, double max) { return limit({min, max, false}); }
    // Limits the field added last to (min, max]: sizes, scales and rates, where 0 means nothing.
    FieldList& rangeAbove(double min, double max) { return limit({min, max, true}); }

    template <class V>
    FieldList& add(std::string name, V T::*member) {
        FieldDesc d;
        d.name = std::move(name);
        d.expected = FieldTraits<V>::expected();
        d.read = [member](Component& c, const Json& j, LoadContext& ctx, std::string& err) {
            return FieldTraits<V>::read(static_cast<T&>(c).*member, j, ctx, err);
        };
        d.copy = [member](const Component& s, Component& dst, const CloneMap& m) {
            FieldTraits<V>::copy(static_cast<const T&>(s).*member, static_cast<T&>(dst).*member, m);
        };
        info_.fields.push_back(std::move(d));
        return *this;
    }

    // An enumeration written either as its integer value or as one of `names` (index = value).
    template <class E>
    FieldList& addEnum(std::string name, E T::*member, std::vector<std::string> names) {
        FieldDesc d;
        d.name = std::move(name);
        std::string exp = "one of";
        for (auto& n : names) exp += " \"" + n + "\"";
        exp += " or an integer";
        d.expected = exp;
        d.read = [member, names](Component& c, const Json& j, LoadContext&, std::string& err) {
            if (j.is_number_integer()) {
                std::underlying_type_t<E> u{};
                if (!readNumber(j, u, err)) return false;
                static_cast<T&>(c).*member = static_cast<E>(u);
                return true;
            }
            if (!j.is_string()) return false;
            for (size_t i = 0; i < names.size(); ++i)
                if (names[i] == j.get<std::string>()) {
                    static_cast<T&>(c).*member = static_cast<E>(i);
                    return true;
                }
            return false;
        };
        d.copy = [member](const Component& s, Component& dst, const CloneMap&) {
            static_cast<T&>(dst).*member = static_cast<const T&>(s).*member;
        };
        info_.fields.push_back(std::move(d));
        return *this;
    }

    // A field with a check of the loaded component that runs once every reference of the
    // file is resolved; a failed check refuses the file with the check's message.
    template <class V>
    FieldList& addChecked(std::string name, V T::*member,
                          std::function<bool(T&, LoadContext&, std::string& error)> check) {
        add(std::move(name), member);
        FieldDesc& d = info_.fields.back();
        d.read = [member, check](Component& c, const Json& j, LoadContext& ctx, std::string& err) {
            if (!FieldTraits<V>::read(static_cast<T&>(c).*member, j, ctx, err)) return false;
            ctx.defer([&c, &ctx, check](std::string&) {
                // Queued behind the reference fix-ups of the whole file.
                ctx.defer([&c, &ctx, check](std::string& e) {
                    return check(static_cast<T&>(c), ctx, e);
                });
                return true;
            });
            return true;
        };
        return *this;
    }

    // An operation callable by name (delayed calls, interface buttons, animation events).
    FieldList& method(std::string name, void (T::*fn)()) {
        info_.methods.push_back(
            {std::move(name), [fn](Component& c) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }

    // Takes over the fields and operations of a registered base component type.
    template <class B>
    FieldList& inherit() {
        static_assert(std::is_base_of_v<B, T>);
        info_.base = &B::typeInfo();
        return *this;
    }

  private:
    FieldList& limit(FieldRange r) {
        // Declared before any field, a range has nothing to limit.
        if (!info_.fields.empty()) info_.fields.back().range = r;
        return *this;
    }
    TypeInfo& info_;
};

template <class T>
concept HasDescribe = requires(FieldList<T>& f) {
    T::Describe(f);
};
template <class T>
concept HasExecutionOrder = requires {
    T::kExecutionOrder;
};

// ---- plain records -------------------------------------------------------------------------
// A plain record inside a component's fields (a card, a sound, an upgrade row) declares its
// fields once, as a component does, in a static Describe of its own:
//
//   struct ObjectsToShow {
//       eng::Ref<eng::Object> obj;
//       float time = 0;
//       static void Describe(eng::RecordFields<ObjectsToShow>& f) {
//           f.add("obj", &ObjectsToShow::obj).add("time", &ObjectsToShow::time).range(0, 3600);
//       }
//   };
//
// and is then read, checked and copied as a field like any other: an object whose keys are
// the record's fields (keys left out keep their values), each read through its own traits and
// its range, every other key refused. Messages name the record's field the way the loader
// names a component's: "\"time\": -1 is outside the range [0, 3600]", "unknown key \"x\"".
template <class R>
class RecordFields {
  public:
    struct Field {
        std::string name;
        std::string expected;
        std::optional<FieldRange> range;
        bool required = false;
        std::function<bool(R&, const Json&, LoadContext&, std::string&)> read;
        std::function<void(const R&, R&, const CloneMap&)> copy;
    };

    template <class V>
    RecordFields& add(std::string name, V R::*member) {
        return add(std::move(name), member, FieldTraits<V>::expected(),
                   [](V& v, const Json& j, LoadContext& ctx, std::string& err) {
                       return FieldTraits<V>::read(v, j, ctx, err);
                   });
    }
    // A field read by a rule of its own; `read` returns false (with `error` set, or empty to
    // say only what was expected) for a value it refuses.
    template <class V>
    RecordFields& add(
        std::string name, V R::*member, std::string expected,
        std::type_identity_t<std::function<bool(V&, const Json&, LoadContext&, std::string&)>>
            read) {
        Field f;
        f.name = std::move(name);
        f.expected = std::move(expected);
        f.read = [member, read](R& r, const Json& j, LoadContext& ctx, std::string& err) {
            return read(r.*member, j, ctx, err);
        };
        f.copy = [member](const R& s, R& d, const CloneMap& m) {
            FieldTraits<V>::copy(s.*member, d.*member, m);
        };
        fields_.push_back(std::move(f));
        return *this;
    }
    // A member that is no data but is copied with the record when its object is cloned.
    template <class V>
    RecordFields& copies(V R::*member) {
        copyOnly_.push_back([member](const R& s, R& d, const CloneMap& m) {
            FieldTraits<V>::copy(s.*member, d.*member, m);
        });
        return *this;
    }
    // An enumeration written either as its integer value or as one of `names` (index = value).
    template <class E>
    RecordFields& addEnum(std::string name, E R::*member, std::vector<std::string> names) {
        std::string expected = "one of";
        for (auto& n : names) expected += " \"" + n + "\"";
        expected += " or an integer";
        return add(std::move(name), member, std::move(expected),
                   [names](E& v, const Json& j, LoadContext&, std::string& err) {
                       if (j.is_number_integer()) {
                           std::underlying_type_t<E> u{};
                           if (!readNumber(j, u, err)) return false;
                           v = static_cast<E>(u);
                           return true;
                       }
                       if (!j.is_string()) return false;
                       for (size_t i = 0; i < names.size(); ++i)
                           if (names[i] == j.get<std::string>()) {
                               v = static_cast<E>(i);
                               return true;
                           }
                       return false;
                   });
    }
    // Limits the field added last to [min, max], or (min, max] (every number of its value).
    RecordFields& range(double min, double max) { return limit({min, max, false}); }
    RecordFields& rangeAbove(double min, double max) { return limit({min, max, true}); }
    // The field added last must be given.
    RecordFields& required() {
        if (!fields_.empty()) fields_.back().required = true;
        return *this;
    }
    // What the record is, for messages ("a card {...}"); by default its keys.
    RecordFields& describedAs(std::string text) {
        text_ = std::move(text);
        return *this;
    }
    // The record as a whole, once its fields are read (a rule between two fields).
    RecordFields& check(std::function<bool(const R&, std::string& error)> fn) {
        check_ = std::move(fn);
        return *this;
    }
    // null reads as a record of defaults; reading starts from the defaults rather than from
    // the record's values before.
    RecordFields& nullIsEmpty() {
        nullIsEmpty_ = true;
        return *this;
    }
    RecordFields& fromDefaults() {
        fromDefaults_ = true;
        return *this;
    }

    bool read(R& r, const Json& j, LoadContext& ctx, std::string& error) const {
        if (j.is_null() && nullIsEmpty_) {
            r = R{};
            return true;
        }
        if (!j.is_object()) return false;
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!find(it.key())) {
                error = "unknown key \"" + it.key() + "\"";
                return false;
            }
        if (fromDefaults_) r = R{};
        for (const Field& f : fields_) {
            auto it = j.find(f.name);
            if (it == j.end()) {
                if (!f.required) continue;
                error = "missing \"" + f.name + "\"";
                return false;
            }
            std::string inner;
            if (!f.read(r, *it, ctx, inner)) {
                error = "\"" + f.name + "\": expected " + f.expected;
                if (f.range) error += " in " + f.range->text();
                if (!inner.empty()) error += " (" + inner + ")";
                return false;
            }
            if (f.range && !f.range->check(*it, inner)) {
                error = "\"" + f.name + "\": " + inner;
                return false;
            }
        }
        return !check_ || check_(r, error);
    }
    void copy(const R& s, R& d, const CloneMap& m) const {
        for (const Field& f : fields_) f.copy(s, d, m);
        for (const auto& c : copyOnly_) c(s, d, m);
    }
    // What the record is: its description, or "an object of "a", "b"" with its keys.
    std::string expected() const {
        if (!text_.empty()) return text_;
        std::string out = "an object of";
        for (size_t i = 0; i < fields_.size(); ++i)
            out += (i ? ", \"" : " \"") + fields_[i].name + "\"";
        return out;
    }

  private:
    const Field* find(std::string_view name) const {
        for (const Field& f : fields_)
            if (f.name == name) return &f;
        return nullptr;
    }
    RecordFields& limit(FieldRange r) {
        if (!fields_.empty()) fields_.back().range = r;
        return *this;
    }
    std::vector<Field> fields_;
    std::vector<std::function<void(const R&, R&, const CloneMap&)>> copyOnly_;
    std::function<bool(const R&, std::string&)> check_;
    std::string text_;
    bool nullIsEmpty_ = false;
    bool fromDefaults_ = false;
};

template <class R>
concept HasRecordFields = requires(RecordFields<R>& f) {
    R::Describe(f);
};

// Every record with a Describe(RecordFields<R>&) reads, checks and copies through it.
template <class R>
struct FieldTraits<R, std::enable_if_t<HasRecordFields<R>>> {
    static const RecordFields<R>& fields() {
        static const RecordFields<R> f = [] {
            RecordFields<R> list;
            R::Describe(list);
            return list;
        }();
        return f;
    }
    static const char* expected() {
        static const std::string s = fields().expected();
        return s.c_str();
    }
    static bool read(R& v, const Json& j, LoadContext& ctx, std::string& err) {
        return fields().read(v, j, ctx, err);
    }
    static void copy(const R& s, R& d, const CloneMap& m) { fields().copy(s, d, m); }
};

// Whether a member function pointer still names Component's own (empty) per-frame operation.
template <class P>
constexpr bool namesComponentOwn = std::is_same_v<P, void (Component::*)()>;

template <class T>
TypeInfo makeTypeInfo(const char* name, std::array<bool, 3> runsPhase = {true, true, true}) {
    TypeInfo info;
    info.name = name;
    info.runsPhase = runsPhase;
    info.hearsTriggerStay =
        !std::is_same_v<decltype(&T::OnTriggerStay), void (Component::*)(Collider&)>;
    if constexpr (HasExecutionOrder<T>) info.executionOrder = T::kExecutionOrder;
    info.create = [] { return std::unique_ptr<Component>(new T()); };
    FieldList<T> list(info);
    if constexpr (HasDescribe<T>) T::Describe(list);
    return info;
}

// All component types the data files may name. Types are added explicitly at program start
// (registerPlatformTypes, the game's registerGameTypes) so none is lost by the linker.
class TypeRegistry {
  public:
    static TypeRegistry& global();
    template <class T>
    void add() {
        addInfo(T::typeInfo());
    }
    void addInfo(const TypeInfo& info);
    const TypeInfo* find(std::string_view name) const;
    std::vector<std::string> names() const;

  private:
    std::map<std::string, const TypeInfo*, std::less<>> types_;
};

// Designer curves and gradients (base/curve.h) in data files; `error` says which key or
// field is wrong.
bool readAnimationCurve(const Json& j, AnimationCurve& out, std::string& error);
bool readGradient(const Json& j, Gradient& out, std::string& error);

template <>
struct FieldTraits<AnimationCurve> {
    static const char* expected() {
        return "a curve {\"keys\": [[time, value, inTangent, outTangent], ...]}";
    }
    static bool read(AnimationCurve& v, const Json& j, LoadContext&, std::string& err) {
        return readAnimationCurve(j, v, err);
    }
    static void copy(const AnimationCurve& s, AnimationCurve& d, const CloneMap&) { d = s; }
};

template <>
struct FieldTraits<Gradient> {
    static const char* expected() {
        return "a gradient {\"colors\": [[t, r, g, b], ...], \"alphas\": [[t, a], ...]}";
    }
    static bool read(Gradient& v, const Json& j, LoadContext&, std::string& err) {
        return readGradient(j, v, err);
    }
    static void copy(const Gradient& s, Gradient& d, const CloneMap&) { d = s; }
};

}  // namespace eng

// Declares the static type description of a component class. Put it first in the class body.
#define ENG_COMPONENT(T)                                                                       \
  public:                                                                                      \
    static const ::eng::TypeInfo& typeInfo() {                                                 \
        static const ::eng::TypeInfo info =                                                    \
            ::eng::makeTypeInfo<T>(#T, {!::eng::namesComponentOwn<decltype(&T::FixedUpdate)>,  \
                                        !::eng::namesComponentOwn<decltype(&T::Update)>,       \
                                        !::eng::namesComponentOwn<decltype(&T::LateUpdate)>}); \
        return info;                                                                           \
    }                                                                                          \
                                                                                               \
  private:
