// A level-building tool: swaps placeholder objects for copies of one item template. The level
// builder (tools/level_builder.h) runs it while it writes a level file; no shipped scene or
// level keeps one.
//
// The placeholders are the component's own children. `SetupItems` lists them in
// `Preplaced_Items` (in child order), clones `New_Item` under the component's object once per
// placeholder with the placeholder's world position and local scale, then destroys every
// placeholder immediately (an editing tool's destroy, not the end-of-frame one). The list
// keeps its entries, which read as empty once their objects are gone. Run again, the clones
// of the first run are the placeholders of the second and are replaced in turn.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/scene.h"

#include <vector>

namespace chonk {

class PlaceItems : public eng::Component {
    ENG_COMPONENT(PlaceItems)
  public:
    std::vector<eng::Ref<eng::Transform>> Preplaced_Items;  // filled by SetupItems
    eng::Ref<eng::Transform> New_Item;  // designer: the template that replaces each placeholder

    // Replaces the placeholders; without a template it logs and leaves them in place.
    void SetupItems();

    static void Describe(eng::FieldList<PlaceItems>& f);
};

}  // namespace chonk
