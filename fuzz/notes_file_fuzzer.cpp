// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the notes-file decoder. Beyond not crashing, whatever
// it accepts must encode, read back to the same notes, encode to the same bytes,
// and be JSON that Qt's own parser accepts.
#include "models/NotesFile.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    notesfile::DecodeError error;
    error.offset = -1;
    const auto notes = notesfile::decode(bytes, &error);
    if (!notes) {
        if (error.offset < 0 || error.offset > qsizetype(size))
            std::abort();
        return 0;
    }
    const auto encoded = notesfile::encode(*notes);
    if (!encoded)
        std::abort(); // every decoded timestamp is finite
    const auto again = notesfile::decode(*encoded);
    if (!again || *again != *notes || notesfile::encode(*again) != encoded)
        std::abort();
    QJsonParseError jsonError;
    QJsonDocument::fromJson(*encoded, &jsonError);
    if (jsonError.error != QJsonParseError::NoError)
        std::abort();
    for (const Note &note : *notes)
        (void)note.title();
    return 0;
}
