// The header of one scan: what the scan file's description and header lines say about the cell
// at the moment of the scan, plus the file's time stamps taken when it was read.
//
// The record is packed (219 bytes, no padding) and plain data: it is copied with memcpy, kept in
// 1-based arrays (pScanHeaders[1..nScans]) and handed to the Lamm solver, which reads dTime,
// dOmega2t and fRotorSpeed of its output records and may rewrite fRotorSpeed.
// The fields are unaligned: copy a field before binding it to a reference (std::max, push_back, gtest's
// EXPECT_EQ all take references; write EXPECT_EQ(+h.nCell, 1)).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// A file time: 100-ns intervals since 1601-01-01 UTC, split into two 32-bit halves.
struct ScanFileTime {
    uint32_t nLow;
    uint32_t nHigh;
};

struct ScanHeader {
    char szDescription[100];      // line 1 as kept (at most 99 characters), zero-terminated
    char cType;                   // type letter R, W, I, V, P, F (electrophoresis data stored as R)
    int32_t nCell;                // cell number
    float fTemperature;           // C
    float fRotorSpeed;            // rpm
    double dTime;                 // s; the time used by all analyses
    double dOmega2t;              // w^2t, rad^2/s
    float fWavelength;            // nm (W and V scans: a radius, cm)
    int32_t nReplicates;          // last header number; >= 2 lets the third column be kept
    float fMeniscus;              // number before " - meniscus" in the file, 0 when absent
    int32_t nPoints;              // number of data points kept
    double dRecordedTime;         // recorded elapsed time, s (the time the writer writes)
    double dTimeAsRead;           // elapsed time exactly as read, s
    double dAccelerationRate;     // rotor acceleration of the initial ramp, rpm/s (1e6: no ramp)
    double dAccelerationDuration; // duration of the initial ramp, s
    char bTimeStampTagged;        // description holds "[TIMESTAMP CORRECTED" or "[T OK]"
    ScanFileTime ftCreation;      // file times when read
    ScanFileTime ftLastAccess;
    ScanFileTime ftLastWrite;
    int32_t bFileTimesValid; // 1 when the three file times were read (and are restored on rewrite)
    char bFluorescence;      // 1 for an F scan
    float fVoltage;          // fluorescence detector voltage
    int32_t nGain;           // fluorescence gain
    int32_t nRange;          // fluorescence range
};

#pragma pack(pop)

static_assert(sizeof(ScanFileTime) == 8);
static_assert(sizeof(ScanHeader) == 219, "ScanHeader is a packed 219-byte record");
static_assert(offsetof(ScanHeader, cType) == 100);
static_assert(offsetof(ScanHeader, nCell) == 101);
static_assert(offsetof(ScanHeader, fTemperature) == 105);
static_assert(offsetof(ScanHeader, fRotorSpeed) == 109);
static_assert(offsetof(ScanHeader, dTime) == 113);
static_assert(offsetof(ScanHeader, dOmega2t) == 121);
static_assert(offsetof(ScanHeader, fWavelength) == 129);
static_assert(offsetof(ScanHeader, nReplicates) == 133);
static_assert(offsetof(ScanHeader, fMeniscus) == 137);
static_assert(offsetof(ScanHeader, nPoints) == 141);
static_assert(offsetof(ScanHeader, dRecordedTime) == 145);
static_assert(offsetof(ScanHeader, dTimeAsRead) == 153);
static_assert(offsetof(ScanHeader, dAccelerationRate) == 161);
static_assert(offsetof(ScanHeader, dAccelerationDuration) == 169);
static_assert(offsetof(ScanHeader, bTimeStampTagged) == 177);
static_assert(offsetof(ScanHeader, ftCreation) == 178);
static_assert(offsetof(ScanHeader, ftLastAccess) == 186);
static_assert(offsetof(ScanHeader, ftLastWrite) == 194);
static_assert(offsetof(ScanHeader, bFileTimesValid) == 202);
static_assert(offsetof(ScanHeader, bFluorescence) == 206);
static_assert(offsetof(ScanHeader, fVoltage) == 207);
static_assert(offsetof(ScanHeader, nGain) == 211);
static_assert(offsetof(ScanHeader, nRange) == 215);
