#pragma once

// What every fuzz target shares: a Qt application made once (the parsers use Qt's text and
// container types, some of which want an application object) and the expected failures of a
// reader, which are answers, not findings.
#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// The input as bytes the reader may keep (a deep copy: libFuzzer frees its buffer afterwards).
inline QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return {reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)};
}

} // namespace fuzz
