// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/Note.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// The notes file: one compact UTF-8 JSON array of note objects with exactly the
// members "id", "content", "noteColor", "createdAt" and "updatedAt".
//
// The decoder is strict and all-or-nothing: any fault anywhere refuses the whole
// file, so a half-understood file is never taken for the user's notes. Beyond
// plain JSON syntax it refuses
//  - a note missing one of the five members, or holding one with the wrong type;
//  - the same one of the five members twice in a note (which one was meant?);
//  - an "id" that is not 8-4-4-4-12 hex digits (either case), an unknown "noteColor";
//  - invalid UTF-8 (overlong forms, encoded surrogates, beyond U+10FFFF, cut short)
//    and unpaired \u surrogate escapes: nothing is silently replaced;
//  - numbers outside the range of a double;
//  - nesting deeper than kMaxNesting levels (inside ignored members).
// Other members are checked for syntax, then ignored. A leading UTF-8 byte order
// mark is skipped.
namespace notesfile {

inline constexpr int kMaxNesting = 512;

enum class DecodeFailure {
    Syntax,
    TrailingData,
    WrongType,
    MissingMember,
    DuplicateMember,
    InvalidUuid,
    UnknownColor,
    InvalidUtf8,
    InvalidString, // raw control character, bad escape, unpaired surrogate escape
    NumberOutOfRange,
    TooDeep,
};

struct DecodeError
{
    DecodeFailure failure = DecodeFailure::Syntax;
    qsizetype offset = 0; // byte offset where the fault was seen
};

std::optional<QList<Note>> decode(QByteArrayView json, DecodeError *error = nullptr);

// Compact output, members in field order, "id" in upper case, timestamps with the
// fewest digits that read back to the same double, "/" written as "\/", control
// characters escaped, everything else as UTF-8 (an unpaired surrogate, which UTF-8
// cannot carry, becomes U+FFFD). Fails only on a timestamp that is not finite.
std::optional<QByteArray> encode(const QList<Note> &notes);

// The strict 36-character UUID form, hex digits in either case.
std::optional<QUuid> parseUuid(QByteArrayView text);

} // namespace notesfile
