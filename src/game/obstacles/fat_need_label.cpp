/*
 * Builds the label text once, at start, by climbing from the label through its parents to the
 * nearest obstacle of a known kind. Later changes to the obstacle's limit are not shown.
 */
#include "game/obstacles/fat_need_label.h"

#include "game/obstacles/cheese.h"
#include "game/obstacles/glass.h"
#include "game/obstacles/walls.h"
#include "platform/render/render.h"

#include <cmath>

namespace chonk {

void FatNeedLabel::Describe(eng::FieldList<FatNeedLabel>& f) {
    f.add("Label", &FatNeedLabel::Label);
}

std::string FatNeedLabel::Need() const {
    for (const eng::Transform* t = &transform(); t; t = t->parent()) {
        const eng::Object& o = t->object();
        if (auto* wall = o.getComponent<BreakableWallManager>())
            return std::to_string(wall->RequireFat) + "+";
        // Rounded down to a whole number: a MaxFat of 10.7 reads "MAX 10".
        if (auto* cheese = o.getComponent<CheeseWallManager>())
            return "MAX " + std::to_string(static_cast<int>(std::floor(cheese->MaxFat)));
        if (o.getComponent<GlassGroundManager>())
            return "UNDER " + std::to_string(GlassGroundManager::kBreaksFrom);
    }
    return "";
}

void FatNeedLabel::Start() {
    if (eng::TextMesh* label = Label.get()) label->text = Need();
}

}  // namespace chonk
