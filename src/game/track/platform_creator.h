// A level-building tool: lays a straight run of identical floor tiles along +Z.
//
// `CreatePlatform` clones `Floor` `Length` times under `Holder`, tile i at local Z = i x
// kTileLength, X and Y 0, scale 1, each clone named exactly like the template.
// `DeletePlatform` removes every child of `Holder` at once. Nothing in the running game calls
// these: the level generator (chonkrun-levelgen) and a designer do, so the destroys are
// immediate, as an editing tool's are, not at the end of the frame.
#pragma once

#include "platform/core/fields.h"
#include "platform/core/scene.h"

namespace chonk {

class PlatformCreator : public eng::Component {
    ENG_COMPONENT(PlatformCreator)
  public:
    // A floor tile's length along Z: the one figure of it. The level tools read it, and so do
    // the data generators (scripts/data_builders.py), so keep it a plain literal.
    static constexpr float kTileLength = 7.94f;

    eng::Ref<eng::Object> Floor;      // designer: the floor tile template
    eng::Ref<eng::Transform> Holder;  // designer: parent of the laid tiles
    int Length = 0;                   // designer: number of tiles

    // PlaceFloor(i) for i = 0 .. Length - 1 (nothing for a Length of 0 or less).
    void CreatePlatform();
    // Lays tile number `count`; without a template or a holder it logs and lays nothing.
    void PlaceFloor(int count);
    // Destroys the holder's children immediately, first child first.
    void DeletePlatform();

    static void Describe(eng::FieldList<PlatformCreator>& f);
};

}  // namespace chonk
