// Analytics: custom events (a kind and a list of strings) and level progression events.
//
// Every event is traced: kind "analytics" {"type": "GameData"|"Extras", "values": [...]} and
// kind "progression" {"status": "Start"|"Complete"|"Fail", "name": ...}. What happens beyond the
// trace is up to the implementation: LocalAnalytics appends JSON lines to a file,
// RecordingAnalytics keeps the events in memory.
#pragma once

#include "platform/base/recent.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Trace;
class Log;

enum class AnalyticsKind { Extras = 0, GameData = 1 };
enum class Progression { Start, Complete, Fail };

const char* toString(AnalyticsKind kind);
const char* toString(Progression status);

class Analytics {
  public:
    explicit Analytics(Trace* trace = nullptr) : trace_(trace) {}
    virtual ~Analytics() = default;

    void custom(AnalyticsKind kind, std::vector<std::string> values);
    void progression(Progression status, std::string_view name);

    void setTrace(Trace* trace) { trace_ = trace; }

  protected:
    virtual void onCustom(AnalyticsKind kind, const std::vector<std::string>& values) = 0;
    virtual void onProgression(Progression status, std::string_view name) = 0;

  private:
    Trace* trace_;
};

// Appends one JSON line per event to `file` ({"time": UTC ISO 8601, "kind", then the fields
// of the trace record}). A file that cannot be written is reported once in the log.
class LocalAnalytics : public Analytics {
  public:
    LocalAnalytics(std::filesystem::path file, Trace* trace = nullptr, Log* log = nullptr)
        : Analytics(trace), file_(std::move(file)), log_(log) {}
    const std::filesystem::path& file() const { return file_; }

  protected:
    void onCustom(AnalyticsKind kind, const std::vector<std::string>& values) override;
    void onProgression(Progression status, std::string_view name) override;

  private:
    void append(const std::string& line);
    std::filesystem::path file_;
    Log* log_;
    bool failed_ = false;
};

// Keeps the events for tests.
class RecordingAnalytics : public Analytics {
  public:
    using Analytics::Analytics;
    struct Custom {
        AnalyticsKind kind;
        std::vector<std::string> values;
        bool operator==(const Custom&) const = default;
    };
    struct Step {
        Progression status;
        std::string name;
        bool operator==(const Step&) const = default;
    };
    std::vector<Custom> customs;
    std::vector<Step> progressions;
    void clear() {
        customs.clear();
        progressions.clear();
    }

  protected:
    void onCustom(AnalyticsKind kind, const std::vector<std::string>& values) override {
        appendRecent(customs, Custom{kind, values});
    }
    void onProgression(Progression status, std::string_view name) override {
        appendRecent(progressions, Step{status, std::string(name)});
    }
};

}  // namespace eng
