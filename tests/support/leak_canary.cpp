// Leaks on purpose: the sanitizer build's tests must fail on a leak, and this proves they do.
#include <cstdlib>

void* volatile lost_block;

int main() {
    lost_block = std::malloc(64);
    lost_block = nullptr;
    return 0;
}
