// chonkrun-sim: the headless development runner.
#include <cstdio>

int main() {
    std::puts("chonkrun-sim: not ready yet");
    return 0;
}
