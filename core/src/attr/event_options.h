// Options of the `err` and `ret` arguments: the event's level and the
// formatting of the recorded value, as in `err(Debug)`, `ret(level = 2)` or
// `err(level = "info", Display)`.
#pragma once

#include <optional>

#include "attr/level.h"
#include "syntax/parse_stream.h"
#include "syntax/result.h"

namespace qv {

// How the recorded value is formatted; `Unspecified` leaves it to the event
// (Display for an error, Debug for a return value).
enum class RenderMode { Unspecified, Display, Debug };

struct EventOptions {
    std::optional<VerbosityLevel> event_level;
    RenderMode render_mode = RenderMode::Unspecified;
};

EventOptions default_event_options();

// The parenthesis group right after `err` or `ret`, if one follows; without
// one, the default options and nothing consumed. A group holds at most two
// items joined by one comma; tokens after the second item are left for the
// whole-input parse to report.
Result<EventOptions> parse_event_options(ParseStream& s);

// One item inside the group: empty, `level = VALUE`, `Debug` or `Display`.
Status parse_event_option_item(ParseStream& s, EventOptions& options);

// A deep copy.
EventOptions clone_event_options(const EventOptions& options);

// A copy of the options' level when one was given, else `default_level`.
VerbosityLevel effective_event_level(const EventOptions& options, VerbosityLevel default_level);

}  // namespace qv
