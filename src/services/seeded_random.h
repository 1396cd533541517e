#pragma once

#include <QList>
#include <QtGlobal>

// A small pseudo-random generator (SplitMix64) whose sequence is fixed by its seed alone: the
// same seed gives the same draws, shuffles and picks on every platform and standard library
// (the standard distributions are free to differ between libraries, so none is used here).
class SeededRandom
{
public:
    explicit SeededRandom(quint64 seed)
        : m_state(seed)
    {}

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1): the top 53 bits of a draw.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // Uniform in [0, n); 0 when n is 0. Draws that would favour the low values are thrown away.
    quint64 below(quint64 n)
    {
        if (n == 0)
            return 0;
        const quint64 threshold = (0 - n) % n;
        quint64 x = next();
        while (x < threshold)
            x = next();
        return x % n;
    }

private:
    quint64 m_state;
};

// Fisher–Yates: every order equally likely, fixed by the generator's seed.
template <typename T> void seededShuffle(QList<T> &list, SeededRandom &random)
{
    for (qsizetype i = list.size() - 1; i > 0; --i) {
        const auto j = static_cast<qsizetype>(random.below(static_cast<quint64>(i) + 1));
        if (j != i)
            list.swapItemsAt(i, j);
    }
}
