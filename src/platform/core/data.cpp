#include "platform/core/data.h"

#include "platform/core/engine.h"
#include "platform/base/log.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace eng {

namespace {

std::string withJson(std::string_view path) {
    std::string p(path);
    if (p.size() < 5 || p.compare(p.size() - 5, 5, ".json") != 0) p += ".json";
    return p;
}

class FileContext : public LoadContext {
  public:
    FileContext(Engine& e, Assets& a, std::string file, bool isScene)
        : engine_(e), assets_(a), file_(std::move(file)), isScene_(isScene) {}

    void defer(std::function<bool(std::string&)> fn) override {
        deferred_.push_back({std::move(fn), location_});
    }

    bool resolveObject(std::string_view path, Object*& out, std::string& error) override {
        out = nullptr;
        if (path.empty()) return true;
        if (path[0] == '@') {
            std::string err;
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
            if (path.substr(0, 2) == "./") path = path.substr(2);
            Transform* t = root->transform().find(path);
            if (!t) {
                error = "no object \"" + std::string(path) + "\" under the prefab root";
                return false;
            }
            out = &t->object();
            return true;
        }
        const size_t slash = path.find('/');
        const std::string_view first = path.substr(0, slash);
        for (Object* r : roots_) {
            if (r->name() != first) continue;
            if (slash == std::string_view::npos) {
                out = r;
                return true;
            }
            if (Transform* t = r->transform().find(path.substr(slash + 1))) {
                out = &t->object();
                return true;
            }
        }
        error = "no object \"" + std::string(path) + "\" in this file";
        return false;
    }

    Engine& engine() override { return engine_; }

    bool runDeferred(std::string& error) {
        for (auto& d : deferred_) {
            std::string err;
            if (!d.fn(err)) {
                error = file_ + ": " + d.location + ": " + err;
                return false;
            }
        }
        return true;
    }

    std::string location_;
    std::vector<Object*> roots_;

  private:
    struct Deferred {
        std::function<bool(std::string&)> fn;
        std::string location;
    };
    Engine& engine_;
    Assets& assets_;
    std::string file_;
    bool isScene_;
    std::vector<Deferred> deferred_;
};

bool readVec3(const Json& j, Vec3& v) { return readFloats(j, &v.x, 3); }

class Builder {
  public:
    Builder(Engine& e, Assets& a, FileContext& ctx, std::string file)
        : engine_(e), assets_(a), ctx_(ctx), file_(std::move(file)) {}

    bool fail(const std::string& where, const std::string& what) {
        error = file_ + ": " + where + ": " + what;
        return false;
    }

    bool build(const Json& e, Transform* parent, const std::string& parentPath, Object*& out) {
        out = nullptr;
        if (!e.is_object())
            return fail(parentPath.empty() ? "(root)" : parentPath, "expected an object entry");
        std::string name = "Object";
        if (auto it = e.find("name"); it != e.end()) {
            if (!it->is_string()) return fail(parentPath + "/?", "\"name\": expected a string");
            name = it->get<std::string>();
        }
        const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        static const char* const kKeys[] = {"name",       "tag",      "layer", "active",
                                            "position",   "rotation", "scale", "prefab",
                                            "components", "children"};
        for (auto it = e.begin(); it != e.end(); ++it)
            if (std::find_if(std::begin(kKeys), std::end(kKeys),
                             [&](const char* k) { return it.key() == k; }) == std::end(kKeys))
                return fail(path, "unknown key \"" + it.key() + "\"");

        Object* obj = nullptr;
        bool fromPrefab = false;
        if (auto it = e.find("prefab"); it != e.end()) {
            if (!it->is_string()) return fail(path, "\"prefab\": expected a prefab path string");
            std::string err;
            Object* tpl = assets_.prefab(it->get<std::string>(), &err);
            if (!tpl) return fail(path, "\"prefab\": " + err);
            obj = &engine_.cloneTree(*tpl, parent, false, true, nullptr);
            obj->setName(name == "Object" && !e.contains("name") ? tpl->name() : name);
            fromPrefab = true;
        } else {
            obj = &engine_.createTemplate(name, parent);
        }
        out = obj;
        if (!parent) ctx_.roots_.push_back(obj);

        if (auto it = e.find("tag"); it != e.end()) {
            if (!it->is_string()) return fail(path, "\"tag\": expected a string");
            obj->setTag(it->get<std::string>());
        }
        if (auto it = e.find("layer"); it != e.end()) {
            int layer = -1;
            if (it->is_number_integer()) layer = it->get<int>();
            if (it->is_string()) layer = layers::fromName(it->get<std::string>());
            if (layer < 0 || layer >= layers::Count)
                return fail(path, "\"layer\": expected a layer name or a number 0..31");
            obj->setLayer(layer);
        }
        if (auto it = e.find("active"); it != e.end()) {
            if (!it->is_boolean()) return fail(path, "\"active\": expected true or false");
            obj->setActive(it->get<bool>());
        }
        Transform& t = obj->transform();
        if (auto it = e.find("position"); it != e.end()) {
            Vec3 v;
            if (!readVec3(*it, v))
                return fail(path, "\"position\": expected an array of 3 numbers");
            t.setLocalPosition(v);
        }
        if (auto it = e.find("rotation"); it != e.end()) {
            Vec3 v;
            if (!readVec3(*it, v))
                return fail(path, "\"rotation\": expected Euler degrees [x, y, z]");
            t.setLocalRotation(eulerToQuat(v));
        }
        if (auto it = e.find("scale"); it != e.end()) {
            Vec3 v;
            if (it->is_number()) {
                v = Vec3(it->get<float>());
            } else if (!readVec3(*it, v)) {
                return fail(path, "\"scale\": expected a number or an array of 3 numbers");
            }
            t.setLocalScale(v);
        }
        if (auto it = e.find("components"); it != e.end()) {
            if (!it->is_array()) return fail(path, "\"components\": expected an array");
            for (size_t i = 0; i < it->size(); ++i)
                if (!component((*it)[i], *obj, path, fromPrefab)) return false;
        }
        if (auto it = e.find("children"); it != e.end()) {
            if (!it->is_array()) return fail(path, "\"children\": expected an array");
            for (const Json& c : *it) {
                Object* child = nullptr;
                if (!build(c, &t, path, child)) return false;
            }
        }
        return true;
    }

