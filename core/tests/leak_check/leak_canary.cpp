// Leaks on purpose: the sanitizer test run expects LeakSanitizer to report
// this, which shows that leak detection is in effect for the core's tests.
#include <cstdio>
#include <memory>

int main() {
    auto* lost = std::make_unique<int[]>(16).release();
    std::printf("%p\n", static_cast<void*>(lost));
    lost = nullptr;
    return 0;
}
