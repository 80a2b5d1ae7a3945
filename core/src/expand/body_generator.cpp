/*
 * Builds, as Rust tokens, the body that runs a user's block under a span. Both public overloads
 * lead to instrumented_body, which works out the name, level, span expression and requested events
 * from the argument record, gathers them in one BodyPieces and hands that to the synchronous or
 * the async template. The fragments are tied together by generated names: the events read `x` or
 * `e` and the follows-from loop reads `__quorvel_attr_span`, so a fragment works only at a place
 * where the template has already bound its name.
 */
#include "expand/body_generator.h"

#include <optional>
#include <utility>

#include "attr/argument_record.h"
#include "attr/queries.h"
#include "expand/span_expression.h"
#include "expand/token_span.h"
#include "syntax/quote.h"
#include "syntax/tree.h"

namespace qv {

namespace {

// For scaffolding without source text of its own. The templates that directly wrap the user's
// block take block_span instead, so that compiler messages about them point at the block.
const Span kCallSite = Span::call_site();

// The pieces that the templates share.
struct BodyPieces {
    // One braced group. The templates put it straight after `async move`, which accepts nothing
    // but a braced block.
    TokenStream block;
    Span block_span;
    TokenStream level;
    // Stays empty without a follows-from expression; its placeholder then adds no tokens.
    TokenStream follows;
    TokenStream span;
    // Which of the two events is set selects one of four template shapes, in sync_body and
    // async_future alike. Neither event ends in a semicolon; the templates add it.
    std::optional<TokenStream> err_event;
    std::optional<TokenStream> ret_event;
};

TokenStream level_tokens(const VerbosityLevel& level) {
    TokenStream out;
    emit_verbosity_level(level, out);
    return out;
}

// An expression `ids` gives `for cause in ids { .. }`, so it has to be iterable, and the loop has
// to stand after the point where `__quorvel_attr_span` gets its value.
TokenStream follows_from_loop(const ParsedExpression& causes) {
    TokenStream expr = to_tokens(causes);
    return quote("for cause in #EXPR { __quorvel_attr_span.follows_from(cause); }", kCallSite,
                 {{"EXPR", &expr}});
}

// Only Debug selects `?e`; any other mode prints the error with `%e`. return_event tests the
// opposite way, so a mode that is neither Debug nor Display gives `%e` for errors but `?x` for
// returned values.
TokenStream error_event(const EventOptions& options, const TokenStream& target) {
    TokenStream level = level_tokens(effective_event_level(options, Error{}));
    if (options.render_mode == RenderMode::Debug) {
        return quote("::quorvel::event!(target: #TARGET, #LEVEL, error = ?e)", kCallSite,
                     {{"TARGET", &target}, {"LEVEL", &level}});
    }
    return quote("::quorvel::event!(target: #TARGET, #LEVEL, error = %e)", kCallSite,
                 {{"TARGET", &target}, {"LEVEL", &level}});
}

TokenStream return_event(const EventOptions& options, VerbosityLevel span_level, const TokenStream& target) {
    // The span's level goes in here, whereas error_event passes a constant Error level and so does
    // not depend on the span's.
    TokenStream level = level_tokens(effective_event_level(options, std::move(span_level)));
    if (options.render_mode == RenderMode::Display) {
        return quote("::quorvel::event!(target: #TARGET, #LEVEL, return = %x)", kCallSite,
                     {{"TARGET", &target}, {"LEVEL", &level}});
    }
    return quote("::quorvel::event!(target: #TARGET, #LEVEL, return = ?x)", kCallSite,
                 {{"TARGET", &target}, {"LEVEL", &level}});
}

// Evaluates the span, runs the follows-from loop and enters the span, but
// only when the span's level is enabled.
TokenStream span_part(const BodyPieces& p) {
    // Both variables are declared outside the `if` and assigned inside it, so the guard lives to
    // the end of the enclosing body and not just to the end of the `if`. Locals drop in reverse
    // order of declaration: with the span declared first, the guard goes before the span it came
    // from. If the level is disabled, neither is initialised and nothing is dropped.
    return quote(
        R"(let __quorvel_attr_span;
           let __quorvel_attr_guard;
           if ::quorvel::level_enabled!(#LEVEL) || ::quorvel::if_log_enabled!(#LEVEL, { true } else { false }) {
               __quorvel_attr_span = #SPAN;
               #FOLLOWS
               __quorvel_attr_guard = __quorvel_attr_span.enter();
           })",
        kCallSite, {{"LEVEL", &p.level}, {"SPAN", &p.span}, {"FOLLOWS", &p.follows}});
}

// Calls the closure that runs the user's block. Going through an `FnOnce`
// bound makes the compiler infer an `FnOnce` closure, so that a block that
// returns a borrow of a captured parameter (a `&mut self` getter) compiles;
// called directly, the closure would be inferred `FnMut` and rejected.
const char* const kCallOnceHelper = "fn __quorvel_call_once<F: FnOnce() -> R, R>(f: F) -> R { f() }";

TokenStream sync_body(const BodyPieces& p) {
    TokenStream prologue = span_part(p);
    // Nothing has to run after the block here, so it remains the tail expression and needs no
    // closure. A `return` in it leaves the function directly, and the guard drops on the way out.
    if (!p.err_event && !p.ret_event) {
        return quote(
            R"(#[allow(clippy::suspicious_else_formatting)] {
                   #SPAN_PART
                   #[warn(clippy::suspicious_else_formatting)] #BLOCK
               })",
            p.block_span, {{"SPAN_PART", &prologue}, {"BLOCK", &p.block}});
    }
    // From here on an event has to follow the block however it ends. Inside the closure, `return`
    // and `?` end only the closure, so the result still arrives at the code that emits the event.
    TokenStream helper = quote(kCallOnceHelper, p.block_span);
    // The value is bound whole and not matched, so the block may have any return type. A block
    // that yields `Ok(5)` is reported as `Ok(5)`, and an `Err` is reported as a returned value
    // too.
    if (!p.err_event) {
        return quote(
            R"(#SPAN_PART
               #HELPER
               #[allow(clippy::redundant_closure_call)]
               let x = __quorvel_call_once(move || #BLOCK);
               #RET_EVENT;
               x)",
            p.block_span,
            {{"SPAN_PART", &prologue}, {"HELPER", &helper}, {"BLOCK", &p.block}, {"RET_EVENT", &*p.ret_event}});
    }
    // Matching on `Ok` and `Err` requires the block to yield a Result. `Ok` passes through without
    // an event.
    if (!p.ret_event) {
        return quote(
            R"(#SPAN_PART
               #HELPER
               #[allow(clippy::redundant_closure_call)]
               match __quorvel_call_once(move || #BLOCK) {
                   #[allow(clippy::unit_arg)]
                   Ok(x) => Ok(x),
                   Err(e) => {
                       #ERR_EVENT;
                       Err(e)
                   }
               })",
            p.block_span,
            {{"SPAN_PART", &prologue}, {"HELPER", &helper}, {"BLOCK", &p.block}, {"ERR_EVENT", &*p.err_event}});
    }
    // Both optionals hold a value by now, as the cases with one missing have returned. The return
    // event sits in the `Ok` arm and sees the unwrapped value: `Ok(5)` is reported as `5`, and an
    // `Err` triggers the error event alone.
    return quote(
        R"(#SPAN_PART
           #HELPER
           #[allow(clippy::redundant_closure_call)]
           match __quorvel_call_once(move || #BLOCK) {
               #[allow(clippy::unit_arg)]
               Ok(x) => {
                   #RET_EVENT;
                   Ok(x)
               },
               Err(e) => {
                   #ERR_EVENT;
                   Err(e)
               }
           })",
        p.block_span,
        {{"SPAN_PART", &prologue},
         {"HELPER", &helper},
         {"BLOCK", &p.block},
         {"RET_EVENT", &*p.ret_event},
         {"ERR_EVENT", &*p.err_event}});
}

