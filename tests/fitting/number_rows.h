// Tests of files of number rows: each line's whitespace-separated numbers.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::vector<float>> ReadNumberRows(const std::string& path) {
    std::vector<std::vector<float>> rows;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<float> row;
        for (float v; fields >> v;)
            row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}
