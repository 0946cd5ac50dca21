/*
 * Defines the product version from the value the build generates.
 */
#include "shell/productinfo.h"

#include "generated/buildinfo.h"

const char* const ProductVersion = BuildProductVersion;
