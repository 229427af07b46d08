/*
 * Builds a straight row of floor tiles under Holder along its local Z axis, and clears it again.
 * Creating does not clear first, so a second CreatePlatform without DeletePlatform lays another
 * row over the old one.
 */
#include "game/track/platform_creator.h"

#include "platform/base/log.h"
#include "platform/core/engine.h"

namespace chonk {

void PlatformCreator::CreatePlatform() {
    for (int i = 0; i < Length; ++i) PlaceFloor(i);
}

void PlatformCreator::PlaceFloor(int count) {
    if (!Floor || !Holder) {
        log().write("PlatformCreator: no floor template or holder set");
        return;
    }
    eng::Object& tile = engine().instantiate(*Floor, Holder.get(), false);
    tile.transform().setLocalPosition(eng::Vec3(0, 0, 0));
    tile.transform().setLocalScale(eng::Vec3(1, 1, 1));
    tile.setName(Floor->name());
    // Tile 0 sits at the holder's origin and tile 3 at 3 * kTileLength.
    tile.transform().setLocalPosition(eng::Vec3(0, 0, static_cast<float>(count) * kTileLength));
}

void PlatformCreator::DeletePlatform() {
    if (!Holder) return;
    // Takes the first child each time, since the immediate destroy shortens the list. This empties
    // the whole holder, including children that PlaceFloor did not make.
    while (Holder->childCount() > 0) {
        eng::Object& first = Holder->child(0)->object();
        engine().destroyImmediate(first);
        // A template child cannot be destroyed; stop rather than loop on it for ever.
        if (Holder->childCount() > 0 && &Holder->child(0)->object() == &first) {
            log().write("PlatformCreator: a child of the holder cannot be destroyed");
            return;
        }
    }
}

void PlatformCreator::Describe(eng::FieldList<PlatformCreator>& f) {
    f.add("Floor", &PlatformCreator::Floor)
        .add("Holder", &PlatformCreator::Holder)
        .add("Length", &PlatformCreator::Length)
        .range(0, 10000)
        .method("CreatePlatform", &PlatformCreator::CreatePlatform)
        .method("DeletePlatform", &PlatformCreator::DeletePlatform);
}

}  // namespace chonk
