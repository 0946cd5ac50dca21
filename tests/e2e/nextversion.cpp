// The version of the program the update loop publishes as the next one.

#include "shell/productinfo.h"

const char* const ProductVersion = QUENBY_NEXT_VERSION;
