/*
 * Turns scene and prefab JSON into trees of inert template objects, caches them, and instantiates
 * scenes from them. The text is parsed by CheckedReader, then Builder creates objects entry by
 * entry and hands component fields to their readers, with FileContext supplying reference lookup
 * and a queue of deferred steps. That queue runs once the file's objects all exist, so a reference
 * may point forward in the file. A prefab named inside a file is loaded through Assets again, so
 * loads nest; the list of files in progress stops cycles. A load that fails destroys the roots it
 * made and caches nothing for that file.
 */
#include "platform/core/data.h"

#include "platform/core/engine.h"
#include "platform/base/log.h"
#include "platform/base/paths.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace eng {

namespace {

// "prefabs/runner" and "prefabs/runner.json" both give "prefabs/runner.json", so the cache and the
// cycle check see one file. The comparison is case-sensitive, and the size test keeps the
// subtraction from wrapping on short paths.
std::string withJson(std::string_view path) {
    std::string p(path);
    if (p.size() < 5 || p.compare(p.size() - 5, 5, ".json") != 0) p += ".json";
    return p;
}

// The object path of a template of the file being loaded ("Root/Child/Leaf"), built only when a
// message needs it: building every object's path up front costs the square of the depth.
std::string pathOf(const Transform* t) {
    std::vector<const std::string*> names;
    for (; t; t = t->parent()) names.push_back(&t->object().name());
    std::string out;
    // Names were gathered from leaf to root, so they are joined backwards: [Leaf, Child, Root]
    // becomes "Root/Child/Leaf". Testing i-- > 0 lets an unsigned index reach 0 without wrapping.
    for (size_t i = names.size(); i-- > 0;) {
        out += *names[i];
        if (i) out += '/';
    }
    return out;
}

// Where in the file a field was read: kept as pointers, spelled out only for a message.
struct FieldSite {
    const Object* object = nullptr;
    const TypeInfo* type = nullptr;
    const std::string* field = nullptr;

    // Gives for example "Root/Body: PlayerController.Speed", or "(file)" when no object is set.
    // The names are read at the time of the call, so the objects pointed to must still exist.
    std::string text() const {
        std::string out = object ? pathOf(&object->transform()) : std::string("(file)");
        if (type) out += ": " + type->name;
        if (field) out += "." + *field;
        return out;
    }
};

// Serves one load of one file. Builder fills roots_ and sets site_ before each field is read;
// field readers use defer() and resolveObject(), and loadFile calls runDeferred() after the build
// succeeds.
class FileContext : public LoadContext {
  public:
    FileContext(Engine& e, Assets& a, std::string file, bool isScene)
        : engine_(e), assets_(a), file_(std::move(file)), isScene_(isScene) {}

    void defer(std::function<bool(std::string&)> fn) override {
        // Stores the current site with the step, because by the time it runs Builder has moved on
        // to other fields and the message would name the wrong one.
        deferred_.push_back({std::move(fn), site_});
    }

    // An empty path is a valid empty reference: it returns true with `out` null, so callers must
    // tell that apart from a failure by the return value.
    bool resolveObject(std::string_view path, Object*& out, std::string& error) override {
        out = nullptr;
        if (path.empty()) return true;
        if (path[0] == '@') {
            std::string err;
            // The result is the cached template itself, not a copy. This may load another file in
            // the middle of the current one.
            out = assets_.prefab(path.substr(1), &err);
            if (!out) {
                error = "cannot load prefab \"" + std::string(path.substr(1)) + "\": " + err;
                return false;
            }
            return true;
        }
        if (!isScene_) {
            if (roots_.empty()) return false;
            Object* root = roots_.front();
            if (path == ".") {
                out = root;
                return true;
            }
            // "./Body" and "Body" mean the same child; the root's own name is not part of a prefab
            // path.
            if (path.substr(0, 2) == "./") path = path.substr(2);
            Transform* t = root->transform().find(path);
            if (!t) {
                error = "no object \"" + std::string(path) + "\" under the prefab root";
                return false;
            }
            out = &t->object();
            return true;
        }
        // For "Root/Arm/Hand" `first` is "Root" and the later search gets "Arm/Hand". Without a
        // slash, substr(0, npos) takes the whole path.
        const size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        // Roots by name, built once the file's roots are all there: a scan of every root for
        // every reference would grow with the square of the file.
        if (indexed_ != roots_.size()) {
            rootsByName_.clear();
            for (Object* r : roots_) rootsByName_[r->name()].push_back(r);
            indexed_ = roots_.size();
        }
        if (auto it = rootsByName_.find(first); it != rootsByName_.end()) {
            // Root names may repeat. They are tried in file order, and a root lacking the rest of
            // the path is passed over for the next one of that name.
            for (Object* r : it->second) {
                if (slash == std::string_view::npos) {
                    out = r;
                    return true;
                }
                if (Transform* t = r->transform().find(path.substr(slash + 1))) {
                    out = &t->object();
                    return true;
                }
            }
        }
        error = "no object \"" + std::string(path) + "\" in this file";
        return false;
    }

