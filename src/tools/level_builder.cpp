/*
 * Turns a short JSON level description into a complete level file and checks that the result
 * loads. The generating function reads the description, starts an engine, has a builder produce
 * the level, writes it under the data directory and validates it through the asset service. The
 * builder does not compute the layout itself: it runs the game's own track and item placing
 * components on temporary objects, reads the resulting positions back and destroys the objects.
 * The written file refers to prefabs by path, and each prefab is loaded during the build to prove
 * that it exists. The first failure stops the work and leaves a message naming the field.
 */
#include "tools/level_builder.h"

#include "game/register.h"

#include "game/track/place_items.h"
#include "game/track/platform_creator.h"
#include "platform/core/data.h"
#include "platform/services/services.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace chonktools {
namespace {

constexpr const char* kFloorPrefab = "prefabs/track/floor_tile";

// A world coordinate as the file keeps it: four decimals, whole numbers without a fraction.
OrderedJson number(float v) {
    // Rounding is done in double so the shorter decimal survives: 0.1f widens to about
    // 0.1000000015, becomes 1000 after scaling and rounding, and is written as 0.1.
    const double r = std::round(static_cast<double>(v) * 10000.0) / 10000.0;
    // Whole values become integers, so 3.0 is written as 3 and a tiny negative that rounds to -0.0
    // is written as 0. The size limit keeps the cast within range.
    if (r == std::floor(r) && std::fabs(r) < 1e9) return static_cast<long long>(r);
    return r;
}

OrderedJson position(const eng::Vec3& p) {
    return OrderedJson::array({number(p.x), number(p.y), number(p.z)});
}

// One item between reading and writing: readPlacement fills in the requested spot and the entry,
// and placeItems then sets the entry's position from where the copy really ended up.
struct Placement {
    std::string prefab;  // under data/, "prefabs/..."
    eng::Vec3 at;
    OrderedJson entry;  // the level file's entry, position filled in after placing
};

// Holds the state of building one level: the prefab markers, the name counters and the error
// message. Use a new one for each level, since counters carried over would shift the generated
// names. The engine is held by reference and must outlive it.
class Builder {
  public:
    Builder(eng::Engine& e, const std::string& file) : engine_(e), file_(file) {}

    // Returns false so that a check can record its message and leave in one statement. A later
    // call overwrites an earlier message.
    bool fail(const std::string& field, const std::string& what) {
        error_ = file_ + ": " + field + ": " + what;
        return false;
    }
    const std::string& error() const { return error_; }

