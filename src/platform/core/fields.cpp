/*
 * Reads JSON into floats and colours, words range errors, resolves names along a type's base chain
 * and keeps the table that maps originals to clones. The readers report a wrong shape by returning
 * false, and the range check adds a message. The registry stores only addresses, so a registered
 * TypeInfo must outlive its use there. CloneMap is an open-addressing hash table: add and find
 * share one probe, which relies on a power-of-two size and on add keeping at least half the slots
 * free.
 */
#include "platform/core/fields.h"

#include "platform/base/pointer_set.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace eng {

std::string numberText(const Json& j) {
    if (!j.is_number_float()) return j.dump();
    std::ostringstream os;
    // A float 0.1 widened to double is 0.10000000149..., which prints as 0.1 here.
    os.precision(7);  // enough to tell the value, short enough for one line
    os << j.get<double>();
    return os.str();
}

std::string integerTypeText(size_t bytes, bool isSigned) {
    return std::string("a ") + std::to_string(bytes * 8) + "-bit " + (isSigned ? "" : "unsigned ") +
           "integer";
}

std::string FieldRange::text() const {
    // The 1e15 limit keeps the cast within long long and sends infinities to the stream instead.
    auto num = [](double v) {
        // Whole bounds in full ("1000000", not "1e+06"): the designer types them so.
        if (v == std::trunc(v) && std::abs(v) < 1e15)
            return std::to_string(static_cast<long long>(v));
        std::ostringstream os;
        os << v;
        return os.str();
    };
    // Only the lower bound can be open: 0 to 1 with minOpen gives "(0, 1]".
    return (minOpen ? "(" : "[") + num(min) + ", " + num(max) + "]";
}

bool FieldRange::check(const Json& j, std::string& error) const {
    // Field values are shallow (a number, a vector, a list of those); the file's nesting is
    // bounded before any field is read.
    if (j.is_number()) {
        if (contains(j.get<double>())) return true;
        error = numberText(j) + " is outside the range " + text();
        return false;
    }
    if (j.is_array() || j.is_object()) {
        // Stops at the first bad element, so [0.5, 3] against [0, 1] reports only the 3.
        for (const Json& e : j)
            if (!check(e, error)) return false;
    }
    // Strings, booleans and null pass, as do empty lists; a range limits numbers only.
    return true;
}

bool readFloat(const Json& j, float& out) {
    std::string ignored;
    return readNumber(j, out, ignored);
}

// Writes straight into `out`, so a failure partway leaves the earlier elements changed. An array
// must have exactly n elements; an object may have extra keys, and n must not exceed the four key
// names.
bool readFloats(const Json& j, float* out, int n) {
    if (j.is_array()) {
        if (static_cast<int>(j.size()) != n) return false;
        for (int i = 0; i < n; ++i)
            if (!readFloat(j[static_cast<size_t>(i)], out[i])) return false;
        return true;
    }
    if (j.is_object()) {
        static const char* const keys[] = {"x", "y", "z", "w"};
        for (int i = 0; i < n; ++i) {
            auto it = j.find(keys[i]);
            if (it == j.end() || !readFloat(*it, out[i])) return false;
        }
        return true;
    }
    return false;
}

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Parses into a local array first, so `out` is unchanged on failure. Alpha defaults to 1 in all
// three forms. Only hex digits are divided by 255: "#FF8000" gives about (1, 0.502, 0, 1), while
// array and object numbers are taken as they are.
bool readColor(const Json& j, Color& out) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s.size() != 7 && s.size() != 9) return false;
        if (s[0] != '#') return false;
        float v[4] = {0, 0, 0, 1};
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            const int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
            if (hi < 0 || lo < 0) return false;
            v[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = Color(v[0], v[1], v[2], v[3]);
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float v[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < j.size(); ++i)
            if (!readFloat(j[i], v[i])) return false;
        out = Color(v[0], v[1], v[2], v[3]);
        return true;
    }
    if (j.is_object()) {
        float v[4] = {0, 0, 0, 1};
        static const char* const keys[] = {"r", "g", "b", "a"};
        for (int i = 0; i < 4; ++i) {
            auto it = j.find(keys[i]);
            if (it == j.end()) {
                // Only alpha may be missing; one that is present but unreadable still fails.
                if (i < 3) return false;
                continue;
            }
            if (!readFloat(*it, v[i])) return false;
        }
        out = Color(v[0], v[1], v[2], v[3]);
        return true;
    }
    return false;
}

void splitComponentPath(std::string_view path, std::string& objectPath, std::string& typeName) {
    // Splits at the last colon, so "A:B:Door" gives "A:B" and "Door".
    const size_t colon = path.rfind(':');
    if (colon == std::string_view::npos) {
        objectPath = std::string(path);
        typeName.clear();
    } else {
        objectPath = std::string(path.substr(0, colon));
        typeName = std::string(path.substr(colon + 1));
    }
}

bool componentMatchesName(const Component& c, std::string_view typeName) {
    for (const TypeInfo* t = &c.type(); t; t = t->base)
        if (t->name == typeName) return true;
    return false;
}

// Searches the most derived type first, so its field hides a base field of the same name.
const FieldDesc* TypeInfo::field(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldDesc& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const MethodDesc* TypeInfo::method(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const MethodDesc& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

bool TypeInfo::isA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

TypeRegistry& TypeRegistry::global() {
    static TypeRegistry r;
    return r;
}

// A second type with the same name replaces the first.
void TypeRegistry::addInfo(const TypeInfo& info) { types_[info.name] = &info; }

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : types_) out.push_back(k);
    return out;
}

// ---- CloneMap ------------------------------------------------------------------------------
size_t CloneMap::indexOf(const void* key) const {
    // The mask works only for a non-empty power-of-two table, and the probe for an absent key ends
    // only at a free slot.
    const size_t mask = slots_.size() - 1;
    size_t i = addressSlot(key, mask);
    while (slots_[i].key && slots_[i].key != key) i = (i + 1) & mask;
    return i;
}

void CloneMap::rehash(size_t slots) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(slots, Slot{});
    // A key's starting slot depends on the mask, so entries are probed afresh, not copied by
    // index.
    for (const Slot& s : old)
        if (s.key) slots_[indexOf(s.key)] = s;
}

void CloneMap::reserve(size_t entries) {
    // Doubles until at most half full: 20 entries need 64 slots, since 32 is below 40. The table
    // never shrinks.
    size_t want = 16;
    while (want < entries * 2) want *= 2;
    if (want > slots_.size()) rehash(want);
}

void CloneMap::add(const void* original, void* clone) {
    if (!original) return;
    // Must precede the lookup, since rehashing moves the slots. The ninth entry in 16 slots gives
    // 18 > 16 and grows the table to 32.
    if ((count_ + 1) * 2 > slots_.size()) reserve(count_ + 1);
    Slot& s = slots_[indexOf(original)];
    if (!s.key) {
        s.key = original;
        ++count_;
    }
    // Adding the same original again replaces its clone without raising the count.
    s.value = clone;
}

const CloneMap::Slot* CloneMap::find(const void* original) const {
    if (slots_.empty() || !original) return nullptr;
    const Slot& s = slots_[indexOf(original)];
    return s.key ? &s : nullptr;
}

}  // namespace eng
