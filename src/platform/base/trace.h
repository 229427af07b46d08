// The run's trace: one JSON object per line, {"t": game seconds, "kind": ..., then the fields}.
//
// Kinds used across the game: log, analytics, progression, advert, vibration, sound, state,
// scene, store, player, bout. The headless runner points the sink at a file or stdout; tests
// turn on recording and assert on the records. With no sink and no recording, emit() costs one
// branch.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <ostream>
#include <string_view>
#include <vector>

namespace eng {

class Trace {
  public:
    Trace() = default;
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // The clock that stamps "t" (game seconds). Without one, "t" is 0.
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    // Where lines go; nullptr writes nothing. The stream must outlive the trace or be reset.
    void setSink(std::ostream* sink) { sink_ = sink; }
    // Keeps every record in memory as well (tests).
    void setRecording(bool on) { recording_ = on; }

    // True when an emit would go anywhere; callers may skip building fields otherwise.
    bool enabled() const { return sink_ != nullptr || recording_; }

    // One record: "t", "kind", then the keys of `fields` in their order. A non-object `fields`
    // is stored under "value". Text that is not valid UTF-8 is written with replacement marks.
    void emit(std::string_view kind,
              nlohmann::ordered_json fields = nlohmann::ordered_json::object());

    const std::vector<nlohmann::ordered_json>& records() const { return records_; }
    std::vector<nlohmann::ordered_json> ofKind(std::string_view kind) const;
    void clear() { records_.clear(); }

    // The line form of one record, as written to the sink (no newline).
    static std::string line(const nlohmann::ordered_json& record);

  private:
    std::function<double()> clock_;
    std::ostream* sink_ = nullptr;
    bool recording_ = false;
    std::vector<nlohmann::ordered_json> records_;
};

}  // namespace eng