    Engine& engine() override { return engine_; }

    // A deferred step may defer another (a check that needs every reference resolved); it
    // runs after the steps already queued, under the same location.
    bool runDeferred(std::string& error) {
        // The size is read again on every pass, so steps queued while looping run too. An index is
        // used because push_back would invalidate iterators.
        for (size_t i = 0; i < deferred_.size(); ++i) {
            // Copies: the step may queue another, which can move the queue.
            const auto fn = deferred_[i].fn;
            const FieldSite site = deferred_[i].site;
            // Restoring the site here is what gives a step deferred from inside `fn` the same
            // location.
            site_ = site;
            std::string err;
            if (!fn(err)) {
                error = file_ + ": " + site.text() + ": " + err;
                return false;
            }
        }
        return true;
    }

    FieldSite site_;
    std::vector<Object*> roots_;

  private:
    struct Deferred {
        std::function<bool(std::string&)> fn;
        FieldSite site;
    };
    Engine& engine_;
    Assets& assets_;
    std::string file_;
    bool isScene_;
    std::vector<Deferred> deferred_;
    std::map<std::string, std::vector<Object*>, std::less<>> rootsByName_;
    // The size of roots_ when rootsByName_ was last built.
    size_t indexed_ = 0;
};

// Writes three floats starting at v.x, so it relies on x, y and z lying next to each other in
// memory.
bool readVec3(const Json& j, Vec3& v) { return readFloats(j, &v.x, 3); }

// How many objects a branch of the tree may nest, counting the root and any prefab copied in.
int depthOf(const Transform* t) {
    int d = 0;
    for (; t; t = t->parent()) ++d;
    return d;
}

// The number of levels of a template tree (1 for a lone object), walked without recursion.
int heightOf(const Object& root) {
    int height = 0;
    // Each stack item carries its own level, so the height is the largest level popped and the
    // visiting order does not matter.
    std::vector<std::pair<const Transform*, int>> stack{{&root.transform(), 1}};
    while (!stack.empty()) {
        auto [t, d] = stack.back();
        stack.pop_back();
        height = std::max(height, d);
        for (const Transform* c : t->children()) stack.push_back({c, d + 1});
    }
    return height;
}

// Creates the objects of one file. Every failure goes through fail(), which fills `error` and
// returns false so that callers can return it directly. Objects made before the failure are left
// in place; loadFile destroys them through the context's root list.
class Builder {
  public:
    Builder(Engine& e, Assets& a, FileContext& ctx, std::string file)
        : engine_(e), assets_(a), ctx_(ctx), file_(std::move(file)) {}

    bool fail(const std::string& where, const std::string& what) {
        error = file_ + ": " + where + ": " + what;
        return false;
    }
    bool fail(const Object& at, const std::string& what) {
        return fail(pathOf(&at.transform()), what);
    }

