// The HUD's progress bar: how far the runner has come from its start to the level's end (the
// finish line, or the ring's entry on a wrestling level), as the fill of an image, 0 at the start
// and 1 there. It never goes back (a knock-back does not empty it) and stays full once the end
// is reached.
#pragma once

#include "platform/core/fields.h"

namespace eng {
class Image;
}

namespace chonk {

class RunProgress : public eng::Component {
    ENG_COMPONENT(RunProgress)
  public:
    eng::Ref<eng::Image> Fill;  // designer: a filled image

    // The share of the way done at world Z `z`, 0..1; 0 while the level has no end to reach.
    float Progress(float z) const;

    void Update() override;

    static void Describe(eng::FieldList<RunProgress>& f);

  private:
    bool found_ = false;
    float startZ_ = 0, endZ_ = 0;
    float shown_ = 0;
    void FindEnds();
};

}  // namespace chonk