// The inner `async move` block does the job of the closure in sync_body: `return` and `?` end only
// that block, and the outer one awaits its result and emits the events. The four cases treat `x`
// and `e` as there.
TokenStream async_future(const BodyPieces& p) {
    if (!p.err_event && !p.ret_event) return quote("async move #BLOCK", p.block_span, {{"BLOCK", &p.block}});
    if (!p.err_event) {
        return quote(
            R"(async move {
                   let x = async move #BLOCK.await;
                   #RET_EVENT;
                   x
               })",
            p.block_span, {{"BLOCK", &p.block}, {"RET_EVENT", &*p.ret_event}});
    }
    if (!p.ret_event) {
        return quote(
            R"(async move {
                   match async move #BLOCK.await {
                       #[allow(clippy::unit_arg)]
                       Ok(x) => Ok(x),
                       Err(e) => {
                           #ERR_EVENT;
                           Err(e)
                       }
                   }
               })",
            p.block_span, {{"BLOCK", &p.block}, {"ERR_EVENT", &*p.err_event}});
    }
    // Binding the result first ends any temporaries of the awaited expression at the `let`,
    // instead of keeping them alive through the match arms.
    return quote(
        R"(async move {
               let __match_scrutinee = async move #BLOCK.await;
               match __match_scrutinee {
                   #[allow(clippy::unit_arg)]
                   Ok(x) => {
                       #RET_EVENT;
                       Ok(x)
                   },
                   Err(e) => {
                       #ERR_EVENT;
                       Err(e)
                   }
               }
           })",
        p.block_span, {{"BLOCK", &p.block}, {"RET_EVENT", &*p.ret_event}, {"ERR_EVENT", &*p.err_event}});
}

