// The engine log: plain text lines the game writes for diagnostics ("Level Completed", ...).
//
// The default log writes each line to the trace as kind "log" {"text": line} and, when turned
// on, to stderr. With neither, write() returns at once. Failures are never shown to the player;
// the log is where they are told.
#pragma once

#include "platform/base/recent.h"

#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Trace;

class Log {
  public:
    explicit Log(Trace* trace = nullptr, bool toStderr = false)
        : trace_(trace), stderr_(toStderr) {}
    virtual ~Log() = default;

    virtual void write(std::string_view line);

    void setTrace(Trace* trace) { trace_ = trace; }
    void setStderr(bool on) { stderr_ = on; }

  private:
    Trace* trace_;
    bool stderr_;
};

// A log that also keeps its lines, for tests.
class RecordingLog : public Log {
  public:
    using Log::Log;
    void write(std::string_view line) override {
        appendRecent(lines, std::string(line));
        Log::write(line);
    }
    std::vector<std::string> lines;  // the latest (see appendRecent)
};

}  // namespace eng
