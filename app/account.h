#pragma once
// The readable account of a headless run: one line per event a person would notice.
#include "platform/engine.h"

#include <cstdio>
#include <string>

namespace kestrin {
// Returns "" for events too fine-grained for the account (volume fades, preference writes of sliders...).
std::string DescribeEvent(const TraceEvent& e);
std::string TraceLine(const TraceEvent& e);
} // namespace kestrin
