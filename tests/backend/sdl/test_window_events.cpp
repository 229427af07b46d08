// Window creation and the translation of SDL events into pointer, focus, quit and resize events.
#include "window_fixture.h"

#include <SDL2/SDL.h>

namespace chonk_test {
namespace {

// Builds raw SDL events by hand, feeds them to the fixture's window and checks the WindowEvent
// values that come out. The helpers zero the event first, so a field that a test does not set
// reads as 0. Most tests call translate directly; it appends to the caller's vector, so one vector
// holds the result of a whole sequence and its indices show the order. The pump test goes through
// SDL's own queue instead, and the last test creates its own window under a changed environment.
SDL_Event mouseButton(bool down, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMove(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// Touch coordinates are fractions of the window, while the mouse helpers take pixels. On the 540 x
// 960 window, (0.5, 0.25) has to come out as (270, 240).
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Only the subtype is filled in, so a size change built here carries no width or height of its
// own.
SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

TEST_F(WindowTest, OffscreenWindowHasTheRequestedPortraitSize) {
    EXPECT_TRUE(window->isOffscreen());
    EXPECT_EQ(window->drawableWidth(), 540);
    EXPECT_EQ(window->drawableHeight(), 960);
    EXPECT_FALSE(window->rendererName().empty());
    window->setTargetFrameRate(30);
    EXPECT_EQ(window->targetFrameRate(), 30);
    // A negative target is stored as 0, and with no target set frameRate falls back to the pacer's
    // default.
    window->setTargetFrameRate(-5);
    EXPECT_EQ(window->targetFrameRate(), 0);
    EXPECT_EQ(window->frameRate(), FramePacer::kDefaultRate);  // no display rate offscreen
    window->swap();  // the first frame of a new rate does not wait
}

TEST_F(WindowTest, MouseActsAsFingerZeroOnlyWhileTheLeftButtonIsDown) {
    std::vector<WindowEvent> out;
    window->translate(mouseMove(5, 5), out);                                   // hover: nothing
    window->translate(mouseButton(true, 100, 200, 0, SDL_BUTTON_RIGHT), out);  // other button
    EXPECT_TRUE(out.empty());

    window->translate(mouseButton(true, 100, 200), out);
    window->translate(mouseButton(true, 100, 200), out);  // repeated down: reported once
    window->translate(mouseMove(120, 260), out);
    window->translate(mouseButton(false, 130, 270), out);
    window->translate(mouseMove(140, 280), out);  // after release: nothing
    // Seven calls to translate give three events: the hover, the right button, the repeated press
    // and the late move add nothing.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].type, WindowEventType::PointerDown);
    EXPECT_EQ(out[1].type, WindowEventType::PointerMove);
    EXPECT_EQ(out[2].type, WindowEventType::PointerUp);
    for (const WindowEvent& e : out) EXPECT_EQ(e.pointerId, 0);
    EXPECT_FLOAT_EQ(out[0].x, 100);
    EXPECT_FLOAT_EQ(out[0].y, 200);
    EXPECT_FLOAT_EQ(out[1].x, 120);
    EXPECT_FLOAT_EQ(out[1].y, 260);
}

TEST_F(WindowTest, FingersAreTheirOwnPointersAndTouchMiceAreIgnored) {
    std::vector<WindowEvent> out;
    window->translate(finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), out);
    // SDL's mouse copy of the same touch must not become a second pointer.
    window->translate(mouseButton(true, 270, 240, SDL_TOUCH_MOUSEID), out);
    window->translate(mouseMove(280, 250, SDL_TOUCH_MOUSEID), out);
    // A second finger goes down while the first is still held, so the two must be told apart by id
    // and not by order.
    window->translate(finger(SDL_FINGERDOWN, 9, 0.1f, 0.9f), out);
    window->translate(finger(SDL_FINGERMOTION, 7, 0.6f, 0.25f), out);
    window->translate(finger(SDL_FINGERUP, 7, 0.6f, 0.25f), out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].type, WindowEventType::PointerDown);
    EXPECT_EQ(out[0].pointerId, 7);
    EXPECT_FLOAT_EQ(out[0].x, 270);  // normalised 0.5 of 540 pixels
    EXPECT_FLOAT_EQ(out[0].y, 240);
    EXPECT_EQ(out[1].pointerId, 9);
    EXPECT_EQ(out[2].type, WindowEventType::PointerMove);
    // 0.6 of 540 pixels is 324.
    EXPECT_FLOAT_EQ(out[2].x, 324);
    EXPECT_EQ(out[3].type, WindowEventType::PointerUp);
    EXPECT_EQ(out[3].pointerId, 7);
}

TEST_F(WindowTest, FocusQuitAndResizeEvents) {
    std::vector<WindowEvent> out;
    window->translate(mouseButton(true, 10, 10), out);
    // Losing focus with the button held lifts the finger first, so no press gets stuck.
    window->translate(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), out);
    window->translate(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), out);
    window->translate(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED), out);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    window->translate(quit, out);
    // Five calls give six events, because losing focus with the button held yields both a
    // PointerUp and a FocusLost.
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[1].type, WindowEventType::PointerUp);
    EXPECT_EQ(out[2].type, WindowEventType::FocusLost);
    EXPECT_EQ(out[3].type, WindowEventType::FocusGained);
    EXPECT_EQ(out[4].type, WindowEventType::Resize);
    // The injected event had a size of 0 x 0, so these values can only match if they are read from
    // the window itself.
    EXPECT_EQ(out[4].width, window->drawableWidth());
    EXPECT_EQ(out[4].height, window->drawableHeight());
    EXPECT_EQ(out[5].type, WindowEventType::Quit);
}

TEST_F(WindowTest, PumpDeliversQueuedEventsInOrder) {
    window->pollEvents();  // drop whatever creating the window queued
    SDL_Event down = finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // SDL copies the event into its queue and returns 1 on success; 0 would mean that an event
    // filter dropped it.
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    const std::vector<WindowEvent> out = window->pollEvents();
    // Other events may arrive ahead of the two pushed ones, so only the last two entries are
    // checked.
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[out.size() - 2].type, WindowEventType::PointerDown);
    EXPECT_EQ(out.back().type, WindowEventType::Quit);
    EXPECT_TRUE(window->pollEvents().empty());
}

TEST(WindowCreate, NoVideoGivesNullAndAReason) {
    // This has to be set before create runs, because SDL picks its driver when video starts. The
    // final 1 overwrites a value that is already there.
    setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
    std::string reason;
    WindowOptions o;  // not forced offscreen: the environment's driver is used
    std::unique_ptr<GlWindow> w = GlWindow::create(o, &reason);
    EXPECT_EQ(w, nullptr);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find('\n'), std::string::npos);
    // The environment belongs to the whole process, so the bad driver name would otherwise reach
    // tests that run later in it.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

}  // namespace
}  // namespace chonk_test
