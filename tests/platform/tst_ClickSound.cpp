// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ClickSound.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QtEndian>

#include <cmath>

namespace {

// Checks the click sound from two sides: the player must return quickly whether or not there is
// audio, and the embedded WAV file must have the right shape. readWav() unpacks the file into a
// Wav, and clickIsShortQuietAndClean() then measures length, peak, ends and energy on those
// samples. The format checks come before the measurements, because dividing the sample count by
// the rate gives seconds only for mono data.
struct Wav
{
    quint16 format = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    QVector<qint16> samples;
};

// A minimal reader: the RIFF chunks we wrote, nothing more.
bool readWav(const QByteArray &bytes, Wav &wav)
{
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return false;
    qsizetype pos = 12;
    bool haveFormat = false;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const char *body = bytes.constData() + pos + 8;
        // A chunk that claims more bytes than are left fails the read, so the sample loop stays
        // inside the buffer.
        if (pos + 8 + qsizetype(size) > bytes.size())
            return false;
        if (id == "fmt ") {
            wav.format = qFromLittleEndian<quint16>(body);
            wav.channels = qFromLittleEndian<quint16>(body + 2);
            wav.rate = qFromLittleEndian<quint32>(body + 4);
            wav.bits = qFromLittleEndian<quint16>(body + 14);
            haveFormat = true;
        } else if (id == "data") {
            for (quint32 i = 0; i + 1 < size; i += 2)
                wav.samples.append(qFromLittleEndian<qint16>(body + i));
        }
        // RIFF pads odd-sized chunks to an even length: a 5-byte chunk moves pos by 8 + 5 + 1 =
        // 14.
        pos += 8 + size + (size & 1);
    }
    return haveFormat && !wav.samples.isEmpty();
}

} // namespace

class TestClickSound : public QObject
{
    Q_OBJECT
private slots:
    void realPlayerIsHarmlessWithoutAudio();
    void clickIsShortQuietAndClean();
};

void TestClickSound::realPlayerIsHarmlessWithoutAudio()
{
    // Whatever audio this machine has (usually none here), playing must
    // neither block nor fail loudly, and keeps working on repeat.
    ClickSound sound;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 3; ++i)
        sound.playClick();
    // Requests are counted, so this must reach 3 even when nothing can be heard.
    QCOMPARE(sound.requestCount(), 3);
    QVERIFY(timer.elapsed() < 2000);
    QCoreApplication::processEvents();
}

void TestClickSound::clickIsShortQuietAndClean()
{
    // Resources linked in from a static library need this call before their paths can be opened.
    Q_INIT_RESOURCE(sounds);
    QFile file(QStringLiteral(":/sounds/click.wav"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.size() < 16 * 1024);

    Wav wav;
    QVERIFY(readWav(bytes, wav));
    QCOMPARE(wav.format, quint16(1)); // PCM
    QCOMPARE(wav.channels, quint16(1));
    QCOMPARE(wav.bits, quint16(16));
    QVERIFY(wav.rate >= 22050);

    const double seconds = double(wav.samples.size()) / wav.rate;
    // At 44100 Hz these limits allow 1103 to 1984 samples.
    QVERIFY2(seconds >= 0.025 && seconds <= 0.045, qPrintable(QString::number(seconds)));

    int peak = 0;
    for (qint16 s : wav.samples)
        peak = std::max(peak, std::abs(int(s)));
    // Integer division makes the bounds 3276 and 19660, so a peak from 3277 to 19659 passes.
    QVERIFY2(peak > 32767 / 10, qPrintable(QString::number(peak)));     // audible
    QVERIFY2(peak < 32767 * 6 / 10, qPrintable(QString::number(peak))); // not harsh
    // Starts and ends at silence, so it does not pop.
    QVERIFY(std::abs(int(wav.samples.first())) < 200);
    QVERIFY(std::abs(int(wav.samples.last())) < 200);
    // Most of the energy in the first third: a tick, not a tone.
    double early = 0;
    double total = 0;
    for (qsizetype i = 0; i < wav.samples.size(); ++i) {
        const double e = double(wav.samples[i]) * wav.samples[i];
        total += e;
        if (i < wav.samples.size() / 3)
            early += e;
    }
    // An even tone would put about a third of its energy here, far below 0.8.
    QVERIFY(early > 0.8 * total);
}

QTEST_MAIN(TestClickSound)
#include "tst_ClickSound.moc"
