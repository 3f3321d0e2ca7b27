/*
 * Holds the one hook table of the process, built on the first call and shared by every caller.
 */
#include "FaceHooks.h"

FaceHooks &faceHooks()
{
    static FaceHooks hooks;
    return hooks;
}