    // Checks the top-level fields, lays the track, places the items, then assembles the result.
    // out is assigned only after the last check has passed, so a failed build leaves it untouched.
    bool build(const OrderedJson& d, OrderedJson& out) {
        if (!d.is_object()) return fail("(top)", "expected an object");
        // finale starts with its default because text leaves its output alone when an optional key
        // is absent.
        std::string name, player, finale = "launch";
        if (!text(d, "name", name, true) || !text(d, "player", player, true) ||
            !text(d, "finale", finale, false))
            return false;
        if (player != "Chest" && player != "Bum")
            return fail("player", "expected \"Chest\" or \"Bum\"");
        if (finale != "launch" && finale != "wrestling")
            return fail("finale", "expected \"launch\" or \"wrestling\"");
        int tiles = 0;
        // The range is tested on the wide integer before narrowing to int, so a huge number can't
        // wrap into a valid tile count.
        if (!d.contains("tiles") || !d["tiles"].is_number_integer() ||
            d["tiles"].get<long long>() < 0 || d["tiles"].get<long long>() > 10000)
            return fail("tiles", "expected a whole number from 0 to 10000");
        tiles = d["tiles"].get<int>();
        if (!d.contains("finish") || !d["finish"].is_number() ||
            !std::isfinite(d["finish"].get<double>()))
            return fail("finish", "expected a number (the z where the finale starts)");
        // One flag per tile, so a tile number listed twice has the same effect as once.
        std::vector<bool> gap(static_cast<size_t>(tiles), false);
        if (d.contains("gaps")) {
            if (!d["gaps"].is_array()) return fail("gaps", "expected an array of tile numbers");
            for (size_t i = 0; i < d["gaps"].size(); ++i) {
                const auto& g = d["gaps"][i];
                if (!g.is_number_integer() || g.get<long long>() < 0 || g.get<long long>() >= tiles)
                    return fail("gaps[" + std::to_string(i) + "]",
                                "expected a tile number from 0 to " + std::to_string(tiles - 1));
                gap[g.get<size_t>()] = true;
            }
        }
        OrderedJson track;
        if (!layTrack(tiles, gap, track)) return false;
        std::vector<Placement> items;
        if (d.contains("items")) {
            if (!d["items"].is_array()) return fail("items", "expected an array of placements");
            for (size_t i = 0; i < d["items"].size(); ++i)
                if (!readPlacement(d["items"][i], "items[" + std::to_string(i) + "]", items))
                    return false;
        }
        // Runs after all items have been read, because it handles them grouped by prefab. It
        // writes back by index, so the entries below still come out in the description's order.
        if (!placeItems(items)) return false;
        OrderedJson itemEntries = OrderedJson::array();
        for (auto& p : items) itemEntries.push_back(p.entry);

        const double finish = d["finish"].get<double>();
        OrderedJson level;
        level["type"] = "Level";
        level["PlayerTypeInLevel"] = player;
        OrderedJson end;
        if (finale == "launch") {
            level["IsLevelWrestling"] = false;
            // The first part of these paths is the name given to the finale child below, "Finish"
            // here and "Ring" in the other branch. Renaming the child means changing the paths
            // with it.
            level["FinishGame"] = "Finish/FinishGame";
            level["FinishStart"] = "Finish/FinishStart";
            level["FinishJump"] = "Finish/FinishJump";
            level["FinishJumpDestination"] = "Finish/FinishJumpDestination";
            level["CameraPositions"] = {"Finish/CamPose0", "Finish/CamPose1"};
            level["Character"] = "Finish/Character:FinishCharacter";
            level["FinishCharacter_Root"] = "Finish/Character";
            level["HitFx"] = "Finish/HitFx:ParticleSystem";
            end["name"] = "Finish";
            end["prefab"] =
                std::string("prefabs/finale/finale_") + (player == "Chest" ? "chest" : "bum");
        } else {
            level["IsLevelWrestling"] = true;
            level["WrestlingManager"] = "Ring:WrestlingLevelManager";
            end["name"] = "Ring";
            end["prefab"] = "prefabs/wrestling/ring";
        }
        level["Offset"] = {0, 4.5, -8};
        end["position"] = position(eng::Vec3(0, 0, static_cast<float>(finish)));
        // The marker itself is not used here; the call makes a missing finale prefab fail now and
        // not when the level is loaded.
        if (!templateOf(end["prefab"].get<std::string>(), "finale")) return false;

        out = OrderedJson::object();
        out["name"] = name;
        out["components"] = OrderedJson::array({level});
        OrderedJson children = OrderedJson::array();
        // A brace list made up only of string-and-value pairs becomes a JSON object, while the
        // outer push_back adds it as one element of the array.
        children.push_back({{"name", "Track"}, {"children", track}});
        children.push_back({{"name", "Items"}, {"children", itemEntries}});
        children.push_back(end);
        out["children"] = children;
        return true;
    }

  private:
    // Absence is an error only for required keys, but a key that is present must hold a non-empty
    // string either way.
    bool text(const OrderedJson& d, const char* key, std::string& out, bool required) {
        if (!d.contains(key)) return required ? fail(key, "missing") : true;
        if (!d[key].is_string() || d[key].get<std::string>().empty())
            return fail(key, "expected a text");
        out = d[key].get<std::string>();
        return true;
    }

