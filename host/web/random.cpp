// The page's C library declares getrandom but has none; the browser's generator (crypto's
// getRandomValues) answers it through getentropy, which takes at most 256 bytes a call.
#include <algorithm>
#include <cstddef>
// After cstddef: the page's sys/random.h uses size_t without declaring it.
#include <sys/random.h>

extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned) {
    length = std::min<size_t>(length, 256);
    if (getentropy(buffer, length) != 0) return -1;
    return ssize_t(length);
}
