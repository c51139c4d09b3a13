// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>

class QSoundEffect;

// Something that can play the short click of a chosen swatch. The app makes
// one ClickSound and hands it to the note windows; tests hand them a recorder.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void playClick() = 0;
};

// Plays the app's own click (qrc:/sounds/click.wav) at volume 0.4. The sound
// is loaded on the first play, not at start-up. Without an audio device it
// stays silent and does nothing else.
class ClickSound : public SoundPlayer
{
public:
    ClickSound();
    ~ClickSound() override;
    ClickSound(const ClickSound &) = delete;
    ClickSound &operator=(const ClickSound &) = delete;

    void playClick() override;

    // How many clicks were asked for, played or not.
    int requestCount() const { return m_requests; }

    static constexpr double volume = 0.4;

private:
    bool ensureLoaded();

    QPointer<QSoundEffect> m_effect;
    bool m_triedLoading = false;
    int m_requests = 0;
};
