#include "platform/base/trace.h"

namespace eng {

void Trace::emit(std::string_view kind, nlohmann::ordered_json fields) {
    if (!enabled()) return;
    nlohmann::ordered_json rec = nlohmann::ordered_json::object();
    rec["t"] = clock_ ? clock_() : 0.0;
    rec["kind"] = std::string(kind);
    if (fields.is_object()) {
        for (auto& [key, value] : fields.items()) {
            if (key == "t" || key == "kind") continue;  // the stamp and kind always come first
            rec[key] = std::move(value);
        }
    } else if (!fields.is_null()) {
        rec["value"] = std::move(fields);
    }
    if (sink_) *sink_ << line(rec) << '\n';
    if (recording_) records_.push_back(std::move(rec));
}

std::vector<nlohmann::ordered_json> Trace::ofKind(std::string_view kind) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& r : records_) {
        const auto it = r.find("kind");
        if (it != r.end() && it->is_string() && it->get_ref<const std::string&>() == kind)
            out.push_back(r);
    }
    return out;
}

std::string Trace::line(const nlohmann::ordered_json& record) {
    // Replace bad UTF-8 rather than throwing: a trace line must never take the run down.
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace eng
