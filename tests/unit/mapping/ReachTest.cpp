// Every sound value reaches exactly the objects it should. From a seeded
// baseline list, each position in turn is moved within 0..1 and the whole set
// of observable targets is compared before and after: the targets that change
// must be exactly those the table below names, with the values it gives. The
// table is worked out by hand, independently of the mapping's own rows.
#include "MappingTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <map>
#include <random>
#include <string>

namespace
{
using namespace mappingtest;
using Snapshot = std::map<std::string, double>;

std::string name (const char* kind, int n, int item = -1)
{
    std::string s = kind + std::to_string (n);
    if (item >= 0)
        s += "." + std::to_string (item);
    return s;
}

Snapshot snapshot (ORV::orvpatch& p)
{
    Snapshot s;
    for (int n = 1; n <= ORV::numLinearRamps; ++n)
        s[name ("ramp", n)] = p.linearRamp (n).currentValue;
    for (int n = 1; n <= ORV::numMessageToSignalBuffers; ++n)
        s[name ("m2s", n)] = p.messageToSignal (n).heldValue;
    for (int t = 0; t < ORV::numTriggers; ++t)
    {
        const auto& pack = p.envelopePacks[static_cast<std::size_t> (t)];
        s[name ("pack", t, 0)] = pack.hotValue;
        for (int k = 1; k <= pack.storedCount; ++k)
            s[name ("pack", t, k)] = pack.stored[static_cast<std::size_t> (k - 1)];
        s[name ("factorA", t)] = p.triggerEnvelopes[static_cast<std::size_t> (t)].timeFactor;
        s[name ("factorB", t)] = p.triggerEnvelopes[static_cast<std::size_t> (t)].timeFactorB;
    }
    for (int r = 0; r < ORV::numRestarts; ++r)
        for (int k = 0; k < 9; ++k)
            s[name ("restart", r, k)] = p.restartEnvelopes[static_cast<std::size_t> (r)].items[static_cast<std::size_t> (k)];
    for (int b = 0; b < ORV::numNumberBoxes; ++b)
        s[name ("box", b)] = p.numberBoxes[static_cast<std::size_t> (b)].value;
    for (int m = 0; m < ORV::numMidiScales; ++m)
    {
        s[name ("scaleLow", m)] = p.midiScales[static_cast<std::size_t> (m)].scale.outputLow;
        s[name ("scaleHigh", m)] = p.midiScales[static_cast<std::size_t> (m)].scale.outputHigh;
    }
    int n = 10;
    for (auto* sub : { static_cast<ORV::orvpatch::OscillatorSubpatcher*> (p.subpatcher_10),
                       static_cast<ORV::orvpatch::OscillatorSubpatcher*> (p.subpatcher_11),
                       static_cast<ORV::orvpatch::OscillatorSubpatcher*> (p.subpatcher_12) })
    {
        for (int k = 0; k < 3; ++k)
            s[name ("morph", n, k)] = static_cast<std::size_t> (k) < sub->morphList.length ? sub->morphList.items[k] : 0.0;
        ++n;
    }
    s["limiter1.pre"] = p.limiter (1).preamp;
    s["limiter2.pre"] = p.limiter (2).preamp;
    s["limiter1.post"] = p.limiter (1).postamp;
    s["limiter2.post"] = p.limiter (2).postamp;
    s["phase24"] = p.resetPhase_24;
    s["phase25"] = p.resetPhase_25;
    s["phase52"] = p.resetPhase_52;
    s["phase53"] = p.resetPhase_53;
    s["restartHot09"] = p.restartHotValue_09;
    s["button1027"] = p.buttonStoredValue_1027;
    s["button1192"] = p.buttonStoredValue_1192;
    s["op11Low134"] = p.signalOperator11Low_134;
    s["op11High134"] = p.signalOperator11High_134;
    s["op11Low183"] = p.signalOperator11Low_183;
    s["op11High183"] = p.signalOperator11High_183;
    s["op13Time149"] = p.signalOperator13Time_149;
    s["op13Time153"] = p.signalOperator13Time_153;
    s["op13Time156"] = p.signalOperator13Time_156;
    s["op13Time158"] = p.signalOperator13Time_158;
    s["op13Time201"] = p.signalOperator13Time_201;
    s["op13Time218"] = p.signalOperator13Time_218;
    s["op16Value194"] = p.signalOperator16Value_194;
    s["scale121"] = p.signalScaleFactor_121;
    s["scale208"] = p.signalScaleFactor_208;
    s["scale209"] = p.signalScaleFactor_209;
    s["scale224"] = p.signalScaleFactor_224;
    s["scale267"] = p.signalScaleFactor_267;
    return s;
}

// The context of the run: a note-on with velocity 127 before the baseline
// (velocity level, level factor and velocity factor all 1; the decibel scale's
// floor still 0, so the drive factor is 1.1), the pitch bend centred (factor
// 1), the start-up mod wheel 64, Stress 100 and Fluid 100.
constexpr double L = 1.0, VF = 1.0;
const double MC = 0.3 + 0.007 * 64.0;                     // mod-wheel cutoff factor
const double MF = 0.7 + (1.2 - 0.7) * 64.0 / 127.0;       // mod-wheel factor scale
const double N = 0.778 + (1.1 - 0.778) * 64.0 / 127.0;    // narrow scale
const double I = std::min (1.0, std::max (0.3, 1.2 + (0.3 - 1.2) * 64.0 / 127.0)); // inverse scale, clipped
const double s = 100.0 * 0.028;                           // Stress
constexpr double a = 1.0;                                 // Fluid 100 * 0.01, and its clips
constexpr double sr = 44100.0;

// lo..hi over 0..1 with exponent e (inputs stay within 0..1 here).
double sc (double x, double lo, double hi, double e = 1.0) { return lo + std::pow (x, e) * (hi - lo); }
double cl (double v, double lo, double hi) { return v > hi ? hi : (v < lo ? lo : v); }

// Trigger and restart rows of the control objects (the envelope each group fills).
constexpr int pack06 = ORV::trigger_03, pack07 = ORV::trigger_08, pack08 = ORV::trigger_11,
              pack03 = ORV::trigger_12, pack15 = ORV::trigger_01, pack17 = ORV::trigger_07,
              pack19 = ORV::trigger_06;
constexpr int env09 = ORV::restart_02, env10 = ORV::restart_10, env11 = ORV::restart_13,
              env12 = ORV::restart_05, env13 = ORV::restart_09, env16 = ORV::restart_04;

using Expected = std::vector<std::pair<std::string, std::function<double (double)>>>;

std::array<double, 3> morph (double m)
{
    // Even neighbour, odd neighbour, weight of the odd one.
    const double i = std::floor (m);
    const double f = m - i;
    if (std::fmod (i, 2.0) == 0.0)
        return { i, i + 1.0, f };
    return { i + 1.0, i, 1.0 - f };
}

Expected morphTargets (int subpatcher, std::function<double (double)> position)
{
    Expected e;
    for (int k = 0; k < 3; ++k)
        e.push_back ({ name ("morph", subpatcher, k), [position, k] (double x) { return morph (position (x))[static_cast<std::size_t> (k)]; } });
    return e;
}

std::map<int, Expected> expectedTargets()
{
    std::map<int, Expected> t;
    auto one = [&] (int p, std::string target, std::function<double (double)> f) { t[p].push_back ({ std::move (target), std::move (f) }); };
    auto pack = [&] (int p, int packIndex, int item, std::function<double (double)> f) { one (p, name ("pack", packIndex, item), std::move (f)); };
    auto env = [&] (int p, int restart, int item, std::function<double (double)> f) { one (p, name ("restart", restart, item), std::move (f)); };
    auto box = [&] (int p, int boxIndex, std::function<double (double)> f) { one (p, name ("box", boxIndex), std::move (f)); };
    auto cutoff = [] (double lo, double hi, double e) { return [=] (double x) { return cl (sc (x, lo, hi, e), 4.0, 19000.0); }; };
    auto plain = [] (double lo, double hi, double e = 1.0) { return [=] (double x) { return sc (x, lo, hi, e); }; };

    // Group 01.
    one (0, "ramp35", cutoff (10, 18000, 2));
    one (1, "ramp37", cutoff (10, 18000, 2));
    one (2, "ramp36", cutoff (10, 18000, 2));
    one (3, "ramp28", cutoff (70, 18000, 0.74));
    one (4, "ramp30", [] (double x) { return cl (sc (x, 70, 18000, 0.8), 4, 19000) * MF; });
    one (5, "ramp10", cutoff (10, 18000, 2));
    one (6, name ("scaleLow", ORV::scale_velocity2), [] (double x) { return cl (x + 0.3, 0.2, 1.0); });
    one (7, name ("scaleLow", ORV::scale_velocity4), [] (double x) { return cl (sc (x, -24, 0), -22, -6) * 0.5; });
    // Group 02.
    one (8, "ramp19", [] (double x) { return cl (sc (x, 0, 4, 1.4), 0, 4.3); });
    one (9, "ramp21", [] (double x) { return cl (sc (x, 0, 4, 2), 0, 4.3); });
    one (10, "ramp25", [] (double x) { return cl (sc (x, 0, 4, 2.6), 0, 4.3); });
    one (11, "ramp27", [] (double x) { return cl (sc (x, -0.5, 1.4, 2.6), 0, 4.3); });
    one (12, "ramp33", [] (double x) { return cl (sc (x, -18, 14), 0, 14) * sr * 0.001; });
    one (13, "ramp18", [] (double x) { return cl (sc (x, -19, 19), 0, 18) * sr * 0.001; });
    one (14, "scale121", [] (double x) { return cl (x, 0, 1) + 0.8; });
    one (15, "ramp14", [] (double x) { return x * 4.0 * 1.1; });
    // Group 03: the feedback envelopes' pack.
    pack (16, pack03, 0, [] (double x) { return x; });
    pack (17, pack03, 4, plain (22, 115, 1.4));
    pack (18, pack03, 5, plain (-0.7, 0.7));
    pack (19, pack03, 6, plain (0.4, 0.98));
    pack (20, pack03, 7, plain (68, 400, 1.5));
    pack (21, pack03, 8, plain (-0.77, 0.77));
    pack (22, pack03, 10, plain (143, 600, 1.4));
    pack (23, pack03, 11, plain (-0.77, 0.68));
    // Group 04.
    one (24, "phase24", [] (double x) { return x; });
    one (24, "op13Time218", [] (double x) { return cl (sc (x, -1000, 2000, 1.2), 66, 2000) * MC; });
    one (25, "phase25", [] (double x) { return x; });
    one (26, "m2s5", [] (double x) { return cl (sc (x, 0.005, 0.4, 2.2), 0.001, 0.4) * 1.0; });
    one (26, "m2s19", [] (double x) { return cl (sc (x, 0.005, 0.4, 2.2), 0.001, 0.4) * MF; });
    one (27, "m2s7", [] (double x) { return cl (sc (x, 0.01, 8), 0.01, 16); });
    one (28, "m2s11", [] (double x) { return cl (sc (x, 1, 27), 0.01, 27); });
    one (29, "m2s15", plain (0.01, 15));
    one (30, "m2s16", [] (double x) { return cl (sc (x, 0.2, 45, 1.5), 0.01, 30); });
    one (31, "op11Low134", [] (double x) { return x * 3.9 * L; });
    one (32, "op11High134", [] (double x) { return x * 2.9 * L; });
    for (const char* lim : { "limiter1.pre", "limiter2.pre" })
        one (33, lim, [] (double x) { return std::pow (10.0, sc (x, 6, 34) * L * 0.05); });
    for (const char* lim : { "limiter1.post", "limiter2.post" })
        one (34, lim, [] (double x) { return std::pow (10.0, sc (x, -5, -1) * 0.05); });
    one (35, "m2s6", [] (double x) { return x + 0.5; });
    one (36, "m2s13", [] (double x) { return x + 0.5; });
    one (37, "m2s14", [] (double x) { return x; });
    one (38, "m2s22", [] (double x) { return x; });
    one (39, "m2s2", plain (44, 686, 1.8));
    one (39, "m2s17", [] (double x) { return sc (x, 44, 686, 1.8) * MC; });
    one (40, "m2s1", plain (0, 1.745, 1.4));
    box (40, ORV::number_129, plain (0, 1.745, 1.4));
    one (41, "m2s25", plain (0.1, 1, 0.85));
    one (42, "m2s24", plain (0.2, 1, 0.8));
    one (43, "m2s23", [] (double x) { return cl (sc (x * VF, 200, 18000, 0.7), 20, 20000); });
    one (44, "ramp38", [] (double x) { return cl (sc (x * MF, 200, 15000, 2.4), 20, 19732) * L; });
    one (45, name ("factorA", pack03), [] (double x) { return (x * 1.4 + 0.2) * VF * cl (a, 0.1, 3.0); });
    one (46, name ("factorB", pack03), [] (double x) { return (x + 0.4) * a; });
    one (47, "m2s3", [] (double x) { return cl (sc (x, 444, 19400, 0.8), 20, 20000); });
    one (48, "ramp13", [] (double x) { return sc (x, 144, 19400, 1.25) * L; });
    one (49, "ramp15", [] (double x) { return sc (x, 244, 19400, 1.3) * (0.5 * L + 0.5); });
    one (50, "scale267", plain (0.2, 6));
    one (51, name ("scaleHigh", ORV::scale_pitch), plain (0.3, 0.9));
    // Group 05.
    one (52, "phase52", [] (double x) { return x; });
    one (53, "phase53", [] (double x) { return x; });
    one (54, "ramp3", plain (0.33, 28, 2));
    one (55, "ramp40", [] (double x) { return x; });
    one (56, "ramp32", [] (double x) { return cl (sc (x, -0.66, 1), 0, 1); });
    one (56, "m2s31", [] (double x) { return x; });
    one (57, "ramp39", [] (double x) { return (x + 0.35) * VF; });
    one (58, "m2s29", [] (double x) { return x + 0.5; });
    one (59, "ramp1", plain (0.2, 823, 3));
    one (60, "ramp4", [] (double x) { return sc (x, 0.01, 30, 3.5) * VF; });
    one (61, "ramp5", plain (0.01, 130, 4.4));
    one (62, "op16Value194", plain (0.01, 6, 2.5));
    one (63, "ramp8", plain (0.01, 5, 2.5));
    one (64, "ramp7", [] (double x) { return cl (sc (x, -2, 2, 1.5), 0, 2); });
    one (65, "ramp9", [] (double x) { return cl (sc (x, -1.8, 3, 1.9), 0, 12); });
    one (66, "op11Low183", [] (double x) { return x; });
    one (67, "ramp11", [] (double x) { return cl (sc (x, -1, 1, 1.5), 0, 12); });
    // Groups 06, 07, 08: the envelope packs.
    auto curve = [] (double x) { return cl (sc (x, -0.79, 0.79), -0.83, 0.83); };
    pack (68, pack06, 1, [] (double x) { return x * 20 + 2; });
    pack (69, pack06, 2, curve);
    pack (70, pack06, 3, [] (double x) { return sc (x, 0.56, 1.0) * MF; });
    pack (71, pack06, 4, plain (66, 1888));
    pack (72, pack06, 5, curve);
    pack (73, pack07, 1, [] (double x) { return x * 8 + 2; });
    pack (74, pack07, 2, curve);
    pack (75, pack07, 3, [] (double) { return 1.0; }); // always 1: drives no change
    pack (76, pack07, 4, [] (double x) { return sc (x, 66, 1200, 2) * N; });
    pack (77, pack07, 5, curve);
    pack (78, pack08, 0, plain (0, 1, 3));
    pack (79, pack08, 1, plain (1, 14));
    pack (80, pack08, 2, plain (-0.829, 0.73));
    pack (81, pack08, 3, plain (0, 1, 0.88));
    box (81, ORV::number_410, plain (0, 1, 0.88));
    pack (82, pack08, 4, plain (166, 700));
    pack (83, pack08, 5, plain (-0.79, 0.7));
    // Group 09.
    auto curve66 = plain (-0.66, 0.66);
    env (84, env09, 1, [] (double x) { return sc (x, 0.2, 74, 3) * I; });
    env (85, env09, 2, curve66);
    env (86, env09, 3, [] (double x) { return sc (x, 0.1, 0.9, 2) * N; });
    env (87, env09, 4, [] (double x) { return cl (sc (x, 39, 179) * (s * 0.6), 20, 6000); });
    env (88, env09, 5, curve66);
    env (89, env09, 7, [] (double x) { return cl (sc (x, 39, 492, 2) * MF * cl (s, 0.1, 17), 20, 20000); });
    env (90, env09, 8, curve66);
    one (91, "op13Time149", [] (double x) { return cl (sc (x, -1000, 2000, 1.5), 0, 2000); });
    // Group 10.
    env (92, env10, 1, [] (double x) { return cl (sc (x, 0.7, 100, 3) * I, 0.9, 333); });
    env (93, env10, 2, curve66);
    env (94, env10, 3, [] (double x) { return sc (x, 0.1, 0.9, 1.3) * N; });
    box (95, ORV::number_349, plain (33, 122));
    box (95, ORV::number_347, [] (double x) { return sc (x, 33, 122) * cl (s * 0.6, 0.08, 25); });
    env (95, env10, 4, [] (double x) { return sc (x, 33, 122) * cl (s * 0.6, 0.08, 25); });
    env (96, env10, 5, curve66);
    env (97, env10, 7, [] (double x) { return cl (sc (x, 33, 932, 2.2) * cl (s, 0.06, 16), 30, 5000) * N; });
    box (97, ORV::number_348, [] (double x) { return cl (sc (x, 33, 932, 2.2) * cl (s, 0.06, 16), 30, 5000) * N; });
    env (98, env10, 8, curve66);
    one (99, "op13Time153", [] (double x) { return cl (sc (x, -1240, 1500, 1.5), 20, 2000); });
    // Group 11.
    env (100, env11, 1, [] (double x) { return sc (x, 0.2, 94, 2.7) * (s * 0.5); });
    env (101, env11, 2, curve66);
    env (102, env11, 3, [] (double x) { return sc (x, 0.1, 0.9, 2) * MF; });
    env (103, env11, 4, [] (double x) { return cl (sc (x, 3, 77) * (s * 0.5), 24, 3333); });
    env (104, env11, 5, plain (-0.66, 0.4));
    env (105, env11, 7, [] (double x) { return cl (sc (x, 33, 132, 1.6) * N * s, 24, 3333); });
    env (106, env11, 8, plain (-0.66, 0.3));
    one (107, "op13Time156", [] (double x) { return cl (sc (x, -1000, 2000, 1.5), 0, 2000) * MC; });
    // Group 12.
    one (108, "button1027", [] (double x) { return sc (x, 0, 1, 2) * MF; });
    env (109, env12, 1, plain (0.2, 84, 2));
    env (110, env12, 2, curve66);
    env (111, env12, 3, [] (double x) { return sc (x, 0, 1, 2) * MF; });
    env (112, env12, 4, [] (double x) { return sc (x, 33, 422) * (s * 0.6); });
    env (113, env12, 5, curve66);
    env (114, env12, 6, plain (0, 0.7, 2));
    env (115, env12, 7, [] (double x) { return sc (x, 33, 632) * s; });
    env (116, env12, 8, plain (-0.69, 0.6));
    // Group 13.
    one (117, "restartHot09", plain (0, 1, 1.66));
    env (118, env13, 1, plain (0.2, 84, 1.66));
    env (119, env13, 2, curve66);
    env (120, env13, 3, plain (0.1, 1.0, 2));
    env (121, env13, 4, [] (double x) { return sc (x, 33, 1222, 2) * (0.64 * s + 0.12); });
    env (122, env13, 5, curve66);
    env (123, env13, 6, plain (0, 0.7, 2));
    env (124, env13, 7, [] (double x) { return sc (x, 33, 532) * s; });
    env (125, env13, 8, curve66);
    // Group 14.
    for (auto& e : morphTargets (10, [] (double x) { return cl (sc (x, 1, 10, 2), 1, 33); }))
        t[126].push_back (e);
    for (auto& e : morphTargets (11, [] (double x) { return cl (sc (x, 1, 24, 2.2), 1, 33) * VF; }))
        t[127].push_back (e);
    for (auto& e : morphTargets (12, [] (double x) { return cl (sc (x, 1, 30, 2.5), 1, 33) * L; }))
        t[128].push_back (e);
    one (129, "ramp31", [] (double x) { return cl (sc (x, -0.74, 1.2), 0.002, 1.0); });
    one (130, name ("factorA", pack06), [] (double x) { return sc (x, 0.54, 1.3) * a; });
    box (130, ORV::number_408, [] (double x) { return sc (x, 0.54, 1.3) * a; });
    one (131, "ramp34", [] (double x) { return cl (sc (x, -0.7, 0.9), 0, 1.0); });
    one (131, name ("factorA", pack07), [] (double x) { return sc (x, 0.4, 1.6) * a; });
    box (131, ORV::number_407, [] (double x) { return sc (x, 0.4, 1.6) * a; });
    one (132, name ("factorA", pack08), [] (double x) { return sc (x, 0.35, 1.6) * a; });
    box (132, ORV::number_409, [] (double x) { return sc (x, 0.35, 1.6) * a; });
    one (133, "op13Time201", [] (double x) { return cl (sc (x, -1000, 2000, 1.5), 20, 2000); });
    one (134, "op13Time158", [] (double x) { return cl (sc (x, -1000, 3330, 1.89), 0, 3000); });
    // Group 15.
    pack (135, pack15, 0, plain (-0.1, 1.06, 1.3));
    pack (136, pack15, 1, plain (1, 10));
    pack (137, pack15, 2, plain (-0.79, 0.79));
    pack (138, pack15, 3, plain (0, 1, 0.4));
    pack (139, pack15, 4, plain (46, 371));
    pack (140, pack15, 5, plain (-0.79, 0.7));
    // Group 16.
    one (141, "button1192", plain (0.9, 1.0));
    env (142, env16, 1, plain (0.2, 4.0, 2));
    env (143, env16, 2, curve66);
    env (144, env16, 3, plain (0.1, 0.7, 1.9));
    env (145, env16, 4, plain (4, 44, 1.8));
    env (146, env16, 5, curve66);
    env (147, env16, 7, plain (4, 75, 1.5));
    env (148, env16, 8, curve66);
    one (149, "m2s33", plain (-12, 24));
    // Group 17.
    pack (150, pack17, 0, plain (-0.3, 1.3));
    pack (151, pack17, 1, plain (1, 110, 2));
    pack (152, pack17, 2, plain (-0.79, 0.79));
    pack (153, pack17, 3, plain (-0.6, 1.6));
    pack (154, pack17, 4, plain (66, 950, 1.5));
    pack (155, pack17, 5, plain (-0.69, 0.71));
    // Group 18.
    auto squared = [] (double v) { return v * v; };
    one (156, "ramp42", [=] (double x) { return squared (cl (sc (x, -0.9, 0.6, 1.2), 0, 0.6)); });
    one (157, "ramp41", [=] (double x) { return squared (cl (x - 0.5, 0.05, 1.0)); });
    one (158, "ramp43", [=] (double x) { return squared (cl (sc (1.0 - x, -0.7, 78, 1.25), 0.05, 0.6)); });
    one (159, "op11Low183", [] (double) { return -1.0; }); // group 05's position 66 writes last: no change
    one (160, "op11High183", [] (double x) { return x * 0.8; });
    one (161, "scale208", [] (double x) { return cl (sc (x, -10, 60), 2, 68); });
    one (162, "scale209", [] (double x) { return cl (sc (x, -10, 60), 1, 60); });
    one (163, "m2s28", [] (double x) { return cl (sc (x, -10, 39, 1.55), 1, 44); });
    one (164, "m2s30", [] (double x) { return cl (sc (x, -8, 28, 1.33), 2, 24); });
    one (165, "scale224", [] (double x) { return cl (sc (x, 0.125, 16, 2.2), 0.1, 16); });
    one (166, "ramp22", [] (double x) { return cl (sc (x, 0.3, 1.56), 0.5, 1.0); });
    one (167, "ramp29", [] (double x) { return cl (sc (x, 0.2, 1.66), 0.5, 1.0); });
    one (168, "m2s20", [] (double x) { return cl (sc (x, 40, 12000, 3), 20, 14000); });
    one (169, "m2s21", [] (double x) { return cl (sc (x, 30, 7000, 3), 20, 14000); });
    one (170, "ramp20", plain (0.1, 0.8));
    one (171, "ramp23", plain (0.1, 0.8));
    one (172, "m2s26", [] (double x) { return cl (sc (x, -10, 39, 1.55), 1, 44) * 0.001; });
    one (173, "m2s27", [] (double x) { return cl (sc (x, -8, 28, 1.33), 2, 24) * 0.00891; });
    one (174, name ("scaleLow", ORV::scale_modWheel3), plain (0.2, 0.6));
    one (175, name ("scaleHigh", ORV::scale_modWheel3), plain (0.6, 1.3));
    // Group 19.
    pack (176, pack19, 0, plain (-0.3, 1.3));
    pack (177, pack19, 1, plain (1, 99, 1.4));
    pack (178, pack19, 2, plain (-0.79, 0.79));
    pack (179, pack19, 3, plain (-0.6, 1.6));
    pack (180, pack19, 4, plain (76, 750, 1.2));
    pack (181, pack19, 5, plain (-0.69, 0.71));
    return t;
}

// Positions whose move changes nothing by design after a complete list.
const std::set<int> drivesNothing = { 75, 159 };

TEST (Reach, EverySoundValueReachesExactlyItsTargets)
{
    PatchInEngine e;
    e.noteOn (60, 127);
    ORV::MidiEventList midi;
    ORV::MidiEvent bend;
    bend.time = e.core.getCurrentTime();
    bend.length = 3;
    bend.data[0] = 0xE0;
    bend.data[1] = 0x00;
    bend.data[2] = 0x40; // centred
    midi.push_back (bend);
    e.block (midi);

    std::mt19937 random (20261214);
    std::uniform_real_distribution<double> inside (0.3, 0.7);
    std::vector<double> baseline (186);
    for (double& v : baseline)
        v = inside (random);
    e.sendList (baseline);

    const auto table = expectedTargets();
    ASSERT_EQ (table.size(), 182u);

    for (int p = 0; p < ORV::numSoundValues; ++p)
    {
        SCOPED_TRACE ("position " + std::to_string (p));
        const double from = baseline[static_cast<std::size_t> (p)];
        const auto& targets = table.at (p);
        // A move the table says is heard, where one exists (clips hide some).
        double to = from < 0.5 ? 0.95 : 0.05;
        for (double candidate : { to, 1.0 - to, 1.0, 0.0 })
        {
            bool heard = false;
            for (const auto& target : targets)
                heard = heard || target.second (from) != target.second (candidate);
            if (heard)
            {
                to = candidate;
                break;
            }
        }

        e.sendList (baseline);
        const Snapshot before = snapshot (*e.patch);
        auto moved = baseline;
        moved[static_cast<std::size_t> (p)] = to;
        e.sendList (moved);
        const Snapshot after = snapshot (*e.patch);

        std::set<std::string> changed;
        for (const auto& [key, value] : after)
            if (! (value == before.at (key)))
                changed.insert (key);

        std::set<std::string> expectedChanges;
        for (const auto& [key, f] : targets)
        {
            ASSERT_TRUE (after.count (key)) << key;
            if (drivesNothing.count (p) != 0)
                continue;
            EXPECT_TRUE (nearlyEqual (before.at (key), f (from), 1e-11)) << key << " before: " << before.at (key) << " vs " << f (from);
            EXPECT_TRUE (nearlyEqual (after.at (key), f (to), 1e-11)) << key << " after: " << after.at (key) << " vs " << f (to);
            if (f (from) != f (to))
                expectedChanges.insert (key);
        }
        EXPECT_EQ (changed, expectedChanges);
        if (drivesNothing.count (p) == 0)
        {
            EXPECT_FALSE (expectedChanges.empty()) << "a move that should be heard changes nothing";
        }
    }
}
} // namespace