TokenStream async_body(const BodyPieces& p) {
    TokenStream future = async_future(p);
    // No guard is used, because one held across an await would leave the span entered while the
    // task is suspended. The follows-from loop comes before the instrument call, which takes the
    // span by value. Creating the future first runs none of the user's code, since a Rust future
    // does nothing until it is polled; a disabled span leads to a plain await.
    return quote(
        R"(let __quorvel_attr_span = #SPAN;
           let __quorvel_instrument_future = #FUTURE;
           if !__quorvel_attr_span.is_disabled() {
               #FOLLOWS
               ::quorvel::Instrument::instrument(__quorvel_instrument_future, __quorvel_attr_span).await
           } else {
               __quorvel_instrument_future.await
           })",
        kCallSite, {{"SPAN", &p.span}, {"FUTURE", &future}, {"FOLLOWS", &p.follows}});
}

TokenStream instrumented_body(TokenStream block, const Punctuated<ParsedParameter>& parameters, bool is_async,
                              ArgumentRecord record, std::string_view name_text,
                              const ParsedTypePath* self_type) {
    BodyPieces p;
    // Has to be read before the next line moves the block away.
    p.block_span = joined_span(block);
    p.block = std::move(block);

    TokenStream name = record.span_name ? explicit_span_name(*record.span_name) : default_span_name(name_text);

    VerbosityLevel span_level = effective_span_level(record);
    // Two consumers need the level: the span expression takes this copy, and the original is kept
    // for the return event below. The level tokens are printed before the copy is moved.
    VerbosityLevel level_copy = clone_verbosity_level(span_level);
    p.level = level_tokens(level_copy);

    if (record.follows_from_expr) p.follows = follows_from_loop(*record.follows_from_expr);

    p.span = emit_span_expression(parameters, self_type, record, std::move(level_copy), name);

    TokenStream target = target_tokens(record);
    // Taking the options out leaves the record without them, so this comes after the span
    // expression and the target have been built from the complete record.
    if (std::optional<EventOptions> options = std::exchange(record.error_event, std::nullopt)) {
        p.err_event = error_event(*options, target);
    }
    if (std::optional<EventOptions> options = std::exchange(record.return_event, std::nullopt)) {
        p.ret_event = return_event(*options, std::move(span_level), target);
    }

    return is_async ? async_body(p) : sync_body(p);
}

}  // namespace

TokenStream explicit_span_name(const StringOrIdentifier& span_name) {
    TokenStream out;
    emit_string_or_identifier(span_name, out);
    return out;
}

TokenStream default_span_name(std::string_view name_text) {
    TokenStream out;
    push_string_literal(out, name_text);
    return out;
}

TokenStream emit_instrumented_body(const TokenStream& body, const Punctuated<ParsedParameter>& parameters,
                                   bool is_async, ArgumentRecord record, std::string_view name_text,
                                   const ParsedTypePath* self_type) {
    return instrumented_body(body, parameters, is_async, std::move(record), name_text, self_type);
}

TokenStream emit_instrumented_body(const ParsedBlock& body, const Punctuated<ParsedParameter>& parameters,
                                   bool is_async, ArgumentRecord record, std::string_view name_text,
                                   const ParsedTypePath* self_type) {
    return instrumented_body(to_tokens(body), parameters, is_async, std::move(record), name_text, self_type);
}

}  // namespace qv
