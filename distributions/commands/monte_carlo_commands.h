// The dialogues of the two Monte Carlo commands of the Statistics popup: the questions, the values offered,
// the order of the calls into the Monte Carlo engine (distributions/monte_carlo.h) and the clean-up. The
// engine is reached through a table of entry points so that the dialogues can be driven without a run.
#pragma once

class TXLAWindow;

struct TMonteCarloEntryPoints {
    void (*run)(TXLAWindow*, int nIt, float level, const char* fileName, bool writeEach);
    void (*showBands)(float level);
    void (*runSw)(TXLAWindow*, int nIt, float level, float sFrom, float sTo, const char* fileName,
                  bool writeEach);
    void (*reportSw)(TXLAWindow*, float sFrom, float sTo, float level);
    void (*end)(TXLAWindow*);
};

// The engine's own entry points.
TMonteCarloEntryPoints MonteCarloEngine();
// Installs other entry points (tests); returns the previous ones.
TMonteCarloEntryPoints SetMonteCarloEntryPoints(const TMonteCarloEntryPoints& entryPoints);
