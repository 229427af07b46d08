// chonkrun: the game in a window.
#include <cstdio>

int main() {
    std::puts("chonkrun: not ready yet");
    return 0;
}
