// A running hash of what a drawing is made from, to tell whether a picture drawn before is still right.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "numerics/cvector.h"
#include "platform/dc.h"

class TPlotFingerprint {
  public:
    template <typename T> void Add(const T& v) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes)
            nHash = (nHash ^ b) * 0x100000001b3ull;
    }
    void Add(const std::string& text) {
        Add(text.size());
        for (char c : text)
            Add(c);
    }
    void Add(const TFont& f) {
        Add(f.nHeight), Add(f.nEscapement), Add(f.nWeight), Add(f.bItalic), Add(int(f.family)), Add(f.sFace);
    }
    void AddValues(const CVector* v) {
        if (!v || !v->pfData) {
            Add(-1);
            return;
        }
        Add(v->nCount);
        // Four lanes side by side (a million values are hashed for a repaint), folded in at the end.
        std::uint64_t lanes[4] = {nHash, nHash ^ 1u, nHash ^ 2u, nHash ^ 3u};
        unsigned k = 0;
        for (; k + 4 <= v->nCount; k += 4)
            for (unsigned j = 0; j < 4; ++j) {
                std::uint32_t w;
                std::memcpy(&w, &v->pfData[k + j], sizeof w);
                lanes[j] = (lanes[j] ^ w) * 0x100000001b3ull;
            }
        for (; k < v->nCount; ++k) {
            std::uint32_t w;
            std::memcpy(&w, &v->pfData[k], sizeof w);
            lanes[0] = (lanes[0] ^ w) * 0x100000001b3ull;
        }
        for (std::uint64_t lane : lanes)
            nHash = (nHash ^ lane) * 0x100000001b3ull;
    }
    std::uint64_t Value() const { return nHash; }

  private:
    std::uint64_t nHash = 0xcbf29ce484222325ull;
};
