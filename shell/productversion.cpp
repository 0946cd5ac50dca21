#include "shell/productinfo.h"

const char* const ProductVersion = QUENBY_PRODUCT_VERSION;
