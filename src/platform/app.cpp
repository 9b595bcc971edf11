/*
 * Records the wish to quit and opens web addresses. Quit only raises a flag for others to read and
 * traces it. OpenURL refuses what IsWebAddress rejects, notes the rest, and starts the opener only
 * when launchBrowser is set.
 */
#include "platform/app.h"

#include "platform/engine.h"

#include <cctype>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace kestrin {

void Application::Quit() {
    quit_ = true;
    engine_.Emit("quit", {});
}

bool Application::IsWebAddress(const std::string& url) {
    auto starts = [&](const char* p) {
        std::size_t n = std::char_traits<char>::length(p);
        if (url.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
        return true;
    };
    if (!starts("http://") && !starts("https://")) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false; // no spaces or control characters
    return true;
}

bool Application::OpenURL(const std::string& url) {
    Engine* e = &engine_;
    if (!IsWebAddress(url)) {
        if (e) e->LogWarning("refused to open \"" + url + "\": only http and https addresses are opened");
        return false;
    }
    // Noted before the launch, so the address stays listed even if the opener cannot be started.
    opened_.push_back(url);
    if (e) e->Emit("url", {{"url", url}});
    if (!launchBrowser) return true;
    // The address is one argument of the opener; no shell ever sees it.
    pid_t pid = 0;
    std::string prog = openerProgram;
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    // The opener is looked up on PATH and not waited for; success means that it was started.
    int rc = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        if (e) e->LogWarning("could not start " + prog + " to open " + url);
        return false;
    }
    return true;
}

} // namespace kestrin
