#pragma once
// Sound for a run of the executable, as the backend table gives it: the sound device in windowed runs, the
// loopback mix in the others, written to --audio-out as a WAV file.
#include "options.h"

#include <functional>
#include <string>

namespace kestrin {

class Engine;
struct BackendTable;

class AudioOut {
  public:
    AudioOut();
    ~AudioOut();
    // False with a message when the WAV file cannot be written.
    bool Install(Engine& engine, const Options& o, const BackendTable& table, std::string* error);
    // Ends the WAV file; the run's mix is complete.
    void Finish();

  private:
    std::function<void()> closeMix_;
};

} // namespace kestrin