    // Builds one entry under `parent`. The recursion over "children" is bounded: the file's
    // nesting is checked when it is read, and the tree's depth (prefab copies included) here.
    bool build(const Json& e, Transform* parent, Object*& out) {
        out = nullptr;
        auto parentPath = [&] { return parent ? pathOf(parent) : std::string("(root)"); };
        if (!e.is_object()) return fail(parentPath(), "expected an object entry");
        std::string name = "Object";
        if (auto it = e.find("name"); it != e.end()) {
            if (!it->is_string())
                return fail(parent ? pathOf(parent) + "/?" : "?", "\"name\": expected a string");
            name = it->get<std::string>();
        }
        static const char* const kKeys[] = {"name",       "tag",      "layer", "active",
                                            "position",   "rotation", "scale", "prefab",
                                            "components", "children"};
        // Unknown keys are refused before any object is created, so a typo such as "postion" is
        // reported and leaves nothing to clean up for this entry.
        for (auto it = e.begin(); it != e.end(); ++it)
            if (std::find_if(std::begin(kKeys), std::end(kKeys),
                             [&](const char* k) { return it.key() == k; }) == std::end(kKeys)) {
                const std::string at = parent ? pathOf(parent) + "/" + name : name;
                return fail(at, "unknown key \"" + it.key() + "\"");
            }

        const int depth = depthOf(parent) + 1;
        Object* obj = nullptr;
        bool fromPrefab = false;
        if (auto it = e.find("prefab"); it != e.end()) {
            const std::string at = parent ? pathOf(parent) + "/" + name : name;
            if (!it->is_string()) return fail(at, "\"prefab\": expected a prefab path string");
            std::string err;
            Object* tpl = assets_.prefab(it->get<std::string>(), &err);
            if (!tpl) return fail(at, "\"prefab\": " + err);
            // The prefab's root takes the entry's own level, hence the minus one. Under a parent
            // at level 250, depth is 251: a prefab 6 levels high reaches 256 and passes, one of 7
            // is refused.
            if (depth - 1 + heightOf(*tpl) > kMaxDataNesting)
                return fail(at, "\"prefab\": the objects nest deeper than " +
                                    std::to_string(kMaxDataNesting) + " levels");
            obj = &engine_.cloneTree(*tpl, parent, false, true, nullptr);
            // An entry without a name takes the prefab's. The contains() test keeps a name that
            // was explicitly written as "Object".
            obj->setName(name == "Object" && !e.contains("name") ? tpl->name() : name);
            fromPrefab = true;
        } else {
            if (depth > kMaxDataNesting) {
                const std::string at = parent ? pathOf(parent) + "/" + name : name;
                return fail(at, "the objects nest deeper than " + std::to_string(kMaxDataNesting) +
                                    " levels");
            }
            obj = &engine_.createTemplate(name, parent);
        }
        out = obj;
        // Registered right after creation, before any later check can fail, so loadFile can find
        // and destroy the tree. Children are not listed, as they hang under their root.
        if (!parent) ctx_.roots_.push_back(obj);

        if (auto it = e.find("tag"); it != e.end()) {
            if (!it->is_string()) return fail(*obj, "\"tag\": expected a string");
            obj->setTag(it->get<std::string>());
        }
        if (auto it = e.find("layer"); it != e.end()) {
            // -1 stands for unreadable. A fraction, a wrong type or an integer that does not fit
            // leaves it there, and the range test below turns all of these into one error.
            int layer = -1;
            std::string ignored;
            if (it->is_number_integer() && !readNumber(*it, layer, ignored)) layer = -1;
            if (it->is_string()) layer = layers::fromName(it->get<std::string>());
            if (layer < 0 || layer >= layers::Count)
                return fail(*obj, "\"layer\": expected a layer name or a number 0..31");
            obj->setLayer(layer);
        }
        if (auto it = e.find("active"); it != e.end()) {
            if (!it->is_boolean()) return fail(*obj, "\"active\": expected true or false");
            obj->setActive(it->get<bool>());
        }
        Transform& t = obj->transform();
        if (auto it = e.find("position"); it != e.end()) {
            Vec3 v;
            if (!readVec3(*it, v))
                return fail(*obj, "\"position\": expected an array of 3 numbers");
            t.setLocalPosition(v);
        }
        if (auto it = e.find("rotation"); it != e.end()) {
            Vec3 v;
            if (!readVec3(*it, v))
                return fail(*obj, "\"rotation\": expected Euler degrees [x, y, z]");
            t.setLocalRotation(eulerToQuat(v));
        }
        if (auto it = e.find("scale"); it != e.end()) {
            Vec3 v;
            // One number scales all axes alike: 2 becomes (2, 2, 2).
            if (it->is_number()) {
                float f = 0;
                if (!readFloat(*it, f))
                    return fail(*obj, "\"scale\": expected a number or an array of 3 numbers");
                v = Vec3(f);
            } else if (!readVec3(*it, v)) {
                return fail(*obj, "\"scale\": expected a number or an array of 3 numbers");
            }
            // A zero scale collapses the object and everything under it: nothing to draw or
            // collide with, and no inverse for its children. Negative scales mirror (allowed).
            for (int i = 0; i < 3; ++i)
                if (v[i] == 0.0f || std::abs(v[i]) > kMaxScale)
                    return fail(*obj,
                                "\"scale\": expected numbers other than 0, within "
                                "[-1000000, 1000000] (got " +
                                    numberText(v[i]) + ")");
            t.setLocalScale(v);
        }
        if (auto it = e.find("components"); it != e.end()) {
            if (!it->is_array()) return fail(*obj, "\"components\": expected an array");
            for (size_t i = 0; i < it->size(); ++i)
                if (!component((*it)[i], *obj, fromPrefab)) return false;
        }
        if (auto it = e.find("children"); it != e.end()) {
            if (!it->is_array()) return fail(*obj, "\"children\": expected an array");
            // A child gets this transform as its parent, which keeps it out of the root list. On a
            // prefab entry the children are added to those the copy brought along.
            for (const Json& c : *it) {
                Object* child = nullptr;
                if (!build(c, &t, child)) return false;
            }
        }
        return true;
    }

