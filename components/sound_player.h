#pragma once
// WAV sounds of questions, played from memory. The bytes go to a private
// temporary file that Qt's sound effect plays; a computer without a sound
// device, or bytes that are no sound, stay silent without a message.

#include <QByteArray>
#include <QObject>
#include <memory>

class QSoundEffect;
class QTemporaryFile;

namespace quizora {

// A sound file larger than this is not played.
inline constexpr qsizetype kMaxSoundBytes = 64 * 1024 * 1024;

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    // Takes the sound and plays it once; an empty one stops the last.
    void play(const QByteArray& wav);
    // The last sound again ("Повторить звук").
    void replay();
    void stop();

    bool hasSound() const { return !m_bytes.isEmpty(); }
    // A sound device exists (asked once per program run).
    static bool deviceAvailable();

private:
    void start();

    QByteArray m_bytes;
    std::unique_ptr<QTemporaryFile> m_file;
    QSoundEffect* m_effect = nullptr;
};

}  // namespace quizora
