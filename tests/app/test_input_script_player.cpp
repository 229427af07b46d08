// The input-script player: what reaches the finger, and on which frame of the game clock.
#include "app/input_script.h"
#include "platform/core/engine.h"
#include "platform/services/services.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One pointer call, stamped with the game time of the frame it was sent before.
struct Sent {
    double t;
    char what;  // 'd'own, 'm'ove, 'u'p
    float x, y;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sent& s) {
    return os << s.what << "@" << s.t << "(" << s.x << "," << s.y << ")";
}

class Recorder : public chonkapp::PointerTarget {
  public:
    double now = 0;
    std::vector<Sent> sent;
    void pointerDown(int id, float x, float y) override { add(id, 'd', x, y); }
    void pointerMove(int id, float x, float y) override { add(id, 'm', x, y); }
    void pointerUp(int id, float x, float y) override { add(id, 'u', x, y); }

  private:
    void add(int id, char what, float x, float y) {
        EXPECT_EQ(id, 0) << "a script drives one finger";
        sent.push_back({now, what, x, y});
    }
};

constexpr double kFrame = 1.0 / 60.0;

// Plays `script` before each of `frames` 1/60 s frames of a real engine clock, which sums its
// frames (0.5 s is 30 additions, not exactly 0.5). Calls are stamped with the frame's time
// rounded to whole frames, so the expected times read as script times.
struct Played {
    std::vector<Sent> sent;
    std::vector<bool> doneAfter;  // player.done() after each frame's feed
};

Played play(const std::string& script, int frames, double startAt = 0) {
    std::vector<chonkapp::InputEvent> events;
    std::string err;
    EXPECT_TRUE(chonkapp::parseInputScript(script, "t.input", events, err)) << err;
    chonkapp::InputScriptPlayer player(events);
    eng::ServiceSet services;
    eng::Engine engine(services.view());
    while (engine.time().time() < startAt - 1e-9) engine.frame(kFrame);
    Recorder rec;
    Played run;
    for (int i = 0; i < frames; ++i) {
        const double now = engine.time().time();
        rec.now = std::round(now / kFrame) * kFrame;
        player.feed(now, rec);
        run.doneAfter.push_back(player.done());
        engine.frame(kFrame);
    }
    run.sent = rec.sent;
    return run;
}

double frameAt(double seconds) { return std::round(seconds / kFrame) * kFrame; }

TEST(InputScriptPlayer, SendsEachEventOnTheFirstFrameAtItsGameTime) {
    // 0.5 and 1 s fall on frames 30 and 60 of the clock; 0.51 s waits for frame 31.
    const Played r = play("0.5 down 100 1400\n0.51 move 200 1400\n1 up 200 1400\n", 70);
    const std::vector<Sent> want = {{frameAt(0.5), 'd', 100, 1400},
                                    {frameAt(31 * kFrame), 'm', 200, 1400},
                                    {frameAt(1), 'u', 200, 1400}};
    EXPECT_EQ(r.sent, want);
}

TEST(InputScriptPlayer, ATapIsADownAndAnUpOneFrameLaterWhereTheFingerLastWas) {
    struct Case {
        const char* name;
        const char* script;
        std::vector<Sent> want;
    };
    const double t = frameAt(1), next = frameAt(1) + kFrame;
    const Case cases[] = {
        {"alone", "1 tap 540 1290\n", {{t, 'd', 540, 1290}, {next, 'u', 540, 1290}}},
        // An event in the tap's own frame does not cancel its up; the finger lifts where that
        // event left it.
        {"then a move at the same time",
         "1 tap 100 200\n1 move 300 400\n",
         {{t, 'd', 100, 200}, {t, 'm', 300, 400}, {next, 'u', 300, 400}}},
        // The next frame's events come after the tap's up.
        {"then a down on the next frame",
         "1 tap 100 200\n1.01 down 500 600\n",
         {{t, 'd', 100, 200}, {next, 'u', 100, 200}, {next, 'd', 500, 600}}},
        // An up without X Y lifts at the screen's centre.
        {"up without a place", "1 down 100 200\n1 up\n", {{t, 'd', 100, 200}, {t, 'u', 540, 960}}},
    };
    for (const Case& c : cases) EXPECT_EQ(play(c.script, 70).sent, c.want) << c.name;
}

TEST(InputScriptPlayer, EventsDueTogetherGoInOneFrameInScriptOrder) {
    // Started at 2 s, the player owes everything up to then at once, in the script's order.
    const Played r = play("0.2 down 1 1\n1 move 2 2\n1 move 3 3\n2 up 4 4\n2.5 down 5 5\n", 40, 2);
    const double t = frameAt(2);
    const std::vector<Sent> want = {
        {t, 'd', 1, 1}, {t, 'm', 2, 2}, {t, 'm', 3, 3}, {t, 'u', 4, 4}, {frameAt(2.5), 'd', 5, 5}};
    EXPECT_EQ(r.sent, want);
}

TEST(InputScriptPlayer, IsDoneOnceTheLastEventAndItsTapUpAreSent) {
    // Frame 60 sends the tap's down, frame 61 its up; nothing follows.
    const Played r = play("0.5 down 1 1\n1 tap 2 2\n", 90);
    ASSERT_EQ(r.sent.size(), 3u);
    EXPECT_EQ(r.sent.back(), (Sent{frameAt(1) + kFrame, 'u', 2, 2}));
    for (int i = 0; i < 90; ++i) EXPECT_EQ(r.doneAfter[i], i >= 61) << "frame " << i;

    chonkapp::InputScriptPlayer empty;
    EXPECT_TRUE(empty.done());
    EXPECT_EQ(empty.lastEventTime(), 0);
    chonkapp::InputScriptPlayer two({{.time = 0.5}, {.time = 3.25}});
    EXPECT_EQ(two.lastEventTime(), 3.25);
}

TEST(InputScriptPlayer, LoadReportsTheParsersMessage) {
    chonkapp::InputScriptPlayer p;
    std::string err;
    EXPECT_FALSE(p.load("/nonexistent/x.input", err));
    EXPECT_NE(err.find("/nonexistent/x.input: cannot open"), std::string::npos) << err;
    EXPECT_TRUE(p.done());
}

}  // namespace