    // Applies one component entry. On a prefab copy it first looks for an existing component of
    // that type to patch; otherwise, or when none matches, it adds a new one. Fields not mentioned
    // keep the value they had.
    bool component(const Json& c, Object& obj, bool fromPrefab) {
        if (!c.is_object()) return fail(obj, "component entry: expected an object");
        auto ti = c.find("type");
        if (ti == c.end() || !ti->is_string())
            return fail(obj, "component entry: \"type\" missing");
        const std::string typeName = ti->get<std::string>();
        const TypeInfo* type = TypeRegistry::global().find(typeName);
        if (!type) return fail(obj, "unknown component type \"" + typeName + "\"");
        Component* comp = nullptr;
        if (fromPrefab) {
            int index = 0;
            std::string ignored;
            if (auto ii = c.find("index");
                ii != c.end() && ii->is_number_integer() && !readNumber(*ii, index, ignored))
                return fail(FieldSite{&obj, type, nullptr}.text() + ".index",
                            "expected an integer");
            int seen = 0;
            for (auto& existing : obj.components())
                if (&existing->type() == type && seen++ == index) {
                    comp = existing.get();
                    break;
                }
        }
        if (!comp) comp = &obj.addComponentOfType(*type);
        for (auto it = c.begin(); it != c.end(); ++it) {
            const std::string& key = it.key();
            if (key == "type" || key == "index") continue;
            if (key == "enabled") {
                if (!it->is_boolean())
                    return fail(FieldSite{&obj, type, nullptr}.text() + ".enabled",
                                "expected true or false");
                comp->setEnabled(it->get<bool>());
                continue;
            }
            const FieldDesc* f = type->field(key);
            if (!f)
                return fail(FieldSite{&obj, type, nullptr}.text(), "unknown field \"" + key + "\"");
            const FieldSite site{&obj, type, &f->name};
            std::string err;
            // Set before the read, because the reader may call defer(), which records this site.
            ctx_.site_ = site;
            if (!f->read(*comp, *it, ctx_, err)) {
                // The parts combine to a text like "expected <kind> in <range> (<detail>)", where
                // the range and the detail appear only if present.
                std::string msg = "expected " + f->expected;
                if (f->range) msg += " in " + f->range->text();
                if (!err.empty()) msg += " (" + err + ")";
                return fail(site.text(), msg);
            }
            // Checked after the value has been stored in the component. That is harmless, since a
            // failure discards the whole template tree.
            if (f->range && !f->range->check(*it, err)) return fail(site.text(), err);
        }
        return true;
    }

    // Text of the failure, read by loadFile after build returns.
    std::string error;

  private:
    // The limit is also spelled out in the "scale" message, so change both together. The bound
    // itself is allowed.
    static constexpr float kMaxScale = 1000000.0f;
    Engine& engine_;
    Assets& assets_;
    FileContext& ctx_;
    std::string file_;
};

}  // namespace

Assets::Assets(Engine& engine, std::filesystem::path dataDir)
    : engine_(engine), dataDir_(std::move(dataDir)) {}

Assets::~Assets() = default;

// Only joins paths. An absolute path would replace dataDir_ under the rules of operator/, which is
// why readJson tests the path before calling this.
std::filesystem::path Assets::resolve(std::string_view path) const {
    return dataDir_ / withJson(path);
}

namespace {
// Reads JSON text into a tree through the parser's event interface (the parser keeps its own
// stack: no recursion), watching what the tree alone cannot tell: where in the text a fault
// is, a key given twice in one object (the tree would keep the last silently), and nesting
// deeper than the loader allows, named by its path ("objects[3].children[0]...").
class CheckedReader {
  public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
    // The false turns off exceptions in the tree builder, so errors arrive through parse_error and
    // return values. Every event is forwarded to dom_, which writes straight into `out`; returning
    // false from one stops the parser.
    CheckedReader(Json& out, int limit) : dom_(out, false), limit_(limit) {}

