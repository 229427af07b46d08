/*
 * Hands each line to an enabled trace first, then to stderr by explicit length, since a
 * string_view need not end in NUL.
 */
#include "platform/base/log.h"

#include "platform/base/trace.h"

#include <cstdio>

namespace eng {

void Log::write(std::string_view line) {
    if (trace_ && trace_->enabled()) trace_->emit("log", {{"text", std::string(line)}});
    if (stderr_) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
}

}  // namespace eng
