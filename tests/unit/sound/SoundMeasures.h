#pragma once
// Measures of a rendered note, shared by the sound check: level, spectrum,
// envelope, and a distance between two renders that ears would call a
// difference in timbre or in shape. Plain C++, no framework.
#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace soundcheck
{
// Interleaved stereo samples of one render.
struct Render
{
    double sampleRate = 48000.0;
    std::vector<float> left, right;
};

inline double toDb (double power) { return 10.0 * std::log10 (std::max (power, 1e-12)); }

// The loudest RMS over 50 ms windows (both channels), in dBFS, within [from, to) seconds.
inline double loudestShortTermDb (const Render& r, double from, double to)
{
    const auto window = (size_t) (0.05 * r.sampleRate);
    const auto a = (size_t) (from * r.sampleRate);
    const auto b = std::min (r.left.size(), (size_t) (to * r.sampleRate));
    double best = 0.0;
    for (size_t start = a; start + window <= b; start += window / 2)
    {
        double s = 0.0;
        for (size_t i = start; i < start + window; ++i)
            s += (double) r.left[i] * r.left[i] + (double) r.right[i] * r.right[i];
        best = std::max (best, s / (2.0 * (double) window));
    }
    return toDb (best);
}

inline void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * M_PI / (double) len;
        const std::complex<double> step (std::cos (angle), std::sin (angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < len / 2; ++k, w *= step)
            {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// What the sound check compares between renders, over [from, to) seconds.
struct Features
{
    static constexpr int numBands = 9;     // octaves centred on 62.5 Hz .. 16 kHz
    static constexpr int numSegments = 8;  // equal slices of the span
    // Differences below these floors are too quiet to matter next to the rest of the note.
    static constexpr double bandFloorDb = -50.0;
    static constexpr double segmentFloorDb = -40.0;
    double levelDb = -120.0;               // RMS of the whole span
    double centroidHz = 0.0;               // spectral centroid of the mean spectrum
    double bandsDb[numBands] {};           // band power relative to the total, floored at bandFloorDb
    double segmentsDb[numSegments] {};     // slice RMS relative to the loudest slice, floored at segmentFloorDb
};

inline Features measure (const Render& r, double from, double to)
{
    Features f;
    const auto a = (size_t) (from * r.sampleRate);
    const auto b = std::min (r.left.size(), (size_t) (to * r.sampleRate));
    if (b <= a + 4096)
        return f;

    double total = 0.0;
    for (size_t i = a; i < b; ++i)
        total += (double) r.left[i] * r.left[i] + (double) r.right[i] * r.right[i];
    f.levelDb = toDb (total / (2.0 * (double) (b - a)));

    // Mean power spectrum of the mid signal, Hann frames of 2048 with hop 1024.
    const size_t n = 2048;
    std::vector<double> power (n / 2, 0.0);
    std::vector<std::complex<double>> frame (n);
    for (size_t start = a; start + n <= b; start += n / 2)
    {
        for (size_t i = 0; i < n; ++i)
        {
            const double hann = 0.5 - 0.5 * std::cos (2.0 * M_PI * (double) i / (double) n);
            frame[i] = hann * 0.5 * ((double) r.left[start + i] + (double) r.right[start + i]);
        }
        fft (frame);
        for (size_t k = 0; k < n / 2; ++k)
            power[k] += std::norm (frame[k]);
    }

    double sum = 0.0, weighted = 0.0, bands[Features::numBands] {};
    for (size_t k = 1; k < n / 2; ++k)
    {
        const double hz = (double) k * r.sampleRate / (double) n;
        sum += power[k];
        weighted += power[k] * hz;
        const int band = (int) std::floor (std::log2 (hz / 62.5) + 0.5);
        bands[std::clamp (band, 0, Features::numBands - 1)] += power[k];
    }
    f.centroidHz = sum > 0.0 ? weighted / sum : 0.0;
    for (int i = 0; i < Features::numBands; ++i)
        f.bandsDb[i] = sum > 0.0 ? std::max (Features::bandFloorDb, toDb (bands[i] / sum)) : Features::bandFloorDb;

    double slices[Features::numSegments] {}, loudest = 0.0;
    for (int s = 0; s < Features::numSegments; ++s)
    {
        const size_t from_ = a + (b - a) * (size_t) s / Features::numSegments;
        const size_t to_ = a + (b - a) * (size_t) (s + 1) / Features::numSegments;
        double e = 0.0;
        for (size_t i = from_; i < to_; ++i)
            e += (double) r.left[i] * r.left[i] + (double) r.right[i] * r.right[i];
        slices[s] = e / (2.0 * (double) (to_ - from_));
        loudest = std::max (loudest, slices[s]);
    }
    for (int s = 0; s < Features::numSegments; ++s)
        f.segmentsDb[s] = loudest > 0.0 ? std::max (Features::segmentFloorDb, toDb (slices[s] / loudest)) : Features::segmentFloorDb;
    return f;
}

// How different two renders sound, in dB: the RMS difference of their band
// profiles and envelope slices, plus their difference in level, each as one
// more coordinate. 0 for identical renders.
inline double distanceDb (const Features& p, const Features& q)
{
    double s = 0.0;
    int count = 0;
    for (int i = 0; i < Features::numBands; ++i, ++count)
        s += (p.bandsDb[i] - q.bandsDb[i]) * (p.bandsDb[i] - q.bandsDb[i]);
    for (int i = 0; i < Features::numSegments; ++i, ++count)
        s += (p.segmentsDb[i] - q.segmentsDb[i]) * (p.segmentsDb[i] - q.segmentsDb[i]);
    const double level = std::max (-60.0, p.levelDb) - std::max (-60.0, q.levelDb);
    s += level * level;
    ++count;
    return std::sqrt (s / count);
}
} // namespace soundcheck
