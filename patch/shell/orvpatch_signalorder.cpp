// The block processing of the sound patch behind process(): block entry, the
// fixed signal order of the graph and block exit.
//
// The signal order reads top to bottom, one line per step. Each step's output
// carries the name of its step (sig001 .. sig477); steps that only observe a
// signal produce none. A signal lives in a pool buffer from its step to the
// last step that reads it, and no step writes over a block it also reads. The
// curve ramps are computed together before the first of their steps, so each
// has a block of its own, which no step writes.
// Control values reach the graph only between blocks (ramps, message-to-signal
// readers, phase resets, the scalar inlets), so nothing here changes while the
// steps run. Six of the seven block stores are read before they are written
// and carry their signal into the next block: those feedback paths lag by
// exactly one block, whatever its length.
#include "patch/shell/orvpatch.h"

#include "patch/mapping/ORVSubpatcher_09.h"
#include "patch/shell/SignalOrder.h"
#include "patch/shell/Subpatchers.h"

#include <algorithm>

namespace ORV
{

void orvpatch::processHostBlock (double* host1, double* host2, std::int64_t n)
{
    // Before the first preparation nothing is sized to run the graph over.
    if (! buffersAllocated || maxBlockSize <= 0)
    {
        clearBlock (host1, n);
        clearBlock (host2, n);
        return;
    }

    // A host block longer than prepared runs as consecutive chunks of at most
    // the prepared size, each a block of its own in time.
    const EngineInterface* engine = getLinkedEngine();
    const MillisecondTime engineTime = engine == nullptr ? 0.0 : engine->getCurrentTime();
    const std::int64_t chunkLimit = static_cast<std::int64_t> (maxBlockSize);
    std::int64_t done = 0;
    do
    {
        const std::int64_t length = std::min (n - done, chunkLimit);
        const MillisecondTime start =
            done == 0 ? engineTime : engineTime + samplePeriod * 1000.0 * static_cast<double> (done);
        processBlockChunk (host1 == nullptr ? nullptr : host1 + done, host2 == nullptr ? nullptr : host2 + done, length,
                           start);
        done += length;
    } while (done < n);
}

void orvpatch::processBlockChunk (double* output1, double* output2, std::int64_t n, MillisecondTime startTime)
{
    // Block entry.
    blockSize = n;
    setCurrentTime (startTime);
    // A missing output channel is written into the dummy block instead.
    runSignalOrder (output1 != nullptr ? output1 : dummyBuffer, output2 != nullptr ? output2 : dummyBuffer, n);

    // Block exit.
    advanceTransport();
    sampleCounter += blockSize;
}

void orvpatch::processSubpatcher_09 (std::int64_t n)
{
    if (subpatcher_09 != nullptr)
        subpatcher_09->process (nullptr, 0, nullptr, 0, n);
}

void orvpatch::processSubpatcher_10 (const double* a, const double* b, double* out1, double* out2, std::int64_t n)
{
    const double* inputs[] = { a, b };
    double* outputs[] = { out1, out2 };
    if (subpatcher_10 != nullptr)
        subpatcher_10->process (inputs, 2, outputs, 2, n);
}

void orvpatch::processSubpatcher_11 (const double* a, const double* b, const double* c, double* out, std::int64_t n)
{
    const double* inputs[] = { a, b, c };
    double* outputs[] = { out };
    if (subpatcher_11 != nullptr)
        subpatcher_11->process (inputs, 3, outputs, 1, n);
}

void orvpatch::processSubpatcher_12 (const double* a, const double* b, double* out, std::int64_t n)
{
    const double* inputs[] = { a, b };
    double* outputs[] = { out };
    if (subpatcher_12 != nullptr)
        subpatcher_12->process (inputs, 2, outputs, 1, n);
}

void orvpatch::runOscillatorRecursions (const double* tenth, const double* eleventh, const double* twelfth, std::int64_t n)
{
    OscillatorSubpatch::runRecursionsTogether (subpatcher_10 != nullptr ? &subpatcher_10->core : nullptr, tenth,
                                               subpatcher_11 != nullptr ? &subpatcher_11->core : nullptr, eleventh,
                                               subpatcher_12 != nullptr ? &subpatcher_12->core : nullptr, twelfth, n);
}

void orvpatch::storeFinite (SignalStore& store, const double* in, std::int64_t n)
{
    store.writeFiniteOnly (in, n);
}

void orvpatch::runSignalOrder (double* out1, double* out2, std::int64_t n)
{
    const GraphTime t = graphTime();
    GraphEvents* const ev = this;
    const double sr = sampleRate;
    const double* const zero = zeroBuffer;
    double* const dummy = dummyBuffer;

    double* pool[numSignalPoolBuffers];
    for (int i = 0; i < numSignalPoolBuffers; ++i)
        pool[i] = signalPool[static_cast<std::size_t> (i)].data();
    double* rampOut[numCurveRamps];
    for (int i = 0; i < numCurveRamps; ++i)
        rampOut[i] = curveRampBlocks[static_cast<std::size_t> (i)].data();

    // The top-level oscillators read the shared cosine table, once it holds a whole cycle.
    const double* sinus = sineViews[0] && sineViews[0]->getData() != nullptr && sineViews[0]->getSize() >= sineTableSize
                              ? sineViews[0]->getData()
                              : nullptr;
    for (SineOscillator& oscillator : sineOscillators)
        oscillator.bindTable (sinus);
    // Stage 1: sources and control signals.
    // 2, 7 and 90 run in one loop with 30, by 30's line: phasors report no
    // events, nothing reads their outputs before 30 (2's and 7's are first read
    // at 284 and 289), and sig001 and sig006 keep blocks of their own until then.
    /* 001 */ double* const sig001 = pool[125]; linearRamp (1).perform (sig001, n, t, ev);
    /* 002 */ double* const sig002 = pool[1];
    /* 003 */ double* const sig003 = pool[2]; linearRamp (2).perform (sig003, n, t, ev);
    /* 004 */ processSubpatcher_09 (n);
    /* 005 */ double* const sig005 = pool[3]; linearRamp (3).perform (sig005, n, t, ev);
    /* 006 */ double* const sig006 = pool[126]; inlineMultiply (sig001, sig005, sig006, n);
    /* 007 */ double* const sig007 = pool[0];
    /* 008 */ double* const sig008 = pool[3]; linearRamp (4).perform (sig008, n, t, ev);
    /* 009 */ double* const sig009 = pool[4]; linearRamp (5).perform (sig009, n, t, ev);
    /* 010 */ double* const sig010 = pool[5]; inlineAdd (sig008, sig009, sig010, n);
    /* 011 */ double* const sig011 = pool[6]; inlineGain (sig010, 0.33, sig011, n);
    /* 012 */ double* const sig012 = pool[5]; linearRamp (6).perform (sig012, n, t, ev);
    /* 013 */ double* const sig013 = pool[7]; messageToSignal (1).perform (sig013, n);
    /* 014 */ double* const sig014 = pool[8]; inlineOffset (sig013, 1.0, sig014, n);
    /* 015 */ double* const sig015 = pool[7]; inlineAtan (sig014, sig015, n);
    /* 016 */ double* const sig016 = pool[9]; inlineReciprocal (sig015, sig016, n);
    /* 017 */ double* const sig017 = pool[7]; messageToSignal (2).perform (sig017, n);
    /* 018 */ double* const sig018 = pool[10]; messageToSignal (3).perform (sig018, n);
    /* 019 */ double* const sig019 = pool[11]; inlineGain (sig018, 0.9, sig019, n);
    /* 020 */ double* const sig020 = pool[12]; linearRamp (7).perform (sig020, n, t, ev);
    /* 021 */ double* const sig021 = pool[13]; linearRamp (8).perform (sig021, n, t, ev);
    /* 022 */ double* const sig022 = pool[14]; inlineClip (sig021, 0.01, 19.0, sig022, n);
    /* 023 */ double* const sig023 = pool[15]; linearRamp (9).perform (sig023, n, t, ev);
    /* 024 */ double* const sig024 = pool[16]; linearRamp (10).perform (sig024, n, t, ev);
    /* 025 */ double* const sig025 = pool[17]; linearRamp (11).perform (sig025, n, t, ev);
    /* 026 */ double* const sig026 = pool[18]; linearRamp (12).perform (sig026, n, t, ev);
    /* 027 */ double* const sig027 = pool[19]; messageToSignal (4).perform (sig027, n);
    /* 028 */ double* const sig028 = pool[20]; inlineMsToSamples (sig027, sr, sig028, n);
    /* 029 */ double* const sig029 = pool[19]; messageToSignal (5).perform (sig029, n);
    // 89 reads a message value, which only changes between blocks: it is read
    // ahead of its place for 30's line. Its block (pool 56) and 90's (pool 57)
    // are not used by any step from here to 89.
    /* 089 */ double* const sig089 = pool[56]; messageToSignal (19).perform (sig089, n);
    /* 030 */ double* const sig030 = pool[21]; Phasor::performTogether ({ phasorTick (1), sig001, phaseResetA, sig002 }, { phasorTick (2), sig006, phaseResetB, sig007 }, { phasorTick (3), sig029, phaseResetC, sig030 }, { phasor_01, sig089, phaseResetD, pool[57] }, n);
    /* 031 */ double* const sig031 = pool[19]; linearRamp (13).perform (sig031, n, t, ev);
    /* 032 */ double* const sig032 = pool[22]; inlineClip (sig031, 20.0, 20000.0, sig032, n);
    /* 033 */ double* const sig033 = pool[19]; linearRamp (14).perform (sig033, n, t, ev);
    /* 034 */ double* const sig034 = pool[23]; messageToSignal (6).perform (sig034, n);
    /* 035 */ double* const sig035 = pool[24]; linearRamp (15).perform (sig035, n, t, ev);
    /* 036 */ double* const sig036 = pool[25]; inlineClip (sig035, 20.0, 20000.0, sig036, n);
    /* 037 */ double* const sig037 = pool[24]; messageToSignal (7).perform (sig037, n);
    /* 038 */ double* const sig038 = pool[26]; numberMonitor (1).perform (sig037, sig038, n, t, ev);
    /* 039 */ double* const sig039 = pool[24]; linearRamp (16).perform (sig039, n, t, ev);
    /* 040 */ double* const sig040 = pool[27]; linearRamp (17).perform (sig040, n, t, ev);
    /* 041 */ double* const sig041 = pool[28]; messageToSignal (8).perform (sig041, n);
    /* 042 */ double* const sig042 = pool[29]; inlineMsToSamples (sig041, sr, sig042, n);
    /* 043 */ double* const sig043 = pool[28]; messageToSignal (9).perform (sig043, n);
    /* 044 */ double* const sig044 = pool[30]; inlineMsToSamples (sig043, sr, sig044, n);
    /* 045 */ double* const sig045 = pool[28]; messageToSignal (10).perform (sig045, n);
    /* 046 */ double* const sig046 = pool[31]; inlineMsToSamples (sig045, sr, sig046, n);
    /* 047 */ double* const sig047 = pool[28]; messageToSignal (11).perform (sig047, n);
    /* 048 */ double* const sig048 = pool[32]; numberMonitor (2).perform (sig047, sig048, n, t, ev);
    /* 049 */ double* const sig049 = pool[28]; inlineAdd (sig038, sig048, sig049, n);
    /* 050 */ double* const sig050 = pool[32]; messageToSignal (12).perform (sig050, n);
    /* 051 */ double* const sig051 = pool[33]; inlineMsToSamples (sig050, sr, sig051, n);
    /* 052 */ double* const sig052 = pool[32]; inlineGain (sig051, 0.6, sig052, n);
    /* 053 */ double* const sig053 = pool[34]; linearRamp (18).perform (sig053, n, t, ev);
    /* 054 */ double* const sig054 = pool[35]; inlineMsToSamples (sig053, sr, sig054, n);
    /* 055 */ double* const sig055 = pool[34]; messageToSignal (13).perform (sig055, n);
    /* 056 */ double* const sig056 = pool[36]; messageToSignal (14).perform (sig056, n);
    /* 057 */ double* const sig057 = pool[37]; inlineAdd (sig056, sig030, sig057, n);
    /* 058 */ double* const sig058 = pool[36]; linearRamp (19).perform (sig058, n, t, ev);
    /* 059 */ double* const sig059 = pool[38]; messageToSignal (15).perform (sig059, n);
    /* 060 */ double* const sig060 = pool[39]; linearRamp (20).perform (sig060, n, t, ev);
    /* 061 */ double* const sig061 = pool[40]; signalOperator_01 (sig030, sig060, sig061, n);
    /* 062 */ scopeMonitor (1).perform (sig061, zero, n, t, ev);
    /* 063 */ double* const sig063 = pool[21]; linearRamp (21).perform (sig063, n, t, ev);
    /* 064 */ double* const sig064 = pool[41]; linearRamp (22).perform (sig064, n, t, ev);
    /* 065 */ double* const sig065 = pool[42]; messageToSignal (16).perform (sig065, n);
    /* 066 */ double* const sig066 = pool[43]; inlineAdd (sig065, sig059, sig066, n);
    /* 067 */ double* const sig067 = pool[42]; linearRamp (23).perform (sig067, n, t, ev);
    /* 068 */ double* const sig068 = pool[44]; signalOperator_01 (sig057, sig067, sig068, n);
    /* 069 */ double* const sig069 = pool[37]; linearRamp (24).perform (sig069, n, t, ev);
    /* 070 */ double* const sig070 = pool[45]; linearRamp (25).perform (sig070, n, t, ev);
    /* 071 */ double* const sig071 = pool[46]; linearRamp (26).perform (sig071, n, t, ev);
    /* 072 */ double* const sig072 = pool[47]; messageToSignal (17).perform (sig072, n);
    /* 073 */ double* const sig073 = pool[48]; messageToSignal (18).perform (sig073, n);
    /* 074 */ double* const sig074 = pool[49]; signalOperator_02 (sig073, sr, sig074, n);
    /* 075 */ double* const sig075 = pool[48]; slide (1).perform (slide_01Target, sig074, sig074, sig075, n);
    /* 076 */ double* const sig076 = pool[49]; signalOperator_03 (sig075, sig076, n);
    /* 077 */ double* const sig077 = pool[50]; signalOperator_04 (sig075, sig077, n);
    /* 078 */ double* const sig078 = pool[51]; signalMultiply (sig033, sig077, sig078, n);
    /* 079 */ double* const sig079 = pool[19]; signalOperator_05 (sig078, sig079, n);
    /* 080 */ double* const sig080 = pool[50]; signalOperator_06 (sig079, sig080, n);
    /* 081 */ double* const sig081 = pool[19]; signalOperator_07 (sig075, sig081, n);
    /* 082 */ double* const sig082 = pool[52]; signalMultiply (sig081, sig026, sig082, n);
    /* 083 */ double* const sig083 = pool[18]; signalOperator_08 (sig075, sig083, n);
    /* 084 */ double* const sig084 = pool[19]; linearRamp (27).perform (sig084, n, t, ev);
    /* 085 */ double* const sig085 = pool[48]; linearRamp (28).perform (sig085, n, t, ev);
    /* 086 */ double* const sig086 = pool[53]; linearRamp (29).perform (sig086, n, t, ev);
    /* 087 */ double* const sig087 = pool[54]; linearRamp (30).perform (sig087, n, t, ev);
    /* 088 */ double* const sig088 = pool[55]; linearRamp (31).perform (sig088, n, t, ev);
    /* 090 */ double* const sig090 = pool[57];   // by 30's line, with 89
    /* 091 */ double* const sig091 = pool[56]; signalOperator_01 (sig090, sig067, sig091, n);
    /* 092 */ double* const sig092 = pool[42]; linearRamp (32).perform (sig092, n, t, ev);
    /* 093 */ double* const sig093 = pool[58]; linearRamp (33).perform (sig093, n, t, ev);
    /* 094 */ double* const sig094 = pool[59]; linearRamp (34).perform (sig094, n, t, ev);
    /* 095 */ double* const sig095 = pool[60]; numberMonitor (3).perform (sig094, sig095, n, t, ev);
    /* 096 */ double* const sig096 = pool[59]; messageToSignal (20).perform (sig096, n);
    /* 097 */ double* const sig097 = pool[61]; linearRamp (35).perform (sig097, n, t, ev);
    /* 098 */ double* const sig098 = pool[62]; linearRamp (36).perform (sig098, n, t, ev);
    /* 099 */ double* const sig099 = pool[63]; linearRamp (37).perform (sig099, n, t, ev);
    /* 100 */ double* const sig100 = pool[64]; messageToSignal (21).perform (sig100, n);
    /* 101 */ double* const sig101 = pool[65]; messageToSignal (22).perform (sig101, n);
    /* 102 */ double* const sig102 = pool[66]; signalAdd (sig090, sig101, sig102, n);
    /* 103 */ double* const sig103 = pool[57]; signalOperator_01 (sig102, sig060, sig103, n);
    /* 104 */ double* const sig104 = pool[39]; messageToSignal (23).perform (sig104, n);
    /* 105 */ double* const sig105 = pool[65]; messageToSignal (24).perform (sig105, n);
    /* 106 */ double* const sig106 = pool[66]; messageToSignal (25).perform (sig106, n);
    /* 107 */ double* const sig107 = pool[67]; linearRamp (38).perform (sig107, n, t, ev);
    /* 108 */ double* const sig108 = pool[68]; messageToSignal (26).perform (sig108, n);
    /* 109 */ double* const sig109 = pool[69]; messageToSignal (27).perform (sig109, n);
    /* 110 */ double* const sig110 = pool[70]; messageToSignal (28).perform (sig110, n);
    /* 111 */ double* const sig111 = pool[71]; linearRamp (39).perform (sig111, n, t, ev);
    /* 112 */ double* const sig112 = pool[72]; linearRamp (40).perform (sig112, n, t, ev);
    /* 113 */ double* const sig113 = pool[73]; messageToSignal (29).perform (sig113, n);
    /* 114 */ double* const sig114 = pool[74]; messageToSignal (30).perform (sig114, n);

    // Stage 2: envelopes, pitch and modulation.
    // The fourteen curve ramps run here side by side, each into its own block;
    // each ramp's step below names that block and reports the ramp's completion.
    CurveRamp::performSideBySide (curveRamps.data(), rampOut, numCurveRamps, n, t);
    /* 115 */ double* const sig115 = rampOut[0]; curveRamp (1).reportCompletion (t, ev);
    /* 116 */ double* const sig116 = pool[76]; signalZeroNonFinite (sig115, sig116, n);
    /* 117 */ double* const sig117 = pool[75]; signalClipUnit (sig116, sig117, n);
    /* 118 */ double* const sig118 = pool[76]; delayLine (4).perform (sig054, sig117, sig118, n);
    /* 119 */ double* const sig119 = rampOut[1]; curveRamp (2).reportCompletion (t, ev);
    /* 120 */ double* const sig120 = pool[77]; signalZeroNonFinite (sig119, sig120, n);
    /* 121 */ double* const sig121 = pool[35]; signalScale (sig120, signalScaleFactor_121, sig121, n);
    // 123 is filtered in one loop with 135, by 135's line: no step in between
    // reads sig123 or writes its block, and sig122 keeps a block of its own.
    /* 122 */ double* const sig122 = pool[122]; signalOperator_09 (sig121, sig122, n);
    /* 123 */ double* const sig123 = pool[35];
    /* 124 */ scopeMonitor (2).perform (sig120, zero, n, t, ev);
    /* 125 */ double* const sig125 = pool[77]; messageToSignal (31).perform (sig125, n);
    /* 126 */ double* const sig126 = rampOut[2]; curveRamp (3).reportCompletion (t, ev);
    /* 127 */ double* const sig127 = pool[79]; signalZeroNonFinite (sig126, sig127, n);
    /* 128 */ double* const sig128 = pool[78]; signalClipUnit (sig127, sig128, n);
    /* 129 */ scopeMonitor (3).perform (sig128, zero, n, t, ev);
    /* 130 */ double* const sig130 = pool[79]; signalMix (sig008, sig009, sig128, sig130, n);
    /* 131 */ double* const sig131 = pool[3]; signalOperator_10 (sig130, sig131, n);
    /* 132 */ double* const sig132 = pool[4]; signalMix (sig020, sig023, sig128, sig132, n);
    /* 133 */ double* const sig133 = pool[12]; signalMix (sig023, sig025, sig128, sig133, n);
    /* 134 */ double* const sig134 = pool[15]; signalOperator_11 (sig128, signalOperator11Low_134, signalOperator11High_134, sig134, n);
    /* 135 */ double* const sig135 = pool[17]; FixedOnePoleLowpass::performPair (fixedOnePoleLowpass (1), sig122, sig123, fixedOnePoleLowpass (2), sig134, sig135, n, sr);
    /* 136 */ double* const sig136 = pool[15]; signalOperator_12 (sig135, sig136, n);
    /* 137 */ double* const sig137 = pool[17]; signalOperator_05 (sig136, sig137, n);
    /* 138 */ double* const sig138 = pool[79]; signalOperator_06 (sig137, sig138, n);
    /* 139 */ double* const sig139 = rampOut[3]; curveRamp (4).reportCompletion (t, ev);
    /* 140 */ double* const sig140 = pool[80]; signalZeroNonFinite (sig139, sig140, n);
    /* 141 */ scopeMonitor (4).perform (sig140, zero, n, t, ev);
    /* 142 */ double* const sig142 = rampOut[4]; curveRamp (5).reportCompletion (t, ev);
    /* 143 */ double* const sig143 = pool[81]; signalZeroNonFinite (sig142, sig143, n);
    /* 144 */ double* const sig144 = pool[17]; signalMultiply (sig143, sig003, sig144, n);
    /* 145 */ double* const sig145 = pool[82]; signalMultiply (sig144, sig083, sig145, n);
    /* 146 */ numberMonitor (4).perform (sig145, dummy, n, t, ev);
    /* 147 */ scopeMonitor (5).perform (sig143, zero, n, t, ev);
    /* 148 */ double* const sig148 = pool[17]; messageToSignal (32).perform (sig148, n);
    /* 149 */ double* const sig149 = pool[83]; signalOperator_13 (signalOperator13Time_149, sr, sig149, n);
    /* 150 */ double* const sig150 = pool[84]; messageToSignal (33).perform (sig150, n);
    /* 151 */ double* const sig151 = pool[85]; signalMultiply (sig140, sig150, sig151, n);
    /* 152 */ double* const sig152 = pool[84]; signalAdd (sig148, sig151, sig152, n);
    /* 153 */ double* const sig153 = pool[86]; signalOperator_13 (signalOperator13Time_153, sr, sig153, n);
    // The three slides towards sig148 run in one loop, by 154's line: the times
    // of 159 and 219 (constants of the rate) are computed before it, each into
    // a block of its own, and nothing writes the blocks of 159 and 219 before
    // their readers.
    /* 156 */ double* const sig156 = pool[90]; signalOperator_13 (signalOperator13Time_156, sr, sig156, n);
    /* 158 */ double* const sig158 = pool[88]; signalOperator_13 (signalOperator13Time_158, sr, sig158, n);
    /* 201 */ double* const sig201 = pool[91]; signalOperator_13 (signalOperator13Time_201, sr, sig201, n);
    /* 218 */ double* const sig218 = pool[92]; signalOperator_13 (signalOperator13Time_218, sr, sig218, n);
    /* 154 */ double* const sig154 = pool[87]; Slide::performTogether ({ slide (2), sig148, sig149, sig153, sig154 }, { slide (3), sig148, sig156, sig158, pool[89] }, { slide (4), sig148, sig201, sig218, pool[98] }, n);
    /* 155 */ double* const sig155 = pool[83]; signalAdd (sig154, sig151, sig155, n);
    /* 157 */ double* const sig157 = pool[87]; linearRamp (41).perform (sig157, n, t, ev);
    // 159 slides in one loop with 154, by 154's line.
    /* 159 */ double* const sig159 = pool[89];
    /* 160 */ double* const sig160 = pool[86]; signalAdd (sig159, sig151, sig160, n);
    /* 161 */ double* const sig161 = pool[88]; signalMix (sig152, sig160, sig157, sig161, n);
    /* 162 */ double* const sig162 = pool[86]; mtof (1).perform (sig161, sig162, n);
    /* 163 */ double* const sig163 = pool[87]; signalOperator_14 (sig162, sr, sig163, n);
    /* 164 */ double* const sig164 = pool[88]; signalMultiply (sig162, sig064, sig164, n);
    /* 165 */ double* const sig165 = rampOut[5]; curveRamp (6).reportCompletion (t, ev);
    /* 166 */ double* const sig166 = pool[89]; signalZeroNonFinite (sig165, sig166, n);
    // 174 to 177 run before 167, so that the fixed one-poles 167 and 177 filter
    // in one loop, by 167's line: they read curve ramp 7's block (sig173, computed
    // with the other ramps above) and report nothing, and no step from 167 to
    // 173 reads what they write; 173 still reports the ramp's completion in place.
    /* 174 */ double* const sig174 = pool[118]; signalScale (rampOut[6], modWheelGainC, sig174, n);
    /* 175 */ double* const sig175 = pool[120]; signalZeroNonFinite (sig174, sig175, n);
    /* 176 */ double* const sig176 = pool[118]; signalClipUnit (sig175, sig176, n);
    /* 167 */ double* const sig167 = pool[41]; FixedOnePoleLowpass::performPair (fixedOnePoleLowpass (3), sig166, sig167, fixedOnePoleLowpass (4), sig176, pool[119], n, sr);
    /* 168 */ double* const sig168 = pool[89]; signalClipUnit (sig167, sig168, n);
    /* 169 */ scopeMonitor (6).perform (sig168, zero, n, t, ev);
    /* 170 */ double* const sig170 = pool[41]; signalAdd (sig128, sig168, sig170, n);
    /* 171 */ double* const sig171 = pool[90]; signalOperator_15 (sig170, sig171, n);
    /* 172 */ scopeMonitor (7).perform (sig171, zero, n, t, ev);
    /* 173 */ [[maybe_unused]] double* const sig173 = rampOut[6]; curveRamp (7).reportCompletion (t, ev);
    /* 177 */ double* const sig177 = pool[119];
    /* 178 */ double* const sig178 = pool[91]; signalMultiply (sig177, sig177, sig178, n);
    /* 179 */ double* const sig179 = pool[92]; signalAdd (sig178, sig177, sig179, n);
    /* 180 */ double* const sig180 = pool[91]; signalOperator_15 (sig179, sig180, n);
    /* 181 */ double* const sig181 = pool[92]; signalAdd (sig177, sig123, sig181, n);
    /* 182 */ double* const sig182 = pool[93]; signalOperator_15 (sig181, sig182, n);
    // 184 is filtered in one loop with 192, by 192's line: no step in between
    // reads sig184 or writes its block, and sig183 keeps a block of its own.
    /* 183 */ double* const sig183 = pool[123]; signalOperator_11 (sig182, signalOperator11Low_183, signalOperator11High_183, sig183, n);
    /* 184 */ double* const sig184 = pool[93];
    /* 185 */ double* const sig185 = pool[92]; signalMix (sig096, sig100, sig177, sig185, n);
    /* 186 */ numberMonitor (5).perform (sig185, dummy, n, t, ev);
    /* 187 */ double* const sig187 = pool[59]; signalMix (sig109, sig108, sig177, sig187, n);
    /* 188 */ double* const sig188 = rampOut[7]; curveRamp (8).reportCompletion (t, ev);
    /* 189 */ double* const sig189 = pool[68]; signalZeroNonFinite (sig188, sig189, n);
    /* 190 */ double* const sig190 = pool[64]; signalScale (sig189, modWheelGainD, sig190, n);
    /* 191 */ double* const sig191 = pool[68]; signalClipUnit (sig190, sig191, n);
    /* 192 */ double* const sig192 = pool[64]; FixedOnePoleLowpass::performPair (fixedOnePoleLowpass (5), sig183, sig184, fixedOnePoleLowpass (6), sig191, sig192, n, sr);
    /* 193 */ scopeMonitor (8).perform (sig192, zero, n, t, ev);
    /* 194 */ double* const sig194 = pool[68]; signalOperator_16 (sig021, sig192, signalOperator16Value_194, sig194, n);
    /* 195 */ double* const sig195 = pool[13]; signalOperator_17 (sig194, sig195, n);
    /* 196 */ double* const sig196 = pool[68]; signalMix (sig104, sig107, sig192, sig196, n);
    /* 197 */ double* const sig197 = pool[39]; signalAdd (sig192, sig128, sig197, n);
    /* 198 */ double* const sig198 = pool[67]; signalOperator_15 (sig197, sig198, n);
    /* 199 */ double* const sig199 = pool[39]; signalMix (sig105, sig106, sig198, sig199, n);
    /* 200 */ double* const sig200 = pool[65]; signalOperator_18 (sig199, sig200, n);
    /* 202 */ double* const sig202 = pool[67]; linearRamp (42).perform (sig202, n, t, ev);
    /* 203 */ double* const sig203 = pool[69]; signalScale (sig202, modWheelGainB, sig203, n);
    /* 204 */ double* const sig204 = pool[67]; signalMix (sig152, sig155, sig203, sig204, n);
    /* 205 */ double* const sig205 = pool[69]; mtof (2).perform (sig204, sig205, n);
    /* 206 */ double* const sig206 = pool[67]; signalOperator_14 (sig205, sr, sig206, n);
    /* 207 */ double* const sig207 = pool[83]; signalScale (sig205, modWheelGain, sig207, n);
    /* 208 */ double* const sig208 = pool[94]; signalScale (sig207, signalScaleFactor_208, sig208, n);
    /* 209 */ double* const sig209 = pool[95]; signalScale (sig207, signalScaleFactor_209, sig209, n);
    /* 210 */ double* const sig210 = rampOut[8]; curveRamp (9).reportCompletion (t, ev);
    /* 211 */ numberMonitor (6).perform (sig210, dummy, n, t, ev);
    /* 212 */ double* const sig212 = pool[96]; signalZeroNonFinite (sig210, sig212, n);
    /* 213 */ scopeMonitor (9).perform (sig212, zero, n, t, ev);
    /* 214 */ double* const sig214 = pool[83]; signalMultiply (sig212, sig083, sig214, n);
    /* 215 */ double* const sig215 = pool[97]; signalMultiply (sig214, sig012, sig215, n);
    /* 216 */ double* const sig216 = pool[83]; signalMultiply (sig212, sig083, sig216, n);
    /* 217 */ numberMonitor (7).perform (sig216, dummy, n, t, ev);
    // 219 slides in one loop with 154, by 154's line.
    /* 219 */ double* const sig219 = pool[98];
    /* 220 */ double* const sig220 = pool[17]; signalAdd (sig219, sig151, sig220, n);
    /* 221 */ double* const sig221 = pool[18]; linearRamp (43).perform (sig221, n, t, ev);
    /* 222 */ double* const sig222 = pool[66]; signalMix (sig152, sig220, sig221, sig222, n);
    /* 223 */ double* const sig223 = pool[17]; mtof (3).perform (sig222, sig223, n);
    /* 224 */ double* const sig224 = pool[18]; signalScale (sig223, signalScaleFactor_224, sig224, n);
    /* 225 */ double* const sig225 = pool[66]; signalMultiply (sig224, sig082, sig225, n);
    /* 226 */ double* const sig226 = pool[18]; slide (5).perform (sig225, sig028, sig028, sig226, n);
    /* 227 */ double* const sig227 = pool[20]; signalOperator_19 (sig226, sig227, n);
    /* 228 */ numberMonitor (8).perform (sig227, dummy, n, t, ev);
    /* 229 */ double* const sig229 = pool[18]; signalMultiply (sig223, sig086, sig229, n);
    /* 230 */ double* const sig230 = pool[52]; signalMultiply (sig187, sig223, sig230, n);
    /* 231 */ double* const sig231 = pool[17]; signalOperator_20 (sig230, sig231, n);
    /* 232 */ double* const sig232 = rampOut[9]; curveRamp (10).reportCompletion (t, ev);
    /* 233 */ double* const sig233 = pool[53]; signalZeroNonFinite (sig232, sig233, n);
    /* 234 */ scopeMonitor (10).perform (sig233, zero, n, t, ev);
    /* 235 */ double* const sig235 = pool[52]; signalMix (sig088, sig092, sig233, sig235, n);
    /* 236 */ double* const sig236 = pool[42]; numberMonitor (9).perform (sig235, sig236, n, t, ev);
    /* 237 */ double* const sig237 = rampOut[10]; curveRamp (11).reportCompletion (t, ev);
    /* 238 */ double* const sig238 = pool[55]; signalZeroNonFinite (sig237, sig238, n);
    /* 239 */ double* const sig239 = pool[52]; signalClipUnit (sig238, sig239, n);
    /* 240 */ scopeMonitor (11).perform (sig239, zero, n, t, ev);
    /* 241 */ double* const sig241 = pool[55]; signalOperator_21 (sig239, sig241, n);
    /* 242 */ double* const sig242 = pool[59]; signalMultiply (sig241, sig039, sig242, n);
    /* 243 */ double* const sig243 = pool[24]; signalMix (sig110, sig114, sig239, sig243, n);
    /* 244 */ double* const sig244 = pool[52]; signalMultiply (sig243, sig162, sig244, n);
    /* 245 */ double* const sig245 = pool[24]; signalOperator_22 (sig244, sig245, n);
    /* 246 */ double* const sig246 = rampOut[11]; curveRamp (12).reportCompletion (t, ev);
    /* 247 */ double* const sig247 = pool[55]; signalZeroNonFinite (sig246, sig247, n);
    /* 248 */ double* const sig248 = pool[52]; signalMultiply (sig247, sig003, sig248, n);
    /* 249 */ double* const sig249 = pool[55]; signalOperator_23 (sig248, sig249, n);
    // 274 to 278 run before 250, so that the fixed one-poles 250 and 278 filter
    // in one loop, by 250's line: they read curve ramp 14's block (sig273, computed
    // with the other ramps above) and report nothing, and no step from 250 to
    // 273 reads what they write; 273 still reports the ramp's completion in place.
    /* 274 */ double* const sig274 = pool[114]; signalOperator_29 (rampOut[13], sig274, n);
    /* 275 */ double* const sig275 = pool[115]; signalMultiply (rampOut[13], sig274, sig275, n);
    /* 276 */ double* const sig276 = pool[114]; signalZeroNonFinite (sig275, sig276, n);
    /* 277 */ double* const sig277 = pool[115]; signalScale (sig276, velocityGain, sig277, n);
    /* 250 */ double* const sig250 = pool[52]; FixedOnePoleLowpass::performPair (fixedOnePoleLowpass (7), sig249, sig250, fixedOnePoleLowpass (8), sig277, pool[116], n, sr);
    /* 251 */ scopeMonitor (12).perform (sig250, zero, n, t, ev);
    /* 252 */ scopeMonitor (13).perform (sig250, zero, n, t, ev);
    /* 253 */ snapshot (1).perform (sig250, n, t, ev);
    /* 254 */ double* const sig254 = pool[55]; signalOperator_24 (sig250, sig254, n);
    /* 255 */ double* const sig255 = pool[66]; signalOperator_25 (sig168, sig177, sig254, sig255, n);
    /* 256 */ double* const sig256 = pool[55]; signalOperator_26 (sig255, sig256, n);
    /* 257 */ scopeMonitor (14).perform (sig256, zero, n, t, ev);
    /* 258 */ double* const sig258 = pool[66]; signalMix (sig123, sig250, sig177, sig258, n);
    /* 259 */ double* const sig259 = pool[70]; signalMix (sig208, sig209, sig258, sig259, n);
    /* 260 */ double* const sig260 = pool[66]; signalMultiply (sig259, sig003, sig260, n);
    /* 261 */ double* const sig261 = pool[70]; signalScale (sig260, pitchGain, sig261, n);
    /* 262 */ double* const sig262 = pool[66]; slide (6).perform (sig261, sig044, sig046, sig262, n);
    /* 263 */ double* const sig263 = rampOut[12]; curveRamp (13).reportCompletion (t, ev);
    /* 264 */ double* const sig264 = pool[31]; signalZeroNonFinite (sig263, sig264, n);
    /* 265 */ scopeMonitor (15).perform (sig264, zero, n, t, ev);
    /* 266 */ double* const sig266 = pool[30]; signalMix (sig140, sig264, sig168, sig266, n);
    /* 267 */ double* const sig267 = pool[70]; signalScale (sig266, signalScaleFactor_267, sig267, n);
    /* 268 */ double* const sig268 = pool[30]; signalMultiply (sig205, sig267, sig268, n);
    /* 269 */ double* const sig269 = pool[70]; signalAdd (sig262, sig268, sig269, n);
    /* 270 */ double* const sig270 = pool[30]; signalOperator_27 (sig269, sig270, n);
    /* 271 */ double* const sig271 = pool[66]; signalOperator_28 (sig270, sig271, n);
    /* 272 */ double* const sig272 = pool[70]; delayLine (7).perform (sig093, sig264, sig272, n);
    /* 273 */ [[maybe_unused]] double* const sig273 = rampOut[13]; curveRamp (14).reportCompletion (t, ev);
    /* 278 */ double* const sig278 = pool[116];
    /* 279 */ double* const sig279 = pool[74]; signalOperator_23 (sig278, sig279, n);
    /* 280 */ scopeMonitor (16).perform (sig279, zero, n, t, ev);
    /* 281 */ snapshot (2).perform (sig279, n, t, ev);
    /* 282 */ scopeMonitor (17).perform (sig279, zero, n, t, ev);

    // Stage 3: oscillators, resonators and delay-time modulation.
    /* 283 */ double* const sig283 = pool[58]; blockStore (1).read (sig283, n); // signalStore_01
    /* 284 */ double* const sig284 = pool[80]; signalAdd (sig002, sig283, sig284, n);
    /* 285 */ double* const sig285 = pool[1]; signalScale (sig284, velocityFactor, sig285, n);
    /* 286 */ double* const sig286 = pool[58]; sineOscillator (1).perform (sig285, sig286, dummy, n);
    /* 287 */ double* const sig287 = pool[1]; signalMultiply (sig286, sig112, sig287, n);
    /* 288 */ double* const sig288 = pool[72]; blockStore (2).read (sig288, n); // signalStore_02
    /* 289 */ double* const sig289 = pool[80]; signalAdd (sig007, sig288, sig289, n);
    /* 290 */ double* const sig290 = pool[0]; sineOscillator (2).perform (sig289, sig290, dummy, n);
    /* 291 */ double* const sig291 = pool[72]; signalMultiply (sig290, sig012, sig291, n);
    /* 292 */ double* const sig292 = pool[5]; signalMix (sig286, sig291, sig192, sig292, n);
    /* 293 */ double* const sig293 = pool[64]; signalZeroNonFinite (sig292, sig293, n);
    // 294 and 310 filter sig293 in one loop, by 294's line: 310 reads nothing
    // that 295 to 309 write, and its output keeps a block of its own to 311.
    /* 294 */ double* const sig294 = pool[5]; Resonator::performPair (resonator (1), sig293, sig131, sig195, sig294, resonator (2), sig293, sig011, sig022, pool[110], n, sr);
    /* 295 */ double* const sig295 = pool[3]; signalZeroNonFinite (sig294, sig295, n);
    /* 296 */ double* const sig296 = pool[5]; signalMultiply (sig295, sig132, sig296, n);
    /* 297 */ double* const sig297 = pool[3]; signalOperator_30 (sig296, sig297, n);
    /* 298 */ double* const sig298 = pool[4]; signalAdd (sig068, sig297, sig298, n);
    /* 299 */ double* const sig299 = pool[3]; signalOperator_31 (sig298, sig299, n);
    /* 300 */ double* const sig300 = pool[4]; signalOperator_32 (sig059, sig066, sig299, sig300, n);
    // 304 to 307 run before 301 to 303, none of which they read or which
    // reads them (nor does 308), so that the follower 308 filters beside its
    // leader 301, by 301's line; none of them reports an event or touches a
    // block store. 304 to 309 write over their inputs' buffer in place (sig296
    // and each one's input are read last there), which 301 to 303 leave alone.
    /* 304 */ double* const sig304 = pool[5]; signalAdd (sig091, sig296, sig304, n);
    /* 305 */ double* const sig305 = pool[5]; signalOperator_31 (sig304, sig305, n);
    /* 306 */ double* const sig306 = pool[5]; signalOperator_32 (sig038, sig049, sig305, sig306, n);
    /* 307 */ double* const sig307 = pool[5]; signalScale (sig306, bendGainA, sig307, n);
    /* 301 */ double* const sig301 = pool[3]; OnePoleLowpass::performWithFollower (onePoleLowpass (1), sig300, sig231, sig301, onePoleLowpass (2), sig307, pool[5], n, sr);
    /* 302 */ double* const sig302 = pool[4]; signalOperator_02 (sig301, sr, sig302, n);
    /* 303 */ double* const sig303 = pool[3]; signalMultiply (sig302, sig055, sig303, n);
    /* 308 */ double* const sig308 = pool[5];
    /* 309 */ double* const sig309 = pool[5]; signalOperator_02 (sig308, sr, sig309, n);
    /* 310 */ double* const sig310 = pool[110];
    /* 311 */ double* const sig311 = pool[6]; signalMultiply (sig310, sig133, sig311, n);
    /* 312 */ double* const sig312 = pool[4]; signalAdd (sig061, sig311, sig312, n);
    /* 313 */ double* const sig313 = pool[12]; signalOperator_31 (sig312, sig313, n);
    /* 314 */ double* const sig314 = pool[4]; signalOperator_32 (sig038, sig049, sig313, sig314, n);
    /* 315 */ double* const sig315 = pool[12]; signalScale (sig314, bendGainB, sig315, n);
    // 319 to 321 run before 316 to 318, none of which they read or which
    // reads them (nor does 322), so that the follower 322 filters beside its
    // leader 316, by 316's line; none of them reports an event or touches a
    // block store. 319 to 322 write over sig311's buffer in place (319 reads
    // it last), which 316 to 318 leave alone.
    /* 319 */ double* const sig319 = pool[6]; signalAdd (sig103, sig311, sig319, n);
    /* 320 */ double* const sig320 = pool[6]; signalOperator_31 (sig319, sig320, n);
    /* 321 */ double* const sig321 = pool[6]; signalOperator_32 (sig059, sig066, sig320, sig321, n);
    /* 316 */ double* const sig316 = pool[4]; OnePoleLowpass::performWithFollower (onePoleLowpass (3), sig315, sig227, sig316, onePoleLowpass (4), sig321, pool[6], n, sr);
    /* 317 */ double* const sig317 = pool[12]; signalOperator_02 (sig316, sr, sig317, n);
    /* 318 */ double* const sig318 = pool[4]; signalMultiply (sig317, sig034, sig318, n);
    /* 322 */ double* const sig322 = pool[6];
    /* 323 */ double* const sig323 = pool[12]; signalOperator_02 (sig322, sr, sig323, n);
    /* 324 */ double* const sig324 = pool[6]; signalMix (sig287, sig290, sig177, sig324, n);
    /* 325 */ double* const sig325 = pool[1]; signalMultiply (sig324, sig111, sig325, n);
    /* 326 */ storeFinite (blockStore (1), sig325, n); // signalStore_03
    // 328 filters 327's output in the same loop, sample by sample: 327's line runs both.
    /* 327 */ double* const sig327 = pool[6]; OnePoleLowpass::performPair (onePoleLowpass (5), sig325, sig085, sig327, onePoleLowpass (6), sig327, sig087, pool[13], n, sr);
    /* 328 */ double* const sig328 = pool[13];
    /* 329 */ double* const sig329 = pool[6]; signalMultiply (sig328, sig084, sig329, n);
    /* 330 */ double* const sig330 = pool[1]; signalMultiply (sig329, sig264, sig330, n);
    /* 331 */ double* const sig331 = pool[13]; signalMultiply (sig329, sig272, sig331, n);
    /* 332 */ double* const sig332 = pool[6]; signalMultiply (sig290, sig125, sig332, n);
    /* 333 */ double* const sig333 = pool[0]; signalMix (sig286, sig332, sig168, sig333, n);
    /* 334 */ double* const sig334 = pool[6]; signalMultiply (sig333, sig113, sig334, n);
    /* 335 */ storeFinite (blockStore (2), sig334, n); // signalStore_04

    // Stage 4: feedback conditioning and the oscillator subpatchers.
    /* 336 */ double* const sig336 = pool[0]; blockStore (3).read (sig336, n); // signalStore_05
    // 353 reads its store here, which nothing writes before 469, so that 337
    // and 354 filter in one loop, by 337's line.
    /* 353 */ double* const sig353 = pool[20]; blockStore (5).read (sig353, n); // signalStore_07
    /* 337 */ double* const sig337 = pool[6]; OnePoleLowpass::performPair (onePoleLowpass (7), sig336, sig017, sig337, onePoleLowpass (10), sig353, sig072, pool[17], n, sr);
    /* 354 */ double* const sig354 = pool[17];
    /* 338 */ double* const sig338 = pool[7]; signalOperator_33 (sig336, sig337, sig338, n);
    /* 339 */ double* const sig339 = pool[0]; signalMultiply (sig338, sig014, sig339, n);
    /* 340 */ double* const sig340 = pool[6]; signalOperator_05 (sig339, sig340, n);
    /* 341 */ double* const sig341 = pool[0]; signalMultiply (sig340, sig016, sig341, n);
    // 342 and 343 filter sig341 in one loop: 342's line runs both.
    /* 342 */ double* const sig342 = pool[6]; OnePoleLowpass::performPair (onePoleLowpass (8), sig341, sig019, sig342, onePoleLowpass (9), sig341, sig032, pool[7], n, sr);
    /* 343 */ double* const sig343 = pool[7];
    /* 344 */ double* const sig344 = pool[0]; signalMix (sig342, sig343, sig168, sig344, n);
    /* 345 */ double* const sig345 = pool[6]; signalMultiply (sig344, sig250, sig345, n);
    /* 346 */ double* const sig346 = pool[0]; blockStore (4).read (sig346, n); // signalStore_06
    // 347's line also runs the phasors and morph weights of 364 and 377, in
    // one loop with its own: they read only the frequency blocks sig164 and
    // sig229 (written by 229, not again in this block) and the morph weights,
    // which change between blocks only; the subpatchers keep them in their
    // own buffers. Their table reads, mixes and scopes stay on their lines.
    /* 347 */ double* const sig347a = pool[7]; double* const sig347b = pool[11]; runOscillatorRecursions (sig205, sig164, sig229, n); processSubpatcher_10 (sig205, sig346, sig347a, sig347b, n);
    /* 348 */ double* const sig348 = pool[0]; signalMix (sig347a, sig347b, sig168, sig348, n);
    /* 349 */ double* const sig349 = pool[11]; signalMultiply (sig348, sig058, sig349, n);
    /* 350 */ double* const sig350 = pool[14]; signalMultiply (sig349, sig123, sig350, n);
    /* 351 */ double* const sig351 = pool[11]; signalOperator_34 (sig347a, sig351, n);
    /* 352 */ double* const sig352 = pool[7]; signalOperator_32 (sig177, sig168, sig351, sig352, n);
    /* 355 */ double* const sig355 = pool[19]; signalOperator_33 (sig353, sig354, sig355, n);
    /* 356 */ double* const sig356 = pool[11]; signalMultiply (sig355, sig014, sig356, n);
    /* 357 */ double* const sig357 = pool[8]; signalOperator_05 (sig356, sig357, n);
    /* 358 */ double* const sig358 = pool[11]; signalMultiply (sig357, sig016, sig358, n);
    // 359 and 360 filter sig358 in one loop: 359's line runs both.
    /* 359 */ double* const sig359 = pool[8]; OnePoleLowpass::performPair (onePoleLowpass (11), sig358, sig018, sig359, onePoleLowpass (12), sig358, sig036, pool[9], n, sr);
    /* 360 */ double* const sig360 = pool[9];
    /* 361 */ double* const sig361 = pool[10]; signalMix (sig359, sig360, sig256, sig361, n);
    /* 362 */ double* const sig362 = pool[8]; signalMultiply (sig361, sig279, sig362, n);
    /* 363 */ double* const sig363 = pool[9]; blockStore (6).read (sig363, n); // signalStore_08
    /* 364 */ double* const sig364 = pool[10]; processSubpatcher_11 (sig164, sig363, sig071, sig364, n);
    /* 365 */ double* const sig365 = pool[9]; signalMultiply (sig364, sig003, sig365, n);
    /* 366 */ double* const sig366 = pool[2]; onePoleLowpass (13).perform (sig365, sig185, sig366, n, sr);
    /* 367 */ double* const sig367 = pool[10]; signalMultiply (sig366, sig063, sig367, n);
    /* 368 */ double* const sig368 = pool[11]; signalMultiply (sig367, sig233, sig368, n);
    /* 369 */ double* const sig369 = pool[10]; signalMix (sig350, sig368, sig117, sig369, n);
    /* 370 */ double* const sig370 = pool[17]; signalMix (sig350, sig368, sig118, sig370, n);
    /* 371 */ double* const sig371 = pool[11]; signalMix (sig348, sig366, sig212, sig371, n);
    /* 372 */ double* const sig372 = pool[14]; onePoleLowpass (14).perform (sig371, sig098, sig372, n, sr);
    /* 373 */ double* const sig373 = pool[11]; signalMultiply (sig372, sig215, sig373, n);
    /* 374 */ storeFinite (blockStore (7), sig373, n); // signalStore_09
    /* 375 */ scopeMonitor (18).perform (sig365, zero, n, t, ev);
    /* 376 */ double* const sig376 = pool[9]; blockStore (7).read (sig376, n); // signalStore_10
    /* 377 */ double* const sig377 = pool[11]; processSubpatcher_12 (sig229, sig376, sig377, n);
    /* 378 */ double* const sig378 = pool[9]; signalMultiply (sig377, sig352, sig378, n);
    /* 379 */ double* const sig379 = pool[7]; signalMultiply (sig378, sig264, sig379, n);
    /* 380 */ double* const sig380 = pool[11]; signalMultiply (sig379, sig070, sig380, n);
    /* 381 */ double* const sig381 = pool[7]; signalOperator_25 (sig330, sig380, sig370, sig381, n);
    /* 382 */ double* const sig382 = pool[1]; signalOperator_05 (sig381, sig382, n);
    /* 383 */ double* const sig383 = pool[7]; signalOperator_35 (sig382, sig383, n);
    // 384 is filtered in one loop with 396, by 396's line: no step in between
    // reads sig384, or writes its block or those of its inputs.
    /* 384 */ double* const sig384 = pool[1];
    /* 385 */ double* const sig385 = pool[14]; signalAdd (sig383, sig362, sig385, n);

    // Stage 5: delay lines.
    /* 386 */ double* const sig386 = pool[8]; delayLine (1).perform (sig318, sig385, sig386, n);
    /* 387 */ double* const sig387 = pool[4]; delayLine (3).perform (sig303, sig385, sig387, n);
    /* 388 */ double* const sig388 = pool[3]; signalMix (sig386, sig387, sig128, sig388, n);
    /* 389 */ double* const sig389 = pool[4]; delayLine (2).perform (sig206, sig385, sig389, n);
    /* 390 */ double* const sig390 = pool[8]; signalOperator_30 (sig389, sig390, n);
    /* 391 */ double* const sig391 = pool[4]; signalMix (sig388, sig390, sig236, sig391, n);
    /* 392 */ storeFinite (blockStore (3), sig391, n); // signalStore_11
    /* 393 */ double* const sig393 = pool[3]; signalOperator_25 (sig369, sig331, sig380, sig393, n);
    /* 394 */ double* const sig394 = pool[8]; signalOperator_05 (sig393, sig394, n);
    /* 395 */ double* const sig395 = pool[3]; signalOperator_35 (sig394, sig395, n);
    /* 396 */ double* const sig396 = pool[8]; OnePoleLowpass::performPair (onePoleLowpass (15), sig383, sig024, sig384, onePoleLowpass (16), sig395, sig024, sig396, n, sr);
    /* 397 */ double* const sig397 = pool[10]; signalAdd (sig395, sig345, sig397, n);
    /* 398 */ double* const sig398 = pool[6]; delayLine (6).perform (sig309, sig397, sig398, n);
    /* 399 */ double* const sig399 = pool[5]; delayLine (5).perform (sig163, sig397, sig399, n);
    /* 400 */ double* const sig400 = pool[11]; delayLine (8).perform (sig323, sig397, sig400, n);
    /* 401 */ double* const sig401 = pool[10]; signalMix (sig398, sig400, sig171, sig401, n);
    /* 402 */ double* const sig402 = pool[6]; signalMix (sig401, sig399, sig095, sig402, n);
    /* 403 */ double* const sig403 = pool[5]; signalAdd (sig402, sig391, sig403, n);
    /* 404 */ double* const sig404 = pool[10]; signalOperator_15 (sig403, sig404, n);
    /* 405 */ double* const sig405 = pool[5]; signalMix (sig404, sig402, sig200, sig405, n);

    // Stage 6: output stage.
    /* 406 */ double* const sig406 = pool[11]; signalMultiply (sig405, sig136, sig406, n);
    /* 407 */ double* const sig407 = pool[5]; signalOperator_05 (sig406, sig407, n);
    /* 408 */ double* const sig408 = pool[11]; signalMultiply (sig407, sig138, sig408, n);
    // 417 to 420 run before 409, as none of them reads what 409 to 416 write
    // nor the other way round, so that one-pole 18 (421) filters in one loop
    // with 17 (409), whose coefficient at each sample it takes, by 409's line,
    // and the limiters 410 and 422 run in one loop, by 410's line.
    /* 417 */ double* const sig417 = pool[112]; signalMix (sig404, sig391, sig199, sig417, n);
    /* 418 */ double* const sig418 = pool[4]; signalMultiply (sig417, sig136, sig418, n);
    /* 419 */ double* const sig419 = pool[112]; signalOperator_05 (sig418, sig419, n);
    /* 420 */ double* const sig420 = pool[4]; signalMultiply (sig419, sig138, sig420, n);
    /* 409 */ double* const sig409 = pool[5]; OnePoleLowpass::performWithFollower (onePoleLowpass (17), sig408, sig196, sig409, onePoleLowpass (18), sig420, pool[112], n, sr);
    /* 421 */ double* const sig421 = pool[112];
    /* 410 */ double* const sig410 = pool[11]; Limiter::performPair (limiter (1), sig409, sig410, limiter (2), sig421, pool[113], n);
    /* 422 */ double* const sig422 = pool[113];
    /* 411 */ double* const sig411 = pool[5]; signalAdd (sig396, sig395, sig411, n);
    /* 412 */ double* const sig412 = pool[3]; signalMix (sig411, sig410, sig242, sig412, n);
    /* 413 */ double* const sig413 = pool[5]; signalMultiply (sig412, sig078, sig413, n);
    /* 414 */ double* const sig414 = pool[3]; signalOperator_36 (sig413, sig414, n);
    /* 415 */ double* const sig415 = pool[5]; signalOperator_05 (sig414, sig415, n);
    /* 416 */ double* const sig416 = pool[3]; signalMultiply (sig415, sig080, sig416, n);
    /* 423 */ double* const sig423 = pool[5]; signalAdd (sig384, sig422, sig423, n);
    /* 424 */ double* const sig424 = pool[1]; signalMix (sig383, sig423, sig242, sig424, n);
    /* 425 */ double* const sig425 = pool[5]; signalMultiply (sig424, sig078, sig425, n);
    /* 426 */ double* const sig426 = pool[1]; signalOperator_05 (sig425, sig426, n);
    /* 427 */ double* const sig427 = pool[5]; signalMultiply (sig426, sig080, sig427, n);
    /* 428 */ double* const sig428 = pool[1]; signalAdd (sig416, sig427, sig428, n);
    /* 429 */ double* const sig429 = pool[7]; signalOperator_15 (sig428, sig429, n);
    /* 430 */ double* const sig430 = pool[1]; signalMix (sig416, sig429, sig184, sig430, n);
    // 435 runs before 431 to 434, which it does not read (it reads 427, 429
    // and 184), so that 431 and 436 filter in one loop, by 431's line; 436
    // reads none of 431 to 434 either, and none of them reports an event or
    // touches a block store. 435's output lives longer: a buffer of its own.
    /* 435 */ double* const sig435 = pool[124]; signalMix (sig427, sig429, sig184, sig435, n);
    /* 431 */ double* const sig431 = pool[3]; OnePoleLowpass::performPair (onePoleLowpass (19), sig430, sig271, sig431, onePoleLowpass (20), sig435, sig270, pool[5], n, sr);
    /* 432 */ double* const sig432 = pool[8]; signalOperator_15 (sig431, sig432, n);
    /* 433 */ double* const sig433 = pool[10]; signalMix (sig430, sig431, sig168, sig433, n);
    /* 434 */ double* const sig434 = pool[1]; signalMultiply (sig433, sig069, sig434, n);
    /* 436 */ double* const sig436 = pool[5];
    /* 437 */ double* const sig437 = pool[7]; signalOperator_15 (sig436, sig437, n);
    /* 438 */ double* const sig438 = pool[10]; signalMix (sig435, sig436, sig168, sig438, n);
    /* 439 */ double* const sig439 = pool[3]; signalMultiply (sig438, sig069, sig439, n);
    /* 440 */ double* const sig440 = pool[5]; signalOperator_37 (sig439, sig434, sig440, n);
    /* 441 */ double* const sig441 = pool[10]; onePoleLowpass (21).perform (sig440, sig245, sig441, n, sr);
    /* 442 */ double* const sig442 = pool[5]; signalAdd (sig432, sig441, sig442, n);
    /* 443 */ double* const sig443 = pool[8]; signalMix (sig434, sig442, sig180, sig443, n);
    /* 444 */ double* const sig444 = pool[1]; signalMultiply (sig443, sig076, sig444, n);
    /* 445 */ double* const sig445 = pool[5]; signalOperator_05 (sig444, sig445, n);
    /* 446 */ signalMultiply (sig445, sig040, out2, n); zeroNonFiniteInPlace (out2, n);
    /* 447 */ double* const sig447 = pool[1]; signalAdd (sig437, sig441, sig447, n);
    /* 448 */ double* const sig448 = pool[5]; signalMix (sig439, sig447, sig177, sig448, n);
    /* 449 */ double* const sig449 = pool[1]; signalMultiply (sig448, sig076, sig449, n);
    /* 450 */ double* const sig450 = pool[3]; signalOperator_05 (sig449, sig450, n);
    /* 451 */ signalMultiply (sig450, sig040, out1, n); zeroNonFiniteInPlace (out1, n);

    // Stage 7: analysis (changes no audio).
    /* 452 */ scopeMonitor (19).perform (sig450, zero, n, t, ev);
    // 454 filters 453's output in the same loop, sample by sample: 453's line runs both.
    /* 453 */ double* const sig453 = pool[1]; FixedOnePoleLowpass::performPair (fixedOnePoleLowpass (9), sig450, sig453, fixedOnePoleLowpass (10), sig453, pool[5], n, sr);
    /* 454 */ double* const sig454 = pool[5];
    /* 455 */ double* const sig455 = pool[1]; signalOperator_34 (sig454, sig455, n);
    /* 456 */ double* const sig456 = pool[7]; signalOperator_38 (sig455, sig456, n);
    /* 457 */ double* const sig457 = pool[1]; signalClipUnit (sig456, sig457, n);
    // 461 to 464 run before 458, which reads none of them, so that the slides
    // 458 and 465 run in one loop, by 458's line.
    /* 461 */ double* const sig461 = pool[8]; signalOperator_33 (sig450, sig454, sig461, n);
    /* 462 */ double* const sig462 = pool[3]; signalOperator_34 (sig461, sig462, n);
    /* 463 */ double* const sig463 = pool[8]; signalOperator_39 (sig462, sig463, n);
    /* 464 */ double* const sig464 = pool[3]; signalClipUnit (sig463, sig464, n);
    /* 458 */ double* const sig458 = pool[7]; Slide::performTogether ({ slide (7), sig457, sig042, sig051, sig458 }, { slide (8), sig464, sig042, sig052, pool[8] }, n);
    /* 465 */ double* const sig465 = pool[8];
    /* 459 */ scopeMonitor (20).perform (sig458, zero, n, t, ev);
    /* 460 */ snapshot (3).perform (sig458, n, t, ev);
    /* 466 */ scopeMonitor (21).perform (sig465, zero, n, t, ev);
    /* 467 */ snapshot (4).perform (sig465, n, t, ev);

    // Stage 8: stores for the next block.
    /* 468 */ scopeMonitor (22).perform (sig420, zero, n, t, ev);
    /* 469 */ storeFinite (blockStore (5), sig402, n); // signalStore_12
    /* 470 */ double* const sig470 = pool[1]; signalMix (sig348, sig378, sig143, sig470, n);
    // 474 and 475 run before 471, which they do not read, so that 471 and 476
    // filter in one loop, by 471's line.
    /* 474 */ double* const sig474 = pool[0]; signalMultiply (sig378, sig123, sig474, n);
    /* 475 */ double* const sig475 = pool[3]; signalMix (sig366, sig474, sig168, sig475, n);
    /* 471 */ double* const sig471 = pool[0]; OnePoleLowpass::performPair (onePoleLowpass (22), sig470, sig099, sig471, onePoleLowpass (23), sig475, sig097, pool[4], n, sr);
    /* 476 */ double* const sig476 = pool[4];
    /* 472 */ double* const sig472 = pool[1]; signalMultiply (sig471, sig216, sig472, n);
    /* 473 */ storeFinite (blockStore (6), sig472, n); // signalStore_13
    /* 477 */ double* const sig477 = pool[1]; signalMultiply (sig476, sig145, sig477, n);
    /* 478 */ storeFinite (blockStore (4), sig477, n); // signalStore_14
}

} // namespace ORV
