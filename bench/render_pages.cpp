// What rendering a page in the browser costs: serves a folder on 127.0.0.1, renders the pages
// named one after the other, and gives for each the time taken, whether it settled, the size of
// the document and the browser's memory (its whole process group, sampled every 50 ms: the
// highest sum of the proportional set sizes, Pss, which counts shared pages once, and the sum of
// each process's own peak, VmHWM, which counts them in every process).
//
//   render-pages FOLDER PAGE... [--limit MS]
//
// Run as root it needs the browser without its sandbox, as the tests do.

#include <httplib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pagerenderer.h"

namespace {

// kB of the line "Name: value kB" of a /proc file, or 0.
long Field(const std::string& path, const std::string& name) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(name + ":", 0) == 0) return std::stol(line.substr(name.size() + 1));
    }
    return 0;
}

// The processes of the group, by their /proc/PID/stat (field 5 is the process group).
std::vector<int> Group(pid_t group) {
    std::vector<int> found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok) continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        long parent = 0, pgrp = 0;
        rest >> state >> parent >> pgrp;
        if (pgrp == group && state != "Z") found.push_back(pid);
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: render-pages FOLDER PAGE... [--limit MS]\n");
        return 2;
    }
    RenderOptions options;
    options.AllowWithoutSandbox = ::geteuid() == 0;
    std::vector<std::string> pages;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--limit" && i + 1 < argc) options.Limit = std::chrono::milliseconds(std::stol(argv[++i]));
        else pages.push_back(arg);
    }

    httplib::Server server;
    server.set_mount_point("/", argv[1]);
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });

    std::printf("%-34s %8s %8s %7s %9s %10s %10s\n", "page", "ms", "settled", "status", "bytes", "Pss max kB",
                "sum HWM kB");
    int failures = 0;
    for (const std::string& page : pages) {
        PageRenderer renderer(options);
        RenderedPage result;
        long peakPss = 0;
        std::map<int, long> hwm;
        QEventLoop loop;
        QTimer sampler;
        sampler.setInterval(50);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const pid_t group = renderer.BrowserProcess();
            if (group <= 0) return;
            long pss = 0;
            for (const int pid : Group(group)) {
                const std::string base = "/proc/" + std::to_string(pid);
                pss += Field(base + "/smaps_rollup", "Pss");
                hwm[pid] = std::max(hwm[pid], Field(base + "/status", "VmHWM"));
            }
            peakPss = std::max(peakPss, pss);
        });
        sampler.start();
        renderer.Start("http://127.0.0.1:" + std::to_string(port) + "/" + page, [&](const RenderedPage& done) {
            result = done;
            loop.quit();
        });
        loop.exec();
        long sumHwm = 0;
        for (const auto& [pid, kb] : hwm) sumHwm += kb;
        if (!result.Ok()) {
            ++failures;
            std::printf("%-34s failed: %s\n", page.c_str(), result.Error.c_str());
            continue;
        }
        std::printf("%-34s %8lld %8s %7d %9zu %10ld %10ld\n", page.c_str(),
                    static_cast<long long>(result.Elapsed.count()), result.Settled ? "yes" : "no", result.HttpStatus,
                    result.Document.size(), peakPss, sumHwm);
        std::fflush(stdout);
    }
    server.stop();
    serving.join();
    return failures == 0 ? 0 : 1;
}
