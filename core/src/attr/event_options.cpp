/*
 * Reads the optional parenthesised settings of an event into a level and a render mode. The group
 * parser calls the item parser up to twice on the same options object, and the item parser uses
 * what is already set there to refuse a second level or a second format word. The level stays
 * unset when none was written, and a default is chosen only when the effective level is asked for.
 */
#include "attr/event_options.h"

#include "attr/keywords.h"

namespace qv {

EventOptions default_event_options() { return EventOptions{}; }

Result<EventOptions> parse_event_options(ParseStream& s) {
    EventOptions options = default_event_options();
    if (!s.peek_group(Delimiter::Parenthesis)) return options;
    QV_TRY_ASSIGN(GroupStream parens, s.parse_group(Delimiter::Parenthesis));
    ParseStream& inner = parens.content;

    // An item may be empty, so `err()` returns the defaults, and both `err(Debug,)` and `err(,
    // Debug)` are accepted.
    QV_TRY(parse_event_option_item(inner, options));
    if (inner.at_end()) return options;
    if (!inner.parse_optional_punct(",")) return inner.error("expected `,` or `)`");
    QV_TRY(parse_event_option_item(inner, options));
    return options;
}

Status parse_event_option_item(ParseStream& s, EventOptions& options) {
    // `level` is itself an identifier, so it must be tested before the format word, which would
    // reject it as an unknown mode.
    if (LevelKeyword::peek_keyword(s)) {
        if (options.event_level) return s.error("expected only a single `level` argument");
        QV_TRY_ASSIGN(options.event_level, parse_level_argument(s));
        return ok_status();
    }
    // Once a format word has been read, only a `level` item may follow.
    if (options.render_mode != RenderMode::Unspecified) return s.error("expected only a single format argument");
    std::optional<Ident> word = s.parse_optional_ident();
    // Nothing was consumed, and the caller judges what stands there: `err(5)` fails on its check
    // for a comma.
    if (!word) return ok_status();
    if (word->text == "Debug") {
        options.render_mode = RenderMode::Debug;
    } else if (word->text == "Display") {
        options.render_mode = RenderMode::Display;
    } else {
        return SyntaxError(word->span, "unknown event formatting mode, expected either `Debug` or `Display`");
    }
    return ok_status();
}

EventOptions clone_event_options(const EventOptions& options) {
    EventOptions copy;
    if (options.event_level) copy.event_level = clone_verbosity_level(*options.event_level);
    copy.render_mode = options.render_mode;
    return copy;
}

VerbosityLevel effective_event_level(const EventOptions& options, VerbosityLevel default_level) {
    if (options.event_level) return clone_verbosity_level(*options.event_level);
    return default_level;
}

}  // namespace qv