    bool null() { return value() && dom_.null(); }
    bool boolean(bool v) { return value() && dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return value() && dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return value() && dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const std::string& s) {
        return value() && dom_.number_float(v, s);
    }
    bool string(std::string& v) { return value() && dom_.string(v); }
    bool binary(Json::binary_t& v) { return value() && dom_.binary(v); }
    // open() runs first, so a container that is too deep never reaches the tree.
    bool start_object(std::size_t n) { return open(false) && dom_.start_object(n); }
    bool end_object() {
        frames_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return open(true) && dom_.start_array(n); }
    bool end_array() {
        frames_.pop_back();
        return dom_.end_array();
    }
    bool key(std::string& k) {
        Frame& f = frames_.back();
        // insert().second is false when the key is already in this object's set. A second "tag" in
        // the third entry reads: the key "tag" is given twice at objects[2].
        if (!f.keys.insert(k).second) {
            f.key.clear();  // the path is the object's
            fault_ = "the key \"" + k + "\" is given twice" + where();
            return false;
        }
        f.key = k;
        return dom_.key(k);
    }
    // Keeps only the raw facts, as the text needed to turn a position into a line is not available
    // here; fault() does that.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) {
        position_ = position;
        what_ = e.what();
        return false;
    }

    // What went wrong, empty when the text was read: `text` is the text read, for a position.
    std::string fault(const std::string& text) const {
        if (!fault_.empty()) return fault_;
        if (what_.empty()) return "";
        // "[json.exception.parse_error.101] parse error at line 3, column 7: syntax error ..."
        static const std::regex at(R"(at line (\d+), column (\d+): (.*))");
        std::smatch m;
        if (std::regex_search(what_, m, at))
            return "not valid JSON at line " + m[1].str() + ", column " + m[2].str() + " (" +
                   m[3].str() + ")";
        size_t line = 1, column = 0;
        for (size_t i = 0; i < std::min(position_, text.size()); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
        return "not valid JSON at line " + std::to_string(line) + ", column " +
               std::to_string(column);
    }

  private:
    struct Frame {
        bool array = false;
        size_t next = 0;  // arrays: the index of the next element
        std::string key;  // objects: the key of the value being read
        std::set<std::string, std::less<>> keys;
    };
    // A value begins: in an array it takes the next index.
    bool value() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().next;
        return true;
    }
    bool open(bool array) {
        // Counts the new container in its parent array before the limit test, so the message names
        // the container itself. With 256 levels open, the next one is refused.
        value();
        if (static_cast<int>(frames_.size()) >= limit_) {
            fault_ = "nested deeper than " + std::to_string(limit_) + " levels" + where();
            return false;
        }
        frames_.push_back(Frame{array, 0, {}, {}});
        return true;
    }
    // Joins the open frames from the outside in. Key "objects", then an array whose next is 4,
    // then key "children" gives "objects[3].children"; next is one ahead of the element being
    // read. Frames with no key or element yet add nothing.
    std::string where() const {
        std::string path;
        for (const Frame& f : frames_) {
            if (f.array) {
                if (f.next > 0) path += "[" + std::to_string(f.next - 1) + "]";
            } else if (!f.key.empty()) {
                if (!path.empty()) path += ".";
                path += f.key;
            }
        }
        return path.empty() ? std::string(" at the top") : " at " + path;
    }

    Dom dom_;
    int limit_;
    std::vector<Frame> frames_;
    std::string fault_;
    std::string what_;
    size_t position_ = 0;
};
}  // namespace

// `out` is reset on entry and again on failure, because the reader fills it while parsing and a
// caller must not see half a tree.
bool parseDataJson(const std::string& text, const std::string& file, Json& out,
                   std::string& error) {
    out = Json();
    CheckedReader reader(out, kMaxDataNesting);
    const bool read = Json::sax_parse(text, &reader);
    const std::string fault = reader.fault(text);
    if (!read || !fault.empty()) {
        out = Json();
        error = file + ": " + (fault.empty() ? std::string("not valid JSON") : fault);
        return false;
    }
    return true;
}

