// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <cstring>

// Word-at-a-time tests for the JSON reader and writer, so long runs of plain
// ASCII cost little: eight bytes, or four UTF-16 units, at once.
namespace wordscan {

inline constexpr quint64 kOnes8 = 0x0101010101010101ULL;
inline constexpr quint64 kHigh8 = 0x8080808080808080ULL;
inline constexpr quint64 kOnes16 = 0x0001000100010001ULL;
inline constexpr quint64 kHigh16 = 0x8000800080008000ULL;

// The high bit of each byte (16-bit lane) of w that is zero.
constexpr quint64 zeroBytes(quint64 w)
{
    return (w - kOnes8) & ~w & kHigh8;
}

constexpr quint64 zeroLanes16(quint64 w)
{
    return (w - kOnes16) & ~w & kHigh16;
}

inline quint64 load8(const void *p)
{
    quint64 w;
    std::memcpy(&w, p, 8);
    return w;
}

} // namespace wordscan