    // A stand-in template named like the prefab's root: the tools copy it, the file names the
    // prefab itself. Loading the prefab here checks that it exists and is sound.
    eng::Object* templateOf(const std::string& prefab, const std::string& field) {
        // Each prefab is loaded once; later placements get the same marker. The map stores plain
        // pointers to objects created in the engine.
        auto it = markers_.find(prefab);
        if (it != markers_.end()) return it->second;
        std::string err;
        eng::Object* real = engine_.get<eng::Assets>().prefab(prefab, &err);
        if (!real) {
            fail(field, err);
            return nullptr;
        }
        eng::Object& marker = engine_.createTemplate(real->name());
        markers_[prefab] = &marker;
        return &marker;
    }

    // Lets PlatformCreator lay the full track, removes the tiles at the gaps and records what is
    // left. gap is indexed by child order, so it needs a flag for each tile laid and the tiles
    // must be laid in order.
    bool layTrack(int tiles, const std::vector<bool>& gap, OrderedJson& out) {
        eng::Object* floor = templateOf(kFloorPrefab, "tiles");
        if (!floor) return false;
        eng::Object& holder = engine_.createObject("Track");
        auto& creator = holder.addComponent<chonk::PlatformCreator>();
        creator.Floor = floor;
        creator.Holder = &holder.transform();
        creator.Length = tiles;
        creator.CreatePlatform();
        // The children are copied to a separate list first, since destroying tiles while walking
        // the live list would disturb the walk and shift the numbers that gap refers to.
        std::vector<eng::Object*> laid;
        for (eng::Transform* t : holder.transform().children()) laid.push_back(&t->object());
        for (size_t i = 0; i < laid.size(); ++i)
            if (gap[i]) engine_.destroyImmediate(*laid[i]);
        out = OrderedJson::array();
        for (eng::Transform* t : holder.transform().children()) {
            // The number comes from the tile's z and not from a counter, so tiles after a gap keep
            // theirs: four tiles with a gap at 1 give Tile_00, Tile_02 and Tile_03. Rounding
            // absorbs small float errors in the division.
            const int index = static_cast<int>(
                std::lround(t->localPosition().z / chonk::PlatformCreator::kTileLength));
            char tileName[32];
            std::snprintf(tileName, sizeof tileName, "Tile_%02d", index);
            out.push_back({{"name", tileName},
                           {"prefab", kFloorPrefab},
                           {"position", position(t->localPosition())}});
        }
        // The objects were needed only for their positions, which have been copied into out by
        // now.
        engine_.destroyImmediate(holder);
        return true;
    }

    // Accepts a number or a lane name, so "left" gives -1.5. Names are accepted for whichever
    // field is passed, so callers reading y or z must refuse strings themselves.
    bool coordinate(const OrderedJson& v, const std::string& field, float& out) {
        if (v.is_string()) {
            static const std::map<std::string, float> sides{
                {"left", -1.5f}, {"middle", 0.0f}, {"right", 1.5f}};
            auto it = sides.find(v.get<std::string>());
            if (it == sides.end())
                return fail(field, "expected a number or \"left\", \"middle\", \"right\"");
            out = it->second;
            return true;
        }
        if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > 1e6)
            return fail(field, "expected a number");
        out = v.get<float>();
        return true;
    }

    std::string nextName(const std::string& prefab) {
        // Only the last path part is used, so "prefabs/food/apple" gives apple_01, then apple_02.
        // Prefabs with the same last part in different folders share one counter, which keeps
        // their generated names apart.
        const std::string base = prefab.substr(prefab.find_last_of('/') + 1);
        char buf[128];
        std::snprintf(buf, sizeof buf, "%s_%02d", base.c_str(), ++counts_[base]);
        return buf;
    }

