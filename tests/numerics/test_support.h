// Helpers shared by the numerics tests: a recorder for the error box and scratch files.
#pragma once

#include "numerics/error_box.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tolvex_test {

struct RecordedBox {
    std::string text;
    int fatal;
};

inline std::vector<RecordedBox>& RecordedBoxes() {
    static std::vector<RecordedBox> boxes;
    return boxes;
}

inline void RecordBox(const char* text, int fatal) {
    RecordedBoxes().push_back({text, fatal});
}

// Installs the recorder for the lifetime of the object and restores the previous handler afterwards.
class ErrorBoxRecorder {
  public:
    ErrorBoxRecorder() {
        RecordedBoxes().clear();
        previous_ = SetErrorBoxHandler(&RecordBox);
    }
    ~ErrorBoxRecorder() { SetErrorBoxHandler(previous_); }
    ErrorBoxRecorder(const ErrorBoxRecorder&) = delete;
    ErrorBoxRecorder& operator=(const ErrorBoxRecorder&) = delete;

    const std::vector<RecordedBox>& Boxes() const { return RecordedBoxes(); }
    size_t Count() const { return RecordedBoxes().size(); }
    std::string Text(size_t i = 0) const {
        return i < RecordedBoxes().size() ? RecordedBoxes()[i].text : std::string();
    }

  private:
    ErrorBoxHandler previous_;
};

inline void WriteText(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A path in a folder that does not exist, so that opening it for reading or writing fails.
inline const char* UnopenablePath() {
    return "no_such_folder/and_no_file.txt";
}

} // namespace tolvex_test
