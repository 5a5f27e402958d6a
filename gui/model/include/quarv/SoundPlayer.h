#pragma once

// Plays notification and ring sounds. TSoundPlayer keeps the last file and
// the play rules (a loop plays until Stop, a second Play stops the first);
// the sound itself goes through a small output interface: QtMultimedia in
// the program, a recording fake in tests. A machine without an audio
// output (CI) is reported once in the GUI log and nothing else fails.
//
// GUI thread only.

#include <QString>
#include <memory>

namespace quarv {

class ISoundOutput {
 public:
  virtual ~ISoundOutput() = default;
  // Starts the file; loop: until Stop.
  virtual void Start(const QString& fileName, bool loop) = 0;
  virtual void Stop() = 0;
};

// The QtMultimedia output: QMediaPlayer with QAudioOutput, QSoundEffect for
// wave files where no media backend exists.
std::unique_ptr<ISoundOutput> CreateQtSoundOutput();

class TSoundPlayer {
 public:
  // Without an output: the QtMultimedia one.
  explicit TSoundPlayer(std::unique_ptr<ISoundOutput> output = nullptr);
  ~TSoundPlayer();

  void Play(const QString& fileName, bool loop);
  void Stop();
  const QString& FileName() const { return m_fileName; }
  bool Looping() const { return m_looping; }

 private:
  std::unique_ptr<ISoundOutput> m_output;
  QString m_fileName;
  bool m_looping = false;
};

// The shared player, created on first use.
TSoundPlayer& SoundPlayer();

}  // namespace quarv
