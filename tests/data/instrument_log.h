// The "saved" times of the real run's instrument log (cell4abs.log), which the time-stamp tests give the
// copies of the real scans as their file times.
#pragma once

#include <ctime>
#include <fstream>
#include <map>
#include <regex>
#include <string>

// s since 1970 (the log's local times read as UTC), by scan number.
inline std::map<int, long long> SavedTimesFromLog(const std::string& logPath) {
    std::map<int, long long> saved;
    std::ifstream in(logPath);
    const std::regex pattern(R"(Scan sequence (\d+) saved (\d\d)/(\d\d)/(\d\d) @ (\d\d):(\d\d):(\d\d))");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, pattern)) continue;
        std::tm t{};
        t.tm_mon = std::stoi(m[2]) - 1;
        t.tm_mday = std::stoi(m[3]);
        t.tm_year = 100 + std::stoi(m[4]);
        t.tm_hour = std::stoi(m[5]);
        t.tm_min = std::stoi(m[6]);
        t.tm_sec = std::stoi(m[7]);
        saved[std::stoi(m[1])] = timegm(&t);
    }
    return saved;
}
