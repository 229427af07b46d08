// The engine's services, handed to the engine at start-up as one bundle of pointers.
//
// The programs build a set for their backend; ServiceSet builds the headless one that tests
// and the headless runner use: scripted adverts, recorded analytics, a memory or file store,
// a seeded generator and a recording trace. Nothing here depends on the scene model.
#pragma once

#include "platform/services/ads.h"
#include "platform/services/analytics.h"
#include "platform/services/device.h"
#include "platform/base/log.h"
#include "platform/base/random.h"
#include "platform/services/store.h"
#include "platform/base/trace.h"
#include "platform/services/vibration.h"

#include <cstdint>
#include <filesystem>
#include <ostream>

namespace eng {

struct Services {
    Trace* trace = nullptr;
    Log* log = nullptr;
    Store* store = nullptr;
    Random* random = nullptr;
    Ads* ads = nullptr;
    Analytics* analytics = nullptr;
    Vibration* vibration = nullptr;
    Device* device = nullptr;
};

struct ServiceOptions {
    AdsMode ads = AdsMode::Grant;
    double adSeconds = 0;  // how long a scripted advert stays up
    uint64_t seed = 1;
    std::filesystem::path storeFile;    // empty: a memory store
    std::ostream* traceSink = nullptr;  // where trace lines go, if anywhere
    bool recordTrace = true;            // keep trace records in memory
    bool logToStderr = false;
};

// A full headless set. Its web addresses are recorded by the device, never opened.
class ServiceSet {
  public:
    explicit ServiceSet(const ServiceOptions& o = {})
        : log(&trace, o.logToStderr),
          random(o.seed),
          ads(o.ads, o.adSeconds, &trace),
          analytics(&trace),
          vibration(&trace),
          device(&log) {
        trace.setSink(o.traceSink);
        trace.setRecording(o.recordTrace);
        if (o.storeFile.empty())
            store.openInMemory(&log);
        else
            store.open(o.storeFile, &log);
        device.setSpawner([](const std::vector<std::string>&) { return true; });
        // A headless device has no battery unless a test gives it one: the machine's own
        // battery must not change a run.
        device.overrideBatteryLevel(-1.0f);
    }
    ServiceSet(const ServiceSet&) = delete;
    ServiceSet& operator=(const ServiceSet&) = delete;

    Services view() {
        return {&trace, &log, &store, &random, &ads, &analytics, &vibration, &device};
    }

    Trace trace;
    RecordingLog log;
    Store store;
    Random random;
    ScriptedAds ads;
    RecordingAnalytics analytics;
    Vibration vibration;
    Device device;
};

}  // namespace eng
