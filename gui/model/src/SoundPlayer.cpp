/*
 * Plays one sound file at a time through Qt. TSoundPlayer remembers the file and the looping flag
 * and hands the work to an ISoundOutput, which a caller may supply; otherwise the Qt output is
 * used. That output prefers the media player and falls back to the simple sound effect when no
 * media backend is available.
 */
#include "quarv/SoundPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

#include "quarv/PalvoLog.h"

namespace quarv {

namespace {

// The flag is shared by the missing device and the player errors, so one warning at most is logged
// per process, for whichever problem comes first.
void ReportSoundOnce(const QString& text) {
  static bool reported = false;
  if (reported) return;
  reported = true;
  PalvoLog().Log(QStringLiteral("TSoundPlayer"), QStringLiteral("Play"), lmtWarning, text);
}

class TQtSoundOutput : public ISoundOutput {
 public:
  void Start(const QString& fileName, bool loop) override {
    if (QMediaDevices::audioOutputs().isEmpty()) {
      ReportSoundOnce(QStringLiteral("no audio output device: sounds are not played"));
      return;
    }
    const QUrl url = QUrl::fromLocalFile(fileName);
    if (EnsurePlayer()) {
      m_player->setLoops(loop ? QMediaPlayer::Infinite : 1);
      m_player->setSource(url);
      m_player->play();
      return;
    }
    // No media backend: wave files through the simple sound effect.
    if (!m_effect) m_effect = std::make_unique<QSoundEffect>();
    m_effect->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    m_effect->setSource(url);
    m_effect->play();
  }

  void Stop() override {
    if (m_player) m_player->stop();
    if (m_effect) m_effect->stop();
  }

 private:
  // Makes the player on first use and keeps it. While no backend is available the trial player is
  // dropped and the next Start tries again.
  bool EnsurePlayer() {
    if (m_player) return true;
    auto player = std::make_unique<QMediaPlayer>();
    if (!player->isAvailable()) return false;
    m_audio = std::make_unique<QAudioOutput>();
    player->setAudioOutput(m_audio.get());
    QObject::connect(player.get(), &QMediaPlayer::errorOccurred, player.get(),
                     [](QMediaPlayer::Error, const QString& text) { ReportSoundOnce(text); });
    m_player = std::move(player);
    return true;
  }

  // Declared before the player, hence destroyed after it: the player holds a plain pointer to this
  // output.
  std::unique_ptr<QAudioOutput> m_audio;
  std::unique_ptr<QMediaPlayer> m_player;
  std::unique_ptr<QSoundEffect> m_effect;
};

}  // namespace

std::unique_ptr<ISoundOutput> CreateQtSoundOutput() { return std::make_unique<TQtSoundOutput>(); }

// A null output selects the Qt one, so the other methods use m_output without a check.
TSoundPlayer::TSoundPlayer(std::unique_ptr<ISoundOutput> output)
    : m_output(output ? std::move(output) : CreateQtSoundOutput()) {}

TSoundPlayer::~TSoundPlayer() { m_output->Stop(); }

void TSoundPlayer::Play(const QString& fileName, bool loop) {
  m_fileName = fileName;
  m_looping = loop;
  // The running sound is stopped first, whichever of the two Qt objects plays it.
  m_output->Stop();
  m_output->Start(fileName, loop);
}

// The file name is kept; only the looping flag is cleared.
void TSoundPlayer::Stop() {
  m_looping = false;
  m_output->Stop();
}

TSoundPlayer& SoundPlayer() {
  // Lives to the end of the process, like the GUI thread that plays.
  static TSoundPlayer* player = new TSoundPlayer();
  return *player;
}

}  // namespace quarv
