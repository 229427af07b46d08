/*
 * Turns the pacing JSON into an eng::AdPacing or one error line. loadAdPacing parses the file and
 * runs the field checkers over the document; they word their messages without the file name, which
 * loadAdPacing puts in front. Results gather in a local object that is moved to the caller only
 * after the last check, so a failure halfway leaves the caller's value as it was.
 */
#include "app/ad_pacing_data.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>

namespace chonkapp {

namespace {

using Json = nlohmann::json;

bool number(const Json& doc, const char* key, double min, double& out, std::string& error) {
    const auto it = doc.find(key);
    // The order matters: get would throw on a value that is not a number, and a NaN compares false
    // with min, so the range test alone would let it through.
    if (it == doc.end() || !it->is_number() || !std::isfinite(it->get<double>()) ||
        it->get<double>() < min) {
        error = std::string(key) + ": expected a number from " + std::to_string(int(min));
        return false;
    }
    out = it->get<double>();
    return true;
}

bool moments(const Json& doc, std::vector<eng::AdPacing::Moment>& out, std::string& error) {
    const auto it = doc.find("moments");
    // The list is optional, unlike the numbers: without it, out stays as it came.
    if (it == doc.end()) return true;
    const char* expected =
        "moments: expected an array of {\"opens\": placement, \"then\": "
        "[placement, ...]}";
    if (!it->is_array()) {
        error = expected;
        return false;
    }
    for (const Json& m : *it) {
        eng::AdPacing::Moment moment;
        if (!m.is_object() || !m.contains("opens") || !m["opens"].is_string() ||
            !m.contains("then") || !m["then"].is_array()) {
            error = expected;
            return false;
        }
        moment.opens = m["opens"].get<std::string>();
        for (const Json& p : m["then"]) {
            if (!p.is_string()) {
                error = expected;
                return false;
            }
            moment.then.push_back(p.get<std::string>());
        }
        out.push_back(std::move(moment));
    }
    return true;
}

}  // namespace

bool loadAdPacing(const std::filesystem::path& dataDir, eng::AdPacing& out, std::string& error) {
    const std::string where = std::string("data/") + kAdPacingFile + ": ";
    std::ifstream in(dataDir / kAdPacingFile);
    if (!in) {
        error = where + "cannot read the file";
        return false;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value.
    const Json doc = Json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = where + "expected a JSON object";
        return false;
    }
    eng::AdPacing p;
    double first = 1;
    std::string what;
    // An empty what means the number was read but is fractional or above 100000: 2.5 gets the
    // whole-number message, 0 gets the one from number.
    if (!number(doc, "firstLevel", 1, first, what) || first != std::floor(first) ||
        first > 100000) {
        error = where + (what.empty() ? "firstLevel: expected a whole level number" : what);
        return false;
    }
    p.firstLevel = static_cast<int>(first);
    if (!number(doc, "minSecondsBetween", 0, p.minSecondsBetween, what) ||
        !number(doc, "secondsAfterRewarded", 0, p.secondsAfterRewarded, what) ||
        !moments(doc, p.moments, what)) {
        error = where + what;
        return false;
    }
    out = std::move(p);
    return true;
}

}  // namespace chonkapp
