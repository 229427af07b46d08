/*
 * Turns each event into JSON fields and sends them two ways: the public methods emit them to the
 * trace when it is enabled, then call the virtual hook whether or not they traced. LocalAnalytics
 * builds the same fields again in its hooks, puts time and kind in front, and appends the line to
 * its file.
 */
#include "platform/services/analytics.h"

#include "platform/base/log.h"
#include "platform/base/trace.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <fstream>

namespace eng {

const char* toString(AnalyticsKind kind) {
    return kind == AnalyticsKind::GameData ? "GameData" : "Extras";
}

const char* toString(Progression status) {
    switch (status) {
        case Progression::Start:
            return "Start";
        case Progression::Complete:
            return "Complete";
        case Progression::Fail:
            return "Fail";
    }
    // Reached only by a value outside the enumerators, which a cast can make.
    return "Start";
}

namespace {

nlohmann::ordered_json customFields(AnalyticsKind kind, const std::vector<std::string>& values) {
    return {{"type", toString(kind)}, {"values", values}};
}

nlohmann::ordered_json progressionFields(Progression status, std::string_view name) {
    return {{"status", toString(status)}, {"name", std::string(name)}};
}

std::string utcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    // A four-digit year gives 20 characters and the ending zero, which fit in buf.
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string fileLine(std::string_view kind, const nlohmann::ordered_json& fields) {
    // ordered_json keeps insertion order, so time and kind stay ahead of the copied fields.
    nlohmann::ordered_json line = {{"time", utcNow()}, {"kind", std::string(kind)}};
    for (const auto& [k, v] : fields.items()) line[k] = v;
    return Trace::line(line);
}

}  // namespace

void Analytics::custom(AnalyticsKind kind, std::vector<std::string> values) {
    if (trace_ && trace_->enabled()) trace_->emit("analytics", customFields(kind, values));
    onCustom(kind, values);
}

void Analytics::progression(Progression status, std::string_view name) {
    if (trace_ && trace_->enabled()) trace_->emit("progression", progressionFields(status, name));
    onProgression(status, name);
}

void LocalAnalytics::onCustom(AnalyticsKind kind, const std::vector<std::string>& values) {
    append(fileLine("analytics", customFields(kind, values)));
}

void LocalAnalytics::onProgression(Progression status, std::string_view name) {
    append(fileLine("progression", progressionFields(status, name)));
}

void LocalAnalytics::append(const std::string& line) {
    // Opened afresh for each event, so a file that could not be opened is tried again at the next
    // one.
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    if (out) out << line << '\n';
    // failed_ is never reset here, so a lasting failure costs one log line, not one per event.
    if (!out && !failed_) {
        failed_ = true;
        if (log_)
            log_->write("Analytics: cannot write " + file_.string() + "; events are not kept");
    }
}

}  // namespace eng
