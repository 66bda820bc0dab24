// The RIFF/WAVE files of the program's "sounds" folder: 8- or 16-bit PCM samples, read into memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct CWave {
    int nChannels = 0;
    int nRate = 0; // frames per second
    int nBits = 0; // 8 or 16
    std::vector<char> data;
};

// Reads a wave file from its bytes: the chunks are walked from the first after the header (a chunk size is
// taken at its word, an odd one padded, a chunk that claims more bytes than remain ends the walk), the
// "fmt " chunk must say PCM and the "data" chunk gives the samples (cut at the end of the bytes). False for
// anything else: no RIFF/WAVE header, no format or no samples, another sample width, 0 or more than 8
// channels, no rate.
bool ParseWave(const unsigned char* bytes, std::size_t size, CWave& w);

// The same from the file at path; false when it cannot be read.
bool ReadWaveFile(const std::string& path, CWave& w);
