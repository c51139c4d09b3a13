// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/WindowStates.h"

#include "models/AtomicFile.h"
#include "models/ReferenceTime.h"
#include "windows/Placement.h"
#include "windows/Screens.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace windowsfile {

namespace {

// Gives none for a missing key as well, since value() then returns an undefined value, which is
// not a double. Both ends of the range pass: with a minimum of 1, a width of 1 is kept and 0.5 is
// not.
std::optional<double> number(const QJsonObject &o, QLatin1String key, double min, double max)
{
    const QJsonValue v = o.value(key);
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d < min || d > max)
        return std::nullopt;
    return d;
}

std::optional<WindowState> entry(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto x = number(o, QLatin1String("x"), -kLimit, kLimit);
    const auto y = number(o, QLatin1String("y"), -kLimit, kLimit);
    // A window always has some size; none is larger than any screen could be.
    const auto width = number(o, QLatin1String("width"), 1, kLimit);
    const auto height = number(o, QLatin1String("height"), 1, kLimit);
    const QJsonValue pinned = o.value(QLatin1String("pinned"));
    const QJsonValue open = o.value(QLatin1String("open"));
    // One bad value here drops the whole entry, because a window cannot be placed from half a
    // frame; decode() then goes on with the next note.
    if (!x || !y || !width || !height || !pinned.isBool() || !open.isBool())
        return std::nullopt;
    // Files written before it was kept: a height above the least one a note
    // has can only have been given by hand.
    const QJsonValue byHand = o.value(QLatin1String("heightByHand"));
    // A mistyped heightByHand is treated like a missing one and does not cost the entry. The extra
    // point leaves room for rounding: a height exactly one above the least still counts as
    // following its text.
    const bool heightByHand = byHand.isBool() ? byHand.toBool() : *height > placement::kNoteHeight + 1;
    // stack keeps its default of -1 here, which stands when the key below is missing, mistyped or
    // out of range. A fraction is cut off, so 2.7 becomes 2.
    WindowState state{{*x, *y, *width, *height}, pinned.toBool(), open.toBool(), heightByHand};
    // Optional: files written before it was kept have none.
    if (const auto stack = number(o, QLatin1String("stack"), 0, kLimit))
        state.stack = int(*stack);
    return state;
}

} // namespace

// Strict about the outer shape, lenient inside it: none means there is no object with a "windows"
// object in it, while an empty result means no entry was usable. load() relies on the difference
// to decide whether the file must be kept. On none, *legacy is left untouched.
std::optional<WindowStates> decode(QByteArrayView json, bool *legacy)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue windows = doc.object().value(QLatin1String("windows"));
    if (!windows.isObject())
        return std::nullopt;
    if (legacy) {
        // A missing or mistyped version counts as the older form, as does 1; anything from 2 up is
        // read as the current form.
        const QJsonValue version = doc.object().value(QLatin1String("version"));
        *legacy = !version.isDouble() || version.toDouble() < kVersion;
    }
    WindowStates states;
    const QJsonObject all = windows.toObject();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QUuid id = QUuid::fromString(it.key());
        // A key that does not parse as an id gives the null id, and such keys would otherwise all
        // share one entry.
        if (id.isNull())
            continue;
        if (const auto state = entry(it.value()))
            states.insert(id, *state);
    }
    return states;
}

QByteArray encode(const WindowStates &states)
{
    QJsonObject all;
    for (auto it = states.begin(); it != states.end(); ++it) {
        const WindowState &s = it.value();
        QJsonObject o{{QStringLiteral("x"), s.frame.x},
                      {QStringLiteral("y"), s.frame.y},
                      {QStringLiteral("width"), s.frame.width},
                      {QStringLiteral("height"), s.frame.height},
                      {QStringLiteral("pinned"), s.pinned},
                      {QStringLiteral("open"), s.open},
                      {QStringLiteral("heightByHand"), s.heightByHand}};
        // An unknown place is left out instead of written as -1, which entry() would refuse as out
        // of range; reading the file back gives -1 again.
        if (s.stack >= 0)
            o.insert(QStringLiteral("stack"), s.stack);
        all.insert(it.key().toString(QUuid::WithoutBraces).toUpper(), o);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), kVersion}, {QStringLiteral("windows"), all}})
        .toJson(QJsonDocument::Indented);
}

