/*
 * Answers the WEP call with 1, whatever its argument.
 */
#include "vellkit.h"

extern "C" int16_t WEP(int16_t)
{
    return 1;
}
