// Expands a compact level description into its level file (data/levels/NAME.json).
//
// A description is a JSON object (design/levels/NAME.json in the repository):
//   {"name": "Level_04",              the level's root object
//    "about": "...",                  optional: the designer's note of what the level teaches
//    "player": "Chest" | "Bum",       PlayerTypeInLevel
//    "finale": "launch" | "wrestling" (default "launch"): the finale of the runner type
//                                     (prefabs/finale/finale_chest or _bum) or the ring
//    "tiles": 17,                     floor tiles from z 0, one every 7.94 along +Z
//    "gaps": [7, 12],                 tile numbers left out (glass, pits, poles, trampolines)
//    "finish": 103.22,                z where the finale or the ring starts
//    "items": [ ...placements... ]}
// A placement is either a short row
//   ["food/burger", X, Z]  or  ["food/burger", X, Z, {"y": 90, "name": "...",
//                                                   "components": [...patches...]}]
// (prefab under prefabs/, X a number or "left" -1.5, "middle" 0, "right" 1.5), or any object
// entry of a level file with a "prefab" and a "position" ({"name", "prefab", "position",
// "components", ...}), carried whole. Unnamed placements are named after their prefab and
// counted: burger_01, burger_02, ...
//
// The track is laid by a PlatformCreator and every placement goes through the PlaceItems of
// its prefab (a placeholder at its spot swapped for the prefab), in a scratch engine; the file
// is written from what they built and then loaded whole by the engine's loader, so a bad
// prefab path or component patch is refused with the description's file and field.
#pragma once

#include "platform/core/engine.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace chonktools {

using OrderedJson = nlohmann::ordered_json;

// Builds the level file's document from `desc`. `file` names the description in messages;
// prefabs are read from `engine`'s Assets. False with `error` set on bad input.
bool buildLevel(eng::Engine& engine, const OrderedJson& desc, const std::string& file,
                OrderedJson& out, std::string& error);

// Reads the description at `descPath`, writes DATA/levels/<its file stem>.json and checks
// the written file with the loader. False with `error` ("file: field: what") on bad input.
bool generateLevel(const std::filesystem::path& dataDir, const std::filesystem::path& descPath,
                   std::string& error);

}  // namespace chonktools