// The top edge, measured up from the bottom of the primary screen, becomes a distance down from
// its top. On a screen 1000 tall, a frame with y 700 and height 200 has its top at 900, so its y
// becomes 100; the same sum turns 100 back into 700.
geo::Rect toDesktop(const geo::Rect &frame, double primaryScreenHeight)
{
    return {frame.x, primaryScreenHeight - frame.maxY(), frame.width, frame.height};
}

geo::Rect fromDesktop(const geo::Rect &frame, double primaryScreenHeight)
{
    // The flip is its own inverse.
    return toDesktop(frame, primaryScreenHeight);
}

WindowStates fromLegacy(const WindowStates &states, double primaryScreenHeight)
{
    WindowStates converted = states;
    for (WindowState &s : converted)
        s.frame = toDesktop(s.frame, primaryScreenHeight);
    return converted;
}

} // namespace windowsfile

// Hands over the function itself and not its result, so that the height is asked for afresh at
// each conversion and a changed primary screen is noticed.
WindowStateStore::WindowStateStore(const QString &filePath, QObject *parent)
    : WindowStateStore(filePath, &screens::primaryScreenHeight, parent)
{
}

WindowStateStore::WindowStateStore(const QString &filePath, std::function<double()> primaryHeight, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_primaryHeight(std::move(primaryHeight))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &WindowStateStore::persist);
    // Last, because it may convert an older file with m_primaryHeight and schedule a save, so both
    // the function and the timer must be set up by now.
    load();
}

// A save still waiting on the timer is not written here: call flush() first to keep it.
WindowStateStore::~WindowStateStore() = default;

// Emits only when the reason changes, so retries that fail the same way tell listeners once. An
// empty reason means that saving works again.
void WindowStateStore::setSaveFailure(const QString &reason)
{
    if (reason == m_saveFailure)
        return;
    m_saveFailure = reason;
    emit saveFailureChanged(reason);
}

QString WindowStateStore::defaultFilePath()
{
#if defined(Q_OS_MACOS)
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/Veltrop/windows.json");
#else
    // The XDG state folder: relative values are to be ignored, as unset.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        const QString home = QDir::homePath();
        // homePath() falls back to the root folder when no home is set. The empty path returned
        // then turns off both reading and writing in the store.
        if (home.isEmpty() || home == QDir::rootPath())
            return QString();
        base = home + QStringLiteral("/.local/state");
    }
    return QDir::cleanPath(base) + QStringLiteral("/Veltrop/windows.json");
#endif
}

// The frame is converted with the primary screen's height of this moment. A stored y of 100 with
// height 200 comes out as 700 on a screen 1000 tall and as 900 on one 1200 tall, which is the same
// spot on the desktop.
std::optional<WindowState> WindowStateStore::state(const QUuid &noteID) const
{
    const auto it = m_states.constFind(noteID);
    if (it == m_states.constEnd())
        return std::nullopt;
    WindowState s = *it;
    s.frame = windowsfile::fromDesktop(s.frame, m_primaryHeight());
    return s;
}

void WindowStateStore::record(const QUuid &noteID, const WindowState &appState)
{
    if (m_frozen)
        return;
    WindowState state = appState;
    state.frame = windowsfile::toDesktop(state.frame, m_primaryHeight());
    const auto it = m_states.constFind(noteID);
    WindowState next = state;
    // The caller's stack value is ignored: a known note keeps its place, and a new one has none
    // until recordStacking() lists it.
    next.stack = it != m_states.constEnd() ? it->stack : -1;
    // Compared in desktop pixels after the conversion, so reporting an unchanged window neither
    // writes the file nor puts off a save already waiting.
    if (it != m_states.constEnd() && *it == next)
        return;
    m_states.insert(noteID, next);
    scheduleSave();
}

// A note's place is its index in the list. Ids without an entry are skipped but still use up their
// number: for A, an unknown note and B, A gets 0 and B gets 2. A new note must therefore go
// through record() first.
void WindowStateStore::recordStacking(const QList<QUuid> &backToFront)
{
    if (m_frozen)
        return;
    bool changed = false;
    for (int i = 0; i < backToFront.size(); ++i) {
        auto it = m_states.find(backToFront.at(i));
        if (it == m_states.end() || it->stack == i)
            continue;
        it->stack = i;
        changed = true;
    }
    if (changed)
        scheduleSave();
}

void WindowStateStore::recordClosed(const QUuid &noteID)
{
    if (m_frozen)
        return;
    auto it = m_states.find(noteID);
    // Closing creates no entry for an unknown note, and closing twice schedules nothing.
    if (it == m_states.end() || !it->open)
        return;
    it->open = false;
    scheduleSave();
}

