/*
 * Hands an escaped error's text to the application when it is an UnhandledErrorSink, otherwise
 * prints it to standard error.
 */
#include "platform/guarded.h"

#include <QCoreApplication>
#include <cstdio>

void ReportUnhandled(const std::string& message) {
    if (auto* sink = dynamic_cast<UnhandledErrorSink*>(QCoreApplication::instance())) {
        sink->ReportException(message);
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}
