/*
 * Keeps the last WAV bytes in m_bytes and plays them through one QSoundEffect fed from a temporary
 * file. play() replaces the bytes and drops the old file, and start() writes a new file only when
 * none exists, so replay() reuses the file already written. The effect is created on the first
 * successful write, with this object as its parent.
 */
#include "sound_player.h"

#include <QAudioDevice>
#include <QDir>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTemporaryFile>
#include <QUrl>

namespace quizora {

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer() {
    stop();
}

bool SoundPlayer::deviceAvailable() {
    // The device list is read once per run; a device plugged in later is not noticed.
    static const bool available = !QMediaDevices::audioOutputs().isEmpty();
    return available;
}

void SoundPlayer::play(const QByteArray& wav) {
    stop();
    // Bytes over kMaxSoundBytes are kept as empty, so hasSound() is false and replay() does
    // nothing for them.
    m_bytes = wav.size() <= kMaxSoundBytes ? wav : QByteArray();
    m_file.reset();
    if (m_bytes.isEmpty()) return;
    start();
}

void SoundPlayer::replay() {
    if (m_bytes.isEmpty()) return;
    stop();
    start();
}

void SoundPlayer::stop() {
    if (m_effect) m_effect->stop();
}

void SoundPlayer::start() {
    // Without a device the sound is simply not heard.
    if (!deviceAvailable()) return;
    if (!m_file) {
        auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                     QStringLiteral("/quizora-XXXXXX.wav"));
        // On a failed open, write or flush the file is discarded and nothing plays; m_file stays
        // empty, so the next replay() tries again.
        if (!file->open() || file->write(m_bytes) != m_bytes.size() || !file->flush()) return;
        m_file = std::move(file);
        if (!m_effect) m_effect = new QSoundEffect(this);
        m_effect->setSource(QUrl::fromLocalFile(m_file->fileName()));
    }
    m_effect->play();
}

}  // namespace quizora
