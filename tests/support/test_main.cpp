// Entry point of every test program. CTest runs the cases of one program as parallel processes that
// share the program's working folder, so each process works in a scratch folder of its own; the
// folder is removed when every test passed and kept for inspection otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    namespace fs = std::filesystem;
    const fs::path base = fs::current_path();
    const fs::path scratch = base / ("run-" + std::to_string(static_cast<long>(getpid())));
    std::error_code ec;
    fs::create_directories(scratch, ec);
    if (!ec) fs::current_path(scratch, ec);
    const int result = RUN_ALL_TESTS();
    if (!ec) {
        fs::current_path(base, ec);
        if (result == 0) fs::remove_all(scratch, ec);
    }
    return result;
}
