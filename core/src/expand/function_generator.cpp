#include "expand/function_generator.h"

#include <utility>
#include <variant>

#include "attr/argument_record.h"
#include "attr/queries.h"
#include "expand/body_generator.h"
#include "expand/function_record.h"
#include "expand/impl_trait_replacer.h"
#include "expand/token_span.h"
#include "syntax/quote.h"
#include "syntax/tree.h"

namespace qv {

namespace {

// The fake-return local's type: the declared type with its impl-Trait types
// inferred, or `()`. A declared `!` becomes `_` as well (still the never
// type, given by `loop {}`): `!` as a written local type is unstable.
TokenStream fake_return_type(const ParsedSignature& signature) {
    if (!signature.output) return parse_tokens("()");
    const ParsedType& declared = *signature.output->type;
    if (const auto* never = std::get_if<TypeNever>(&declared.kind)) {
        TokenStream out;
        push_ident(out, "_", never->bang.span);
        return out;
    }
    return to_tokens(replace_impl_traits(declared));
}

// The span of the declared return type, else of the function's name.
Span fake_return_span(const ParsedSignature& signature) {
    if (!signature.output) return signature.ident.span;
    return joined_span(to_tokens(*signature.output->type));
}

TokenStream fake_return_statement(const TokenStream& rtype, Span fake_span) {
    return quote(
        R"(#[allow(
               unknown_lints,
               unreachable_code,
               clippy::diverging_sub_expression,
               clippy::empty_loop,
               clippy::let_unit_value,
               clippy::let_with_type_underscore,
               clippy::needless_return,
               clippy::unreachable
           )]
           if false {
               let __quorvel_attr_fake_return: #RTYPE = loop {};
               return __quorvel_attr_fake_return;
           })",
        fake_span, {{"RTYPE", &rtype}});
}

// `{ FAKE { BODY_TOKENS } }`, the outer group at the call site. The inner
// group is the user's body group again, with the spans of the body's own
// braces: the compiler then gets its own group back, untouched, and keeps
// the invisible groups of macro fragments inside it (`$e` in `v * $e`).
// An invisible group inside a group made anew would be read as transparent
// and lose its precedence.
TokenStream body_block(const TokenStream& fake, const TokenStream& body_tokens, const DelimSpans& body_braces) {
    TokenStream user_body;
    print_group(DelimSpans{Delimiter::Brace, body_braces.span, body_braces.open, body_braces.close}, body_tokens,
                user_body);
    return quote("{ #FAKE #USER_BODY }", Span::call_site(), {{"FAKE", &fake}, {"USER_BODY", &user_body}});
}

void print_variadic(const Variadic& variadic, TokenStream& out) {
    print(variadic.attributes, out);
    if (variadic.pattern) {
        print(*variadic.pattern->first, out);
        print(variadic.pattern->second, out);
    }
    print(variadic.dots, out);
    print(variadic.comma, out);
}

// Everything of the signature up to the parameter parentheses.
void print_signature_head(const ParsedSignature& signature, TokenStream& out) {
    print(signature.defaultness, out);
    print(signature.constness, out);
    print(signature.asyncness, out);
    print(signature.unsafety, out);
    print(signature.safety, out);
    print(signature.abi, out);
    print(signature.fn_token, out);
    print(signature.ident, out);
    print(signature.generics, out);
}

}  // namespace

void emit_parameter_list(const Punctuated<ParsedParameter>& parameters, const std::optional<Variadic>& variadic,
                         TokenStream& out) {
    print(parameters, out);
    if (variadic) print_variadic(*variadic, out);
}

void emit_body_contents(const std::vector<ParsedAttribute>& inner_attributes, const TokenStream& warnings,
                        const TokenStream& body, TokenStream& out) {
    print(inner_attributes, out);
    out.append(warnings);
    out.append(body);
}

TokenStream emit_instrumented_function(const RawBodyFunctionView& function, ArgumentRecord record,
                                       std::string_view name_text, const ParsedTypePath* self_type) {
    const ParsedSignature& signature = function.signature;
    TokenStream warnings = warnings_block(record);

    TokenStream rtype = fake_return_type(signature);
    TokenStream fake = fake_return_statement(rtype, fake_return_span(signature));
    TokenStream block = body_block(fake, function.body_tokens, function.body_braces);

    bool is_async = signature.asyncness.has_value();
    TokenStream body =
        emit_instrumented_body(block, signature.inputs, is_async, std::move(record), name_text, self_type);

    TokenStream out;
    print(function.outer_attributes, out);
    print(function.visibility, out);
    print_signature_head(signature, out);

    TokenStream parameters;
    emit_parameter_list(signature.inputs, signature.variadic, parameters);
    print_group(signature.paren, std::move(parameters), out);

    print(signature.output, out);
    if (signature.where_clause && !signature.where_clause->predicates.empty()) print(*signature.where_clause, out);

    TokenStream contents;
    emit_body_contents(function.inner_attributes, warnings, body, contents);
    print_group(function.body_braces, std::move(contents), out);
    return out;
}

}  // namespace qv