// Nothing is dropped until the next persist(). While no function is set, every entry is kept.
void WindowStateStore::setNoteExists(std::function<bool(const QUuid &)> exists)
{
    m_noteExists = std::move(exists);
}

void WindowStateStore::flush()
{
    // The timer also runs during the pause after a failed write, so this tries that write again at
    // once.
    if (m_timer.isActive())
        persist();
}

void WindowStateStore::load()
{
    if (m_filePath.isEmpty())
        return;
    // What a write cut short by a crash left behind; no write of ours is under way yet.
    atomicfile::removeLeftovers(QFileInfo(m_filePath).absolutePath(), {QFileInfo(m_filePath).fileName()});
    const atomicfile::Contents read = atomicfile::readFile(m_filePath);
    if (read.state == atomicfile::Contents::State::Missing)
        return;
    if (read.state == atomicfile::Contents::State::Unreadable) {
        // The file stays where it is for now; persist() moves it aside just before the first write
        // that would replace it.
        m_mustPreserveUnreadable = true;
        return;
    }
    const QByteArray &bytes = read.bytes;
    // A blank file holds nothing worth keeping, so it counts as having no entries and may simply
    // be written over.
    if (bytes.trimmed().isEmpty())
        return;
    bool legacy = false;
    auto states = windowsfile::decode(bytes, &legacy);
    if (!states) {
        m_mustPreserveUnreadable = true;
        return;
    }
    if (!legacy) {
        m_states = std::move(*states);
        return;
    }
    // Converted once, with the primary screen of now (the best guess at the
    // one it was written with), and written back in the current form.
    m_states = windowsfile::fromLegacy(*states, m_primaryHeight());
    scheduleSave();
}

void WindowStateStore::scheduleSave()
{
    // Starting a running timer restarts it, so a burst becomes one write: changes at 0, 300 and
    // 600 ms are saved at 1100 ms. A change during the retry pause also shortens that pause to
    // this delay.
    m_timer.start(kSaveDelay);
}

// Tells persist() whether it may write: true once nothing unreadable is left at the path. On false
// the flag stays set, so the next persist() tries to move the file again.
bool WindowStateStore::keepUnreadableFile()
{
    const QFileInfo existing(m_filePath);
    // exists() follows links and is false for a link whose target is gone. The second test keeps
    // such a link from passing as no file at all.
    if (!existing.exists() && !existing.isSymLink()) {
        m_mustPreserveUnreadable = false;
        return true;
    }
    const QString target = atomicfile::moveAside(m_filePath, referenceStamp(referenceTimeNow()));
    if (target.isEmpty()) {
        if (!m_lastWriteFailed)
            qWarning("Veltrop: %s could not be read and cannot be moved aside; window places are not being saved.",
                     qUtf8Printable(m_filePath));
        m_lastWriteFailed = true;
        setSaveFailure(tr("%1 could not be read and cannot be moved aside.").arg(m_filePath));
        return false;
    }
    m_mustPreserveUnreadable = false;
    return true;
}

void WindowStateStore::persist()
{
    // flush() gets here with the timer still running; without this stop the same states would be
    // written a second time.
    m_timer.stop();
    if (m_filePath.isEmpty())
        return;
    if (m_noteExists) {
        // Erases from memory too, and before the write, so state() no longer knows these notes
        // even if the write fails. erase() returns the next entry, hence no step in the loop's
        // head.
        for (auto it = m_states.begin(); it != m_states.end();) {
            if (m_noteExists(it.key()))
                ++it;
            else
                it = m_states.erase(it);
        }
    }
    // Must come before replaceFile(), which would overwrite the only copy of what could not be
    // read.
    if (m_mustPreserveUnreadable && !keepUnreadableFile())
        return;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    const atomicfile::Result written = atomicfile::replaceFile(m_filePath, windowsfile::encode(m_states));
    if (!written.ok) {
        // Logged for the first failure in a row only; the flag is cleared by the next write that
        // succeeds.
        if (!m_lastWriteFailed)
            qWarning("Veltrop: window places could not be saved to %s: %s", qUtf8Printable(m_filePath),
                     qUtf8Printable(written.error));
        m_lastWriteFailed = true;
        setSaveFailure(written.error);
        // Tried again later: the places in memory are still the ones to keep.
        m_timer.start(kRetryDelay);
        return;
    }
    m_lastWriteFailed = false;
    // Cleared before saved() goes out, so a listener that asks for saveFailure() then finds it
    // empty.
    setSaveFailure(QString());
    emit saved();
}
