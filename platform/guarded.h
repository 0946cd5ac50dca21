#pragma once

// Handlers that no exception may leave: whatever a guarded body throws goes to the running
// application's error event (standard error when the application has none). Without widgets.

#include <exception>
#include <string>

// What an application that reports unhandled errors offers.
class UnhandledErrorSink {
public:
    virtual ~UnhandledErrorSink() = default;
    virtual void ReportException(const std::string& message) = 0;
};

// Reports an error that escaped a handler to the running application, when it is a sink, else to
// standard error.
void ReportUnhandled(const std::string& message);

// Runs a handler body; whatever it throws goes to the application-wide error event.
template <typename Body>
void RunGuarded(Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        ReportUnhandled(e.what());
    } catch (...) {
        ReportUnhandled("unknown error");
    }
}

// A slot that runs its body guarded, for connect().
template <typename Body>
auto Guarded(Body body) {
    return [body = std::move(body)](auto&&... args) { RunGuarded([&] { body(args...); }); };
}
