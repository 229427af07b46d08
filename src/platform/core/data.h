// Designer data files: scenes and prefabs as JSON under data/.
//
// A file holds object entries:
//   {"name": "Runner", "tag": "Player", "layer": "Player", "active": true,
//    "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1] (or one number),
//    "prefab": "prefabs/runner",            optional: start from a copy of that prefab
//    "components": [{"type": "PlayerController", "Speed": 6, "_Anim": "Body:Animator"}],
//    "children": [ ...object entries... ]}
// A prefab file is one object entry; a scene file is {"objects": [ ...entries... ]}.
// On an entry with "prefab", the prefab's tree is copied first; the entry's own name,
// transform, tag, layer and active flag override it; a component entry whose type the copy
// already has patches that component's fields (the first of that type, or "index": n); other
// component entries and children are added.
//
// Reference fields are strings:
//   "Path/To/Object"            an object of this file: the first name is a root object (in a
//                               prefab file the root itself is "." and paths start below it)
//   "Path/To/Object:TypeName"   a component on that object (the first of that type)
//   "@prefabs/food/burger"      a prefab file (a template; ":TypeName" works here too)
//   null or ""                  empty
// Every file is loaded into inert templates first and checked whole: a bad file is refused
// with the file, the object path, the field and what was expected, and nothing of it runs.
// Numbers must fit their field (and its declared range); a file nests at most kMaxDataNesting
// levels of JSON, and a tree of objects (prefab copies included) at most as many objects deep.
// Loading takes time in proportion to the file's size.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/module.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eng {

constexpr int kMaxDataNesting = 256;

// Parses JSON text, refusing text that is not JSON (the message gives the line and column),
// that nests deeper than kMaxDataNesting levels or that gives one key twice in an object (the
// message names the path to it, "objects[3].components[0]"). `file` names the text in the
// message.
bool parseDataJson(const std::string& text, const std::string& file, Json& out, std::string& error);

class Assets : public Module {
  public:
    Assets(Engine& engine, std::filesystem::path dataDir);
    ~Assets() override;

    const std::filesystem::path& dataDir() const { return dataDir_; }
    // The template tree of data/<path>.json (".json" optional), loaded once and cached.
    // Returns nullptr and fills `error` when the file is missing or bad.
    Object* prefab(std::string_view path, std::string* error = nullptr);
    // The template roots of a scene file, loaded once and cached.
    const std::vector<Object*>* sceneTemplate(std::string_view path, std::string* error = nullptr);
    // Instantiates a scene file's objects into the active scene, awoken together.
    bool instantiateScene(std::string_view path, std::string& error);
    // Loads and checks a file without keeping or running it (the data checker tool).
    bool validate(std::string_view path, std::string& error);
    // Reads a JSON file of the data folder (".json" optional).
    bool readJson(std::string_view path, Json& out, std::string& error) const;
    std::filesystem::path resolve(std::string_view path) const;
    void clearCache();

  private:
    struct Loaded {
        std::vector<Object*> roots;
    };
    bool loadFile(std::string_view path, bool isScene, Loaded& out, std::string& error);
    Engine& engine_;
    std::filesystem::path dataDir_;
    std::map<std::string, Loaded, std::less<>> cache_;
    std::vector<std::string> loading_;  // files being loaded (catches prefab cycles)
};

}  // namespace eng
