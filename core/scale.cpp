#include "core/scale.h"

int scaleToDpi(int length, int dpi) {
    if (dpi <= 0) dpi = BASE_DPI;
    long long scaled = (long long)length * dpi;
    // Halves round away from zero, as MulDiv does.
    scaled += scaled >= 0 ? BASE_DPI / 2 : -(BASE_DPI / 2);
    return (int)(scaled / BASE_DPI);
}
