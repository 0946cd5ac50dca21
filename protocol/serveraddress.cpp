/*
 * The base address comes from QUENBY_SITE_ROOT when it is set and not empty; otherwise the built
 * address is used.
 */
#include "protocol/serveraddress.h"

#include <cstdlib>

#include "generated/buildinfo.h"

std::string SiteRoot() {
    const char* overridden = std::getenv("QUENBY_SITE_ROOT");
    return overridden != nullptr && *overridden != '\0' ? overridden : BuildSiteRoot;
}