    // Accepts a short row or a full object entry and turns either into a Placement. Nothing is
    // appended to out unless the whole entry is valid and its prefab loads.
    bool readPlacement(const OrderedJson& p, const std::string& field,
                       std::vector<Placement>& out) {
        Placement pl;
        if (p.is_array()) {
            if (p.size() < 3 || p.size() > 4 || !p[0].is_string())
                return fail(field, "expected [prefab, x, z] or [prefab, x, z, {extras}]");
            // Rows leave out the "prefabs/" prefix and it is added here; object entries must spell
            // it out.
            pl.prefab = "prefabs/" + p[0].get<std::string>();
            float y = 0;
            if (!coordinate(p[1], field + "[1]", pl.at.x) ||
                !coordinate(p[2], field + "[2]", pl.at.z))
                return false;
            // coordinate has already accepted a lane name such as "left" by this point, but it
            // makes no sense as a distance along the track.
            if (p[2].is_string()) return fail(field + "[2]", "expected a number (z)");
            std::string name;
            OrderedJson components;
            if (p.size() == 4) {
                const auto& extra = p[3];
                if (!extra.is_object()) return fail(field + "[3]", "expected an object");
                for (auto& [k, v] : extra.items()) {
                    if (k == "y") {
                        if (!coordinate(v, field + "[3].y", y) || v.is_string())
                            return fail(field + "[3].y", "expected a number");
                    } else if (k == "name") {
                        if (!v.is_string() || v.get<std::string>().empty())
                            return fail(field + "[3].name", "expected a text");
                        name = v.get<std::string>();
                    } else if (k == "components") {
                        if (!v.is_array())
                            return fail(field + "[3].components", "expected an array");
                        components = v;
                    } else {
                        return fail(field + "[3]." + k, "unknown (y, name or components)");
                    }
                }
            }
            pl.at.y = y;
            // The counter advances even when a name is given, so generated numbers follow the
            // order of placements: if the second of three has its own name, the others end in _01
            // and _03.
            const std::string counted = nextName(pl.prefab);
            pl.entry["name"] = name.empty() ? counted : name;
            pl.entry["prefab"] = pl.prefab;
            // Reserves the key's place before "components" in the output; placeItems puts the real
            // value in.
            pl.entry["position"] = nullptr;
            if (!components.is_null()) pl.entry["components"] = components;
        } else if (p.is_object()) {
            if (!p.contains("prefab") || !p["prefab"].is_string())
                return fail(field + ".prefab", "expected a prefab path");
            if (!p.contains("position") || !p["position"].is_array() || p["position"].size() != 3)
                return fail(field + ".position", "expected [x, y, z]");
            pl.prefab = p["prefab"].get<std::string>();
            // rfind with start 0 can match only at the very beginning, so this tests for the
            // prefix.
            if (pl.prefab.rfind("prefabs/", 0) != 0)
                return fail(field + ".prefab", "expected a path under prefabs/");
            const auto& pos = p["position"];
            for (int i = 0; i < 3; ++i)
                if (!pos[i].is_number() || !std::isfinite(pos[i].get<double>()))
                    return fail(field + ".position", "expected [x, y, z] numbers");
            pl.at = eng::Vec3(pos[0].get<float>(), pos[1].get<float>(), pos[2].get<float>());
            const std::string counted = nextName(pl.prefab);
            // The entry is copied whole, so further keys in it reach the level file unchanged.
            pl.entry = p;
            if (!p.contains("name")) {
                // Rebuilt from an empty object so that the generated name comes first; adding it
                // to the copy would put it last.
                OrderedJson named;
                named["name"] = counted;
                for (auto& [k, v] : p.items()) named[k] = v;
                pl.entry = named;
            }
        } else {
            return fail(field, "expected a placement row or an object entry");
        }
        // Done while the field is known, so the message points at the exact item. It also means
        // placeItems finds the marker already cached and can use the pointer without a check.
        if (!templateOf(pl.prefab, field)) return false;
        out.push_back(std::move(pl));
        return true;
    }

