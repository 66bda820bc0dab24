// Helpers of the libFuzzer programs whose readers take a path: the input is written to a file in the
// working folder (scripts/fuzz.sh gives each program a scratch folder of its own), and boxes are answered by
// the scripted mode, so that nothing waits for a person.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/script.h"

// Writes the input bytes to name in the working folder and returns the path.
inline std::string FuzzInputFile(const uint8_t* data, size_t size, const std::string& name = "fuzz-input.dat") {
    std::ofstream(name, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  std::streamsize(size));
    return name;
}

// Answers every box without a person (Cancel, No or OK), silently, and forgets what earlier inputs showed.
inline void FuzzScriptedMode() {
    if (!TScript::IsActive()) {
        TScript::SetFailureHandler([](const std::string&) {});
        TScript::Begin();
    }
    TScript::ClearTranscript();
}

// Forgets the answers an input left unused (a file refused before the questions that take them) and what the
// script recorded, so that the next input starts from an empty script.
inline void FuzzForgetAnswers() {
    TScript::End();
    TScript::Begin();
}
