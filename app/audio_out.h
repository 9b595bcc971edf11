#pragma once
// Sound for a run of the executable: the sound device in windowed runs, the loopback mix in the others,
// written to --audio-out as a WAV file.
#include "options.h"

#include <memory>
#include <string>

namespace kestrin {

class Engine;
class WavWriter;

class AudioOut {
  public:
    AudioOut();
    ~AudioOut();
    // False with a message when the WAV file cannot be written.
    bool Install(Engine& engine, const Options& o, std::string* error);
    // Ends the WAV file; the run's mix is complete.
    void Finish();

  private:
    std::unique_ptr<WavWriter> wav_;
};

} // namespace kestrin
