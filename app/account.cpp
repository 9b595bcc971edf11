#include "account.h"

#include <nlohmann/json.hpp>

namespace kestrin {

std::string TraceLine(const TraceEvent& e) {
    nlohmann::json j;
    j["frame"] = e.frame;
    j["time"] = e.time;
    j["event"] = e.kind;
    for (auto& [k, v] : e.fields)
        j[k] = v;
    return j.dump();
}

std::string DescribeEvent(const TraceEvent& e) {
    auto f = [&](const char* k) { return e.Get(k); };
    std::string what;
    if (e.kind == "sound")
        what = f("object") + " plays \"" + f("clip") + "\"";
    else if (e.kind == "sound_stopped")
        what = f("object") + " stops \"" + f("clip") + "\"";
    else if (e.kind == "shown")
        what = f("object") + " shown";
    else if (e.kind == "hidden")
        what = f("object") + " hidden";
    else if (e.kind == "created")
        what = f("object") + " created";
    else if (e.kind == "destroyed")
        what = f("object") + " destroyed";
    else if (e.kind == "tag")
        what = f("object") + " is now tagged \"" + f("tag") + "\"";
    else if (e.kind == "pref_write")
        what = "saved " + f("key") + " = " + f("value");
    else if (e.kind == "pref_delete")
        what = "deleted saved " + f("key");
    else if (e.kind == "scene_load")
        what = "loading scene " + f("scene") + (f("mode").empty() ? "" : " in the background");
    else if (e.kind == "scene_activated")
        what = "scene " + f("scene") + " is now active";
    else if (e.kind == "warning")
        what = "warning: " + f("message");
    else if (e.kind == "log")
        what = f("message");
    else if (e.kind == "url")
        what = "opened web page " + f("url");
    else if (e.kind == "quit")
        what = "quit";
    else if (e.kind == "trigger_enter")
        what = f("other") + " enters " + f("object");
    else if (e.kind == "trigger_exit")
        what = f("other") + " leaves " + f("object");
    else if (e.kind == "click")
        what = "pressed " + f("object");
    else if (e.kind == "clip")
        what = f("object") + " animates \"" + f("clip") + "\"";
    else if (e.kind == "timeline")
        what = f("object") + " timeline " + f("state");
    else if (e.kind == "particles")
        what = f("object") + " particles " + f("state");
    else if (e.kind == "reverb")
        what = f("object") + " reverb " + f("preset");
    else if (e.kind == "pause")
        what = f("state") == "on" ? "game paused" : "game resumed";
    else
        return "";
    char head[48];
    std::snprintf(head, sizeof head, "[%7.2fs f%-5llu] ", e.time, static_cast<unsigned long long>(e.frame));
    return head + what;
}

} // namespace kestrin
