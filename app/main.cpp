#include <cstdio>

int main() {
    std::puts("tidyrow");
    return 0;
}
