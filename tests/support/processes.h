#pragma once

// The processes of this machine as /proc tells them, for the tests that check that what a
// program started is gone.

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

struct ProcessEntry {
    pid_t Pid = 0;
    std::string State;  // "R", "S", ..., "Z" for a zombie, "X" for a dead one
    long Parent = 0;
    long Group = 0;
};

// Every process, from /proc/PID/stat; one that ends while it is read is left out.
inline std::vector<ProcessEntry> Processes() {
    std::vector<ProcessEntry> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The command's name, in brackets, may hold anything: the fields follow its last ")".
        const auto close = text.rfind(')');
        if (close == std::string::npos || close + 2 > text.size()) continue;
        ProcessEntry process;
        process.Pid = static_cast<pid_t>(std::stol(name));
        std::istringstream rest(text.substr(close + 2));
        rest >> process.State >> process.Parent >> process.Group;
        if (rest) found.push_back(process);
    }
    return found;
}

inline bool IsLive(const ProcessEntry& process) {
    return process.State != "Z" && process.State != "X";
}

// The live processes of a process group.
inline std::vector<pid_t> LiveInGroup(pid_t group) {
    std::vector<pid_t> found;
    for (const ProcessEntry& process : Processes())
        if (process.Group == group && IsLive(process)) found.push_back(process.Pid);
    return found;
}

// The live children of a process.
inline std::vector<pid_t> LiveChildrenOf(pid_t parent) {
    std::vector<pid_t> found;
    for (const ProcessEntry& process : Processes())
        if (process.Parent == parent && IsLive(process)) found.push_back(process.Pid);
    return found;
}
