#pragma once
// How a backend call says what went wrong: in the `std::string* error` it is given, like every call of the
// engine that can fail. A call that falls back on several values says each, one message a line, and adds to
// what the text already holds, so that one text can gather a run of calls; the facility logs each line.
#include <string>

namespace kestrin {

// Adds a message to the call's error text (nothing when the caller gave none).
inline void AddError(std::string* error, const std::string& message) {
    if (!error) return;
    if (!error->empty()) *error += '\n';
    *error += message;
}

// Each message of an error text, in the order they were said.
template <typename F> void ForEachError(const std::string& error, F&& each) {
    for (std::size_t at = 0; at < error.size();) {
        std::size_t end = error.find('\n', at);
        if (end == std::string::npos) end = error.size();
        each(error.substr(at, end - at));
        at = end + 1;
    }
}

// The error text of one backend call, for a facility that logs what its backend says: made in the call's
// statement (`backend->Remove(id, Logged().text())`), it hands each message to `log` as that statement ends,
// right where the call returned.
class LoggedError {
  public:
    using Log = void (*)(const std::string& message);
    explicit LoggedError(Log log) : log_(log) {}
    LoggedError(const LoggedError&) = delete;
    LoggedError& operator=(const LoggedError&) = delete;
    ~LoggedError() { ForEachError(text_, log_); }
    std::string* text() { return &text_; }

  private:
    Log log_;
    std::string text_;
};

} // namespace kestrin
