// Trace records of a running game as short readable lines, for checking what happened and in
// which order: "state:Completed", "analytics:GameData:Level_1,Completed",
// "progression:Complete:Level_1", "log:Level Completed", "store:CoreLevelNo=1", "sound:Complete",
// "advert:interstitial:Level_Failed", "vibration:20", "scene:game:loaded".
#pragma once

#include "game/flow/game_manager.h"
#include "game/game_run.h"
#include "harness.h"

#include <algorithm>
#include <string>
#include <vector>

namespace flowtest {

inline std::string Line(const nlohmann::ordered_json& r) {
    const std::string kind = r.value("kind", "");
    auto str = [&](const char* key) { return r.contains(key) ? r[key].get<std::string>() : ""; };
    if (kind == "state") return "state:" + str("state");
    if (kind == "analytics") {
        std::string values;
        for (const auto& v : r["values"])
            values += (values.empty() ? "" : ",") + v.get<std::string>();
        return "analytics:" + str("type") + ":" + values;
    }
    if (kind == "progression") return "progression:" + str("status") + ":" + str("name");
    if (kind == "log") return "log:" + str("text");
    if (kind == "store") return "store:" + str("key") + "=" + std::to_string(r["value"].get<int>());
    if (kind == "sound") return "sound:" + str("clip");
    if (kind == "advert") return "advert:" + str("type") + ":" + str("placement");
    if (kind == "vibration") {
        if (r.contains("ms")) return "vibration:" + std::to_string(r["ms"].get<int>());
        if (r.contains("pattern"))
            return "vibration:pattern:" + r["pattern"].dump() + "/" +
                   std::to_string(r["repeat"].get<int>());
        return "vibration:cancel";
    }
    if (kind == "scene") return "scene:" + str("name") + ":" + str("event");
    return kind;
}

// The lines of every record from index `from` on, leaving out the runner's samples.
inline std::vector<std::string> Lines(gametest::Harness& h, size_t from = 0) {
    std::vector<std::string> out;
    const auto& records = h.services().trace.records();
    for (size_t i = from; i < records.size(); ++i) {
        if (records[i].value("kind", "") == "player") continue;
        out.push_back(Line(records[i]));
    }
    return out;
}

// The lines that start with one of `prefixes`, in order.
inline std::vector<std::string> Only(const std::vector<std::string>& lines,
                                     const std::vector<std::string>& prefixes) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (std::any_of(prefixes.begin(), prefixes.end(),
                        [&](const std::string& p) { return l.rfind(p, 0) == 0; }))
            out.push_back(l);
    return out;
}

inline size_t Mark(gametest::Harness& h) { return h.services().trace.records().size(); }

inline int Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// Options for a run straight into level `level` (1-based) with extra saved keys.
inline gametest::HarnessOptions AtLevel(int level, std::map<std::string, int> store = {}) {
    gametest::HarnessOptions o;
    o.level = level;
    o.store = std::move(store);
    return o;
}

// The live game manager of the running scene (the registered one is the live one).
inline chonk::GameManager& Manager(gametest::Harness& h) {
    chonk::GameManager* gm = chonk::GameRun::of(h.engine()).gameManager.get();
    EXPECT_EQ(gm, h.find<chonk::GameManager>());
    return *gm;
}

// Screen pixel (y down) of a canvas point (origin at the centre, y up) on the 1080 x 1920 screen.
inline float PixelX(float canvasX) { return 540 + canvasX; }
inline float PixelY(float canvasY) { return 960 - canvasY; }

}  // namespace flowtest