    bool component(const Json& c, Object& obj, const std::string& path, bool fromPrefab) {
        if (!c.is_object()) return fail(path, "component entry: expected an object");
        auto ti = c.find("type");
        if (ti == c.end() || !ti->is_string())
            return fail(path, "component entry: \"type\" missing");
        const std::string typeName = ti->get<std::string>();
        const TypeInfo* type = TypeRegistry::global().find(typeName);
        if (!type) return fail(path, "unknown component type \"" + typeName + "\"");
        Component* comp = nullptr;
        if (fromPrefab) {
            int index = 0;
            if (auto ii = c.find("index"); ii != c.end() && ii->is_number_integer())
                index = ii->get<int>();
            int seen = 0;
            for (auto& existing : obj.components())
                if (&existing->type() == type && seen++ == index) {
                    comp = existing.get();
                    break;
                }
        }
        if (!comp) comp = &obj.addComponentOfType(*type);
        const std::string where = path + ": " + typeName;
        for (auto it = c.begin(); it != c.end(); ++it) {
            const std::string& key = it.key();
            if (key == "type" || key == "index") continue;
            if (key == "enabled") {
                if (!it->is_boolean()) return fail(where + ".enabled", "expected true or false");
                comp->setEnabled(it->get<bool>());
                continue;
            }
            const FieldDesc* f = type->field(key);
            if (!f) return fail(where, "unknown field \"" + key + "\"");
            std::string err;
            ctx_.location_ = where + "." + key;
            if (!f->read(*comp, *it, ctx_, err)) {
                std::string msg = "expected " + f->expected;
                if (!err.empty()) msg += " (" + err + ")";
                return fail(where + "." + key, msg);
            }
        }
        return true;
    }

    std::string error;

  private:
    Engine& engine_;
    Assets& assets_;
    FileContext& ctx_;
    std::string file_;
};

}  // namespace

Assets::Assets(Engine& engine, std::filesystem::path dataDir)
    : engine_(engine), dataDir_(std::move(dataDir)) {}

Assets::~Assets() = default;

std::filesystem::path Assets::resolve(std::string_view path) const {
    return dataDir_ / withJson(path);
}

bool Assets::readJson(std::string_view path, Json& out, std::string& error) const {
    const std::filesystem::path file = resolve(path);
    std::ifstream in(file);
    if (!in) {
        error = file.string() + ": cannot open the file";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    out = Json::parse(ss.str(), nullptr, false);
    if (out.is_discarded()) {
        error = file.string() + ": not valid JSON";
        return false;
    }
    return true;
}

bool Assets::loadFile(std::string_view path, bool isScene, Loaded& out, std::string& error) {
    const std::string key = withJson(path);
    if (std::find(loading_.begin(), loading_.end(), key) != loading_.end()) {
        error = key + ": a prefab includes itself";
        return false;
    }
    Json doc;
    if (!readJson(path, doc, error)) return false;
    loading_.push_back(key);
    FileContext ctx(engine_, *this, "data/" + key, isScene);
    Builder b(engine_, *this, ctx, "data/" + key);
    bool ok = true;
    if (isScene) {
        auto it = doc.find("objects");
        if (!doc.is_object() || it == doc.end() || !it->is_array()) {
            ok = b.fail("(file)", "expected {\"objects\": [...]}");
        } else {
            for (const Json& e : *it) {
                Object* o = nullptr;
                if (!b.build(e, nullptr, "", o)) {
                    ok = false;
                    break;
                }
            }
        }
    } else {
        Object* o = nullptr;
        ok = b.build(doc, nullptr, "", o);
    }
    std::string err = b.error;
    if (ok && !ctx.runDeferred(err)) ok = false;
    loading_.pop_back();
    if (!ok) {
        error = err;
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
    auto& slot = cache_[key];
    slot = std::move(l);
    return slot.roots.front();
}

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

bool Assets::validate(std::string_view path, std::string& error) {
    Json doc;
    if (!readJson(path, doc, error)) return false;
    const bool isScene = doc.is_object() && doc.contains("objects");
    Loaded l;
    if (!loadFile(path, isScene, l, error)) return false;
    for (Object* r : l.roots) engine_.destroyTemplate(*r);
    return true;
}

void Assets::clearCache() {
    for (auto& [k, l] : cache_)
        for (Object* r : l.roots) engine_.destroyTemplate(*r);
    cache_.clear();
}

}  // namespace eng
