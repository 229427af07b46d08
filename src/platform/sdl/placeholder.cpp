// placeholder until the window backend lands
namespace eng::sdl { int placeholder() { return 0; } }
