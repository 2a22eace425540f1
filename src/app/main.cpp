#include <iostream>

int main() {
    std::cout << "glowdash " << GLOWDASH_VERSION << '\n';
    return 0;
}