// The path is tested as written, then the resolved file is tested again, since a link within the
// data folder can lead out of it. The file is opened only after both tests.
bool Assets::readJson(std::string_view path, Json& out, std::string& error) const {
    if (!isInsideDataFolder(path)) {
        error = outsideDataFolderText(path);
        return false;
    }
    const std::filesystem::path file = resolve(path);
    if (!resolvesInside(dataDir(), file)) {
        error = file.string() + ": lies outside the data folder (through a symbolic link)";
        return false;
    }
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot open the file";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parseDataJson(ss.str(), file.string(), out, error);
}

bool Assets::loadFile(std::string_view path, bool isScene, Loaded& out, std::string& error) {
    const std::string key = withJson(path);
    // If a includes b and b includes a, the list holds [a, b] when a is asked for again. The cache
    // cannot catch this, as a file enters it only after loading completes.
    if (std::find(loading_.begin(), loading_.end(), key) != loading_.end()) {
        error = key + ": a prefab includes itself";
        return false;
    }
    Json doc;
    if (!readJson(path, doc, error)) return false;
    // Pushed after the early returns and popped at a single place below, so the list stays
    // balanced on failure.
    loading_.push_back(key);
    FileContext ctx(engine_, *this, "data/" + key, isScene);
    Builder b(engine_, *this, ctx, "data/" + key);
    bool ok = true;
    if (isScene) {
        // find() on a JSON value that is not an object returns end(), so it may precede the
        // is_object test.
        auto it = doc.find("objects");
        if (!doc.is_object() || it == doc.end() || !it->is_array()) {
            ok = b.fail("(file)", "expected {\"objects\": [...]}");
        } else {
            for (const Json& e : *it) {
                Object* o = nullptr;
                if (!b.build(e, nullptr, o)) {
                    ok = false;
                    break;
                }
            }
        }
    } else {
        Object* o = nullptr;
        ok = b.build(doc, nullptr, o);
    }
    std::string err = b.error;
    // Runs while the file is still in loading_, because a deferred step can load prefabs. An "@"
    // reference from a prefab to itself is therefore refused as well.
    if (ok && !ctx.runDeferred(err)) ok = false;
    loading_.pop_back();
    if (!ok) {
        error = err;
        // Prefabs that were loaded and cached along the way stay; only this file's own trees go.
        for (Object* r : ctx.roots_) engine_.destroyTemplate(*r);
        return false;
    }
    out.roots = ctx.roots_;
    return true;
}

Object* Assets::prefab(std::string_view path, std::string* error) {
    const std::string key = withJson(path);
    if (auto it = cache_.find(key); it != cache_.end())
        return it->second.roots.empty() ? nullptr : it->second.roots.front();
    Loaded l;
    std::string err;
    if (!loadFile(path, false, l, err)) {
        if (error) *error = err;
        return nullptr;
    }
    // The slot is created only after a successful load, so a bad file leaves no entry and is read
    // again on the next call.
    auto& slot = cache_[key];
    slot = std::move(l);
    return slot.roots.front();
}

// The pointer refers to the cache entry. Map entries do not move when others are added, so it
// stays valid until clearCache(). A scene without objects gives an empty list, not null.
const std::vector<Object*>* Assets::sceneTemplate(std::string_view path, std::string* error) {
    const std::string key = withJson(path);
    if (auto it = cache_.find(key); it != cache_.end()) return &it->second.roots;
    Loaded l;
    std::string err;
    if (!loadFile(path, true, l, err)) {
        if (error) *error = err;
        return nullptr;
    }
    auto& slot = cache_[key];
    slot = std::move(l);
    return &slot.roots;
}

bool Assets::instantiateScene(std::string_view path, std::string& error) {
    const std::vector<Object*>* roots = sceneTemplate(path, &error);
    if (!roots) return false;
    engine_.instantiateAll(*roots);
    return true;
}

// The file is read twice, first to see whether it has "objects" and so is a scene, then to build
// it. The build skips the cache for this file and so checks what is on disk now, but prefabs it
// uses are taken from the cache or added to it.
bool Assets::validate(std::string_view path, std::string& error) {
    Json doc;
    if (!readJson(path, doc, error)) return false;
    const bool isScene = doc.is_object() && doc.contains("objects");
    Loaded l;
    if (!loadFile(path, isScene, l, error)) return false;
    for (Object* r : l.roots) engine_.destroyTemplate(*r);
    return true;
}

// Pointers handed out by prefab() and sceneTemplate() must not be used after this, as the
// templates and the lists holding them are gone.
void Assets::clearCache() {
    for (auto& [k, l] : cache_)
        for (Object* r : l.roots) engine_.destroyTemplate(*r);
    cache_.clear();
}

}  // namespace eng