namespace
{
std::set<std::string> changedBetween (const Snapshot& before, const Snapshot& after)
{
    std::set<std::string> changed;
    for (const auto& [key, value] : after)
        if (! (value == before.at (key)))
            changed.insert (key);
    return changed;
}

struct Rig
{
    Rig()
    {
        e.noteOn (60, 127);
        std::mt19937 random (99);
        std::uniform_real_distribution<double> inside (0.3, 0.7);
        values.resize (186);
        for (double& v : values)
            v = inside (random);
        e.sendList (values);
    }

    void controller (std::uint8_t number, std::uint8_t value)
    {
        ORV::MidiEventList midi;
        ORV::MidiEvent cc;
        cc.time = e.core.getCurrentTime();
        cc.length = 3;
        cc.data[0] = 0xB0;
        cc.data[1] = number;
        cc.data[2] = value;
        midi.push_back (cc);
        e.block (midi);
    }

    PatchInEngine e;
    std::vector<double> values;
};

std::string restartItemName (int restart, int item) { return name ("restart", restart, item); }
std::string packItemName (int pack, int item) { return name ("pack", pack, item); }

// A new mod-wheel value recomputes some products at once; others only store
// their factor for the next list (positions 4, 24, 107 and 108).
TEST (RecomputeRules, ModWheel)
{
    Rig rig;
    const Snapshot before = snapshot (*rig.e.patch);
    rig.controller (1, 127);
    const Snapshot after = snapshot (*rig.e.patch);

    const std::set<std::string> expected {
        restartItemName (env09, 1), restartItemName (env09, 3), restartItemName (env09, 7), // 84, 86, 89
        restartItemName (env10, 1), restartItemName (env10, 3), restartItemName (env10, 7), // 92, 94, 97
        restartItemName (env11, 3), restartItemName (env11, 7),                            // 102, 105
        restartItemName (env12, 3),                                                        // 111 (not 108)
        packItemName (pack06, 3), packItemName (pack07, 4),                                // 70, 76
        "m2s17", "m2s19", "ramp38",                                                        // 39, 26, 44
        name ("box", ORV::number_348),                                                     // 97's report
        // The mod-wheel chain's own targets.
        "ramp26", name ("box", ORV::number_273), name ("box", ORV::number_168), name ("box", ORV::number_257),
    };
    EXPECT_EQ (changedBetween (before, after), expected);

    // Values at the wheel's top: inverse scale 0.3, narrow 1.1, and the factor
    // scale at its high end, which the list's position 175 has set.
    const auto& v = rig.values;
    const double factorTop = sc (v[175], 0.6, 1.3);
    EXPECT_TRUE (nearlyEqual (after.at (restartItemName (env09, 1)), sc (v[84], 0.2, 74, 3) * 0.3));
    EXPECT_TRUE (nearlyEqual (after.at (restartItemName (env12, 3)), sc (v[111], 0, 1, 2) * factorTop));
    EXPECT_TRUE (nearlyEqual (after.at (packItemName (pack07, 4)), sc (v[76], 66, 1200, 2) * 1.1));
    EXPECT_TRUE (nearlyEqual (after.at ("m2s17"), sc (v[39], 44, 686, 1.8) * (0.3 + 0.007 * 127)));

    // The stored factors take effect with the next list.
    rig.e.sendList (rig.values);
    const Snapshot next = snapshot (*rig.e.patch);
    EXPECT_EQ (changedBetween (after, next),
               (std::set<std::string> { "ramp30", "op13Time156", "op13Time218", "button1027" }));
    EXPECT_TRUE (nearlyEqual (next.at ("button1027"), sc (v[108], 0, 1, 2) * factorTop));
}

// A new velocity re-runs positions 15, 43 and 57 at once; the others that use
// a velocity factor take it with the next list.
TEST (RecomputeRules, Velocity)
{
    Rig rig;
    const Snapshot before = snapshot (*rig.e.patch);
    rig.e.noteOn (60, 1);
    const Snapshot after = snapshot (*rig.e.patch);

    const std::set<std::string> expected {
        "ramp14", "m2s23", "ramp39", // positions 15, 43, 57
        // The velocity chain's own ramps.
        "ramp12", "ramp6", "ramp2", "ramp24",
    };
    EXPECT_EQ (changedBetween (before, after), expected);

    rig.e.sendList (rig.values);
    const Snapshot next = snapshot (*rig.e.patch);
    const std::set<std::string> takenWithTheList {
        "op11Low134", "op11High134", "limiter1.pre", "limiter2.pre", // 31, 32, 33
        "ramp38", "ramp13", "ramp15", "ramp4",                       // 44, 48, 49, 60
        name ("factorA", pack03),                                    // 45
        "morph11.0", "morph11.1", "morph11.2", "morph12.0", "morph12.1", "morph12.2", // 127, 128
    };
    std::set<std::string> changedWithList = changedBetween (after, next);
    // Morph lists change only where the new factor moves the position across a
    // ratio; every other name must be among the expected ones.
    for (const auto& key : changedWithList)
        EXPECT_TRUE (takenWithTheList.count (key)) << key;
    for (const char* key : { "op11Low134", "limiter1.pre", "ramp13", "ramp4" })
        EXPECT_TRUE (changedWithList.count (key)) << key;
}
} // namespace