    // One PlaceItems per prefab: a placeholder at each of its placements, swapped for copies.
    bool placeItems(std::vector<Placement>& items) {
        eng::Object& root = engine_.createObject("Items");
        std::map<std::string, std::vector<size_t>> byPrefab;
        // Indices are added in ascending order, so within a group the placeholders follow the
        // order of the items.
        for (size_t i = 0; i < items.size(); ++i) byPrefab[items[i].prefab].push_back(i);
        for (auto& [prefab, indices] : byPrefab) {
            eng::Object& group = engine_.createObject(prefab, &root.transform());
            for (size_t i : indices) {
                eng::Object& spot = engine_.createObject("Placeholder", &group.transform());
                spot.transform().setPosition(items[i].at);
            }
            auto& placer = group.addComponent<chonk::PlaceItems>();
            placer.New_Item = &templateOf(prefab, "items")->transform();
            placer.SetupItems();
            // Each placeholder must have become exactly one copy, since the loop below pairs
            // children with items by number.
            if (group.transform().childCount() != static_cast<int>(indices.size()))
                return fail("items", "the placeholders of " + prefab + " were not all replaced");
            // The k-th child belongs to the k-th index of this group, which relies on the copies
            // keeping the placeholders' order. The world position is read, so what is written is
            // where the copy really stands.
            for (size_t k = 0; k < indices.size(); ++k)
                items[indices[k]].entry["position"] =
                    position(group.transform().child(static_cast<int>(k))->position());
        }
        engine_.destroyImmediate(root);
        return true;
    }

    eng::Engine& engine_;
    std::string file_;
    std::string error_;
    std::map<std::string, eng::Object*> markers_;
    std::map<std::string, int> counts_;
};

}  // namespace

// Runs a fresh Builder, so generated names start from 01. error is set only on failure.
bool buildLevel(eng::Engine& engine, const OrderedJson& desc, const std::string& file,
                OrderedJson& out, std::string& error) {
    Builder b(engine, file);
    if (b.build(desc, out)) return true;
    error = b.error();
    return false;
}

bool generateLevel(const std::filesystem::path& dataDir, const std::filesystem::path& descPath,
                   std::string& error) {
    const std::string file = descPath.string();
    std::ifstream in(descPath, std::ios::binary);
    if (!in) {
        error = file + ": cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions switched off, bad input comes back as a discarded value, which is tested
    // next.
    OrderedJson desc = OrderedJson::parse(text.str(), nullptr, false);
    if (desc.is_discarded()) {
        error = file + ": not valid JSON";
        return false;
    }
    // Types are registered before the engine is used, as loading prefabs depends on knowing their
    // components.
    chonk::registerAllTypes();
    // Declared before the engine so that it is destroyed after it; the engine is built on a view
    // of these services.
    eng::ServiceSet services;
    eng::Engine engine(services.view());
    auto& assets = engine.install<eng::Assets>(dataDir);
    OrderedJson level;
    if (!buildLevel(engine, desc, file, level, error)) return false;
    // The level takes the description's file name without its extension: "desc/level3.json"
    // becomes "levels/level3".
    const std::string rel = "levels/" + descPath.stem().string();
    const std::filesystem::path outPath = dataDir / (rel + ".json");
    std::filesystem::create_directories(outPath.parent_path());
    {
        // The inner scope closes the stream, and so flushes it, before validate reads the file
        // back.
        std::ofstream o(outPath, std::ios::binary | std::ios::trunc);
        o << level.dump(2) << "\n";
        // Also catches a file that could not be opened, since writing to such a stream leaves it
        // in a failed state.
        if (!o) {
            error = outPath.string() + ": cannot be written";
            return false;
        }
    }
    // Dropped so that the check below reads the file just written and not something cached
    // earlier.
    assets.clearCache();
    std::string loadError;
    if (!assets.validate(rel, loadError)) {
        error = file + ": the level file written from it is refused: " + loadError;
        return false;
    }
    return true;
}

}  // namespace chonktools
