// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ClickSound.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

static void initSoundResources()
{
    // The resources live in a static library: make sure they are registered.
    Q_INIT_RESOURCE(sounds);
}

ClickSound::ClickSound() = default;

ClickSound::~ClickSound()
{
    delete m_effect.data();
}

bool ClickSound::ensureLoaded()
{
    if (m_triedLoading)
        return m_effect != nullptr;
    m_triedLoading = true;
    // With no output device there is nothing to play on; creating the effect
    // anyway would only produce warnings.
    if (QMediaDevices::defaultAudioOutput().isNull())
        return false;
    initSoundResources();
    // Parented to the application so it is gone before the audio backend is.
    auto *effect = new QSoundEffect(QCoreApplication::instance());
    effect->setVolume(static_cast<float>(volume));
    effect->setSource(QUrl(QStringLiteral("qrc:/sounds/click.wav")));
    m_effect = effect;
    return true;
}

void ClickSound::playClick()
{
    ++m_requests;
    if (!ensureLoaded() || !m_effect)
        return;
    // A failed load or a lost device leaves the effect in Error: stay quiet.
    if (m_effect->status() == QSoundEffect::Error)
        return;
    m_effect->play();
}