namespace
{
// Worked values of single elements, through the engine. Lists shorter
// than 156 items leave group 18 (and with it the mod-wheel factor scale's
// default range 0.7..1.2) untouched.
struct Stated
{
    int position;
    double value;
    std::string target;
    double expected;
    double tolerance; // absolute; some expected values are rounded
};

void expectStated (PatchInEngine& e, int length, const std::vector<Stated>& cases)
{
    std::vector<double> values (static_cast<std::size_t> (length), 0.0);
    for (const auto& c : cases)
        values[static_cast<std::size_t> (c.position)] = c.value;
    e.sendList (values);
    const Snapshot s = snapshot (*e.patch);
    for (const auto& c : cases)
        EXPECT_NEAR (s.at (c.target), c.expected, c.tolerance) << "position " << c.position << " at " << c.value;
}

TEST (StatedValues, BeforeAnyNote)
{
    // Stress 100 (s = 2.8), mod wheel 64, Fluid 100, no note-on yet.
    PatchInEngine e;
    expectStated (e, 150, {
        { 0, 0.5, "ramp35", 4507.5, 1e-9 },
        { 1, 0.0, "ramp37", 10.0, 0.0 },
        { 2, 1.0, "ramp36", 18000.0, 0.0 },
        { 3, 0.0, "ramp28", 70.0, 0.0 },
        { 6, 0.0, name ("scaleLow", ORV::scale_velocity2), 0.3, 1e-15 },
        { 7, 0.5, name ("scaleLow", ORV::scale_velocity4), -6.0, 0.0 },
        { 8, 1.0, "ramp19", 4.0, 0.0 },
        { 11, 1.0, "ramp27", 1.4, 1e-15 },
        { 13, 1.0, "ramp18", 793.8, 1e-9 },
        { 14, 1.0, "scale121", 1.8, 0.0 },
        { 34, 0.0, "limiter1.post", 0.5623, 5e-5 },
        { 40, 0.0, "m2s1", 0.0, 0.0 },
        { 54, 0.5, "ramp3", 7.2475, 1e-12 },
        { 59, 0.5, "ramp1", 103.05, 1e-9 },
        { 62, 0.0, "op16Value194", 0.01, 0.0 },
        { 65, 1.0, "ramp9", 3.0, 0.0 },
        { 67, 1.0, "ramp11", 1.0, 0.0 },
        { 68, 1.0, packItemName (pack06, 1), 22.0, 0.0 },
        { 73, 1.0, packItemName (pack07, 1), 10.0, 0.0 },
        { 75, 0.3, packItemName (pack07, 3), 1.0, 0.0 },
        { 78, 0.5, packItemName (pack08, 0), 0.125, 0.0 },
        { 81, 0.5, packItemName (pack08, 3), 0.5434, 5e-5 },
        { 91, 0.5, "op13Time149", 60.7, 0.05 },
        { 95, 0.5, name ("box", ORV::number_349), 77.5, 0.0 },
        { 95, 0.5, restartItemName (env10, 4), 130.2, 1e-9 },
        { 99, 0.5, "op13Time153", 20.0, 0.0 },
        { 109, 0.5, restartItemName (env12, 1), 21.15, 1e-12 },
        { 138, 0.1, packItemName (pack15, 3), 0.398, 0.0005 },
        { 149, 0.0, "m2s33", -12.0, 0.0 },
    });
    expectStated (e, 150, { { 99, 1.0, "op13Time153", 1500.0, 0.0 }, { 149, 1.0 / 3.0, "m2s33", 0.0, 1e-12 } });
}

TEST (StatedValues, GroupEighteen)
{
    PatchInEngine e;
    expectStated (e, 186, {
        { 156, 0.5, "ramp42", 0.0, 0.0 },
        { 157, 0.3, "ramp41", 0.0025, 1e-15 },
        { 158, 1.0, "ramp43", 0.0025, 1e-15 },
        { 165, 0.0, "scale224", 0.125, 0.0 },
    });
    expectStated (e, 186, {
        { 157, 0.8, "ramp41", 0.09, 1e-15 },
        { 158, 0.0, "ramp43", 0.36, 1e-15 },
        { 165, 1.0, "scale224", 16.0, 0.0 },
    });
}

TEST (StatedValues, WithTheModWheelAndStress)
{
    {
        // Mod wheel 0: position 84 at 1 gives 74 ms; position 105 at 1 with
        // Stress 100 gives clip(132 * 0.778 * 2.8) = 287.5 ms.
        Rig rig;
        rig.controller (1, 0);
        expectStated (rig.e, 110, {
            { 84, 1.0, restartItemName (env09, 1), 74.0, 1e-12 },
            { 105, 1.0, restartItemName (env11, 7), 287.5, 0.05 },
        });
    }
    {
        // Mod wheel 127 and Stress 500: position 89 at 1 gives 492 * 1.2 * 14.
        PatchInEngine e;
        e.setParameter ("Stress", 500.0);
        ORV::MidiEventList midi;
        ORV::MidiEvent cc;
        cc.time = e.core.getCurrentTime();
        cc.length = 3;
        cc.data[0] = 0xB0;
        cc.data[1] = 1;
        cc.data[2] = 127;
        midi.push_back (cc);
        e.block (midi);
        expectStated (e, 100, {
            { 84, 1.0, restartItemName (env09, 1), 22.2, 1e-12 },
            { 89, 1.0, restartItemName (env09, 7), 8265.6, 1e-9 },
            { 92, 1.0, restartItemName (env10, 1), 30.0, 1e-12 },
        });
    }
}
} // namespace
