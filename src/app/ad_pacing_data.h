// The interstitial pacing figures of the designer data (data/ads/pacing.json, written by
// scripts/gen_ads_data.py): read and checked before the game starts, like every data file.
#pragma once

#include "platform/services/ads.h"

#include <filesystem>
#include <string>

namespace chonkapp {

inline const char* const kAdPacingFile = "ads/pacing.json";

// Reads `dataDir`/ads/pacing.json into `out`. A missing or bad file gives false and one line
// "data/ads/pacing.json: <field>: what is wrong" in `error`; `out` is then left alone.
bool loadAdPacing(const std::filesystem::path& dataDir, eng::AdPacing& out, std::string& error);

}  // namespace chonkapp
