#pragma once
// Application services: quit, open a web address (http and https only, never through a shell), log.
#include <functional>
#include <string>
#include <vector>

namespace kestrin {

class Engine;

class Application {
  public:
    // The engine's trace hears quits and opened addresses; its log, refused ones.
    explicit Application(Engine& engine) : engine_(engine) {}
    void Quit();
    bool quitRequested() const { return quit_; }
    // Returns false (and logs a warning) for anything but an http or https address.
    bool OpenURL(const std::string& url);
    const std::vector<std::string>& openedUrls() const { return opened_; }
    // Headless runs and tests record the address instead of starting the desktop opener.
    bool launchBrowser = false;
    std::string openerProgram = "xdg-open";
    int targetFrameRate = -1;

    static bool IsWebAddress(const std::string& url);

  private:
    Engine& engine_;
    bool quit_ = false;
    std::vector<std::string> opened_;
};

} // namespace kestrin
