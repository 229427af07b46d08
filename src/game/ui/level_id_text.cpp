#include "game/ui/level_id_text.h"

#include "game/state/game_data.h"
#include "platform/ui/ui.h"

namespace chonk {

void LevelId_Text::Describe(eng::FieldList<LevelId_Text>& f) {
    f.add("offset", &LevelId_Text::offset)
        .add("PreString", &LevelId_Text::PreString)
        .add("txt", &LevelId_Text::txt);
}

std::string LevelId_Text::Compose(const std::string& pre, long long n) {
    const long long magnitude = n < 0 ? -n : n;
    std::string digits = std::to_string(magnitude);
    if (magnitude <= 9) digits = "0" + digits;
    return pre + (n < 0 ? "-" : "") + digits;
}

void LevelId_Text::OnEnable() {
    // In 64 bits: the shown level counts up without bound and the offset is the designer's.
    const long long n = static_cast<long long>(GameData::VisibleCoreLevelNo(engine())) + offset + 1;
    if (eng::Text* t = txt.get()) t->text = Compose(PreString, n);
}

}  // namespace chonk
