/*
 * Swaps the component's children for template clones in separate passes: list, clone, destroy.
 */
#include "game/track/place_items.h"

#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace chonk {

void PlaceItems::SetupItems() {
    Preplaced_Items.clear();
    // The list is taken before any cloning because the clones join the same parent and would
    // otherwise be counted as placeholders.
    for (eng::Transform* child : transform().children()) Preplaced_Items.emplace_back(child);
    if (!New_Item) {
        if (!Preplaced_Items.empty()) log().write("PlaceItems: no item template set");
        return;
    }
    for (auto& placeholder : Preplaced_Items) {
        eng::Object& item = engine().instantiate(New_Item->object(), &transform(), false);
        // Position and scale come from the placeholder; its rotation is not carried over.
        item.transform().setPosition(placeholder->position());
        item.transform().setLocalScale(placeholder->localScale());
    }
    for (auto& placeholder : Preplaced_Items)
        if (placeholder) engine().destroyImmediate(placeholder->object());
}

void PlaceItems::Describe(eng::FieldList<PlaceItems>& f) {
    f.add("Preplaced_Items", &PlaceItems::Preplaced_Items)
        .add("New_Item", &PlaceItems::New_Item)
        .method("SetupItems", &PlaceItems::SetupItems);
}

}  // namespace chonk
