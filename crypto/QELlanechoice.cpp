/*
 * Chooses a lane count; a forced value other than exactly 4 or 8 is ignored, not refused.
 */
#include "QELlanechoice.h"

#include <cstdlib>
#include <cstring>

int ChooseLanes() {
    if (const char* forced = std::getenv("QEL_BLOWFISH_LANES")) {
        if (std::strcmp(forced, "4") == 0) return 4;
        if (std::strcmp(forced, "8") == 0) return 8;
    }
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (__builtin_cpu_is("amd")) return 8;
#endif
    return 4;
}
