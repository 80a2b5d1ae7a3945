// Items: function signatures and functions, and every other item kind.
//
// Item    → OuterAttribute* ( VisItem | MacroItem )
// VisItem → Visibility? ( Module | ExternCrate | UseDeclaration | Function | TypeAlias | Struct
//                       | Enumeration | Union | ConstantItem | StaticItem | Trait | Implementation
//                       | ExternBlock )
#include "syntax/tree_items.h"

#include "syntax/tree_types_detail.h"

namespace qv {

using namespace detail;

namespace {

bool next_is(const Cursor& c, std::string_view word) { return c.is_ident(word); }

// Whether the qualifiers at `c` (const, async, unsafe, safe, extern "abi",
// default) lead to `fn`.
bool qualifiers_lead_to_fn(Cursor c) {
    // Each pass tests for `fn` before it consumes a qualifier, so at most seven qualifiers can
    // come before `fn`. For `unsafe extern "C" fn`, pass 0 takes `unsafe`, pass 1 takes `extern`
    // with its string, and pass 2 sees `fn`. Order and repeats are not checked here: `async const
    // fn` also gives true, and parse_signature then rejects it because it reads the qualifiers in
    // a fixed order.
    for (int i = 0; i < 8; ++i) {
        if (c.is_ident("fn")) return true;
        if (c.is_ident("const") || c.is_ident("async") || c.is_ident("unsafe") || c.is_ident("safe") ||
            c.is_ident("default")) {
            c = c.next();
            continue;
        }
        // The ABI string is optional, so `extern fn` and `extern "C" fn` both pass. The string is
        // skipped in the same pass as `extern` and does not use up one of its own. The
        // first-character test admits plain and raw strings; a number after `extern` stays put and
        // makes the next pass return false.
        if (c.is_ident("extern")) {
            c = c.next();
            if (const Literal* l = c.literal(); l && !l->text.empty() && (l->text[0] == '"' || l->text[0] == 'r'))
                c = c.next();
            continue;
        }
        // Some other token came before `fn`, as in `const X: u8` or `unsafe { }`, so these words
        // do not introduce a function.
        return false;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Function

// SelfParam → OuterAttribute* ( ShorthandSelf | TypedSelf )
// ShorthandSelf → ( & | & Lifetime )? mut? self      TypedSelf → mut? self : Type
bool peek_receiver(const ParseStream& s) {
    // Works on a copy of the cursor, so the stream does not move and the caller can still parse
    // the same tokens as a pattern. For `&'a mut self` it steps over `&`, then the lifetime, then
    // `mut`, and ends on `self`.
    Cursor c = s.cursor();
    if (const Punct* p = c.punct(); p && p->ch == '&') {
        c = c.next();
        // A lifetime is two tokens here, the quote and the identifier after it, hence the double
        // step.
        if (const Punct* q = c.punct(); q && q->ch == '\'') c = c.next().next();
    }
    if (c.is_ident("mut")) c = c.next();
    // `self::` starts a path, as in the pattern `self::Point { x, y }: Point`, so it must go to
    // the pattern parser and not be taken for a receiver.
    return c.is_ident("self") && !c.next().is_punct("::");
}

// Expects peek_receiver to have accepted the stream. The attributes come in as an argument because
// the caller has to read them before it can tell a receiver from an ordinary parameter.
Result<Receiver> parse_receiver(ParseStream& s, std::vector<ParsedAttribute> attrs) {
    Receiver r;
    r.attributes = std::move(attrs);
    r.ampersand = parse_optional_punct1(s, '&');
    // A lifetime is looked for only after `&`; `'a self` without the ampersand fails at the `self`
    // keyword below.
    if (r.ampersand && peek_lifetime(s)) {
        QV_TRY_ASSIGN(r.lifetime, parse_lifetime(s));
    }
    r.mutability = parse_optional_keyword(s, "mut");
    QV_TRY_ASSIGN(r.self_token, s.parse_keyword("self"));
    // An explicit type goes with the by-value form, as in `self: Box<Self>`. After `&self` a colon
    // is left in the stream, and parse_function_parameters then fails on it because it wants a
    // comma.
    if (!r.ampersand && peek_punct1(s, ':')) {
        r.colon = parse_optional_punct1(s, ':');
        QV_TRY_ASSIGN(ParsedType t, parse_type(s));
        r.type = Box<ParsedType>(std::move(t));
    }
    return r;
}

// FunctionParameters → SelfParam ,? | ( SelfParam , )? FunctionParam ( , FunctionParam )* ,?
// FunctionParam      → OuterAttribute* ( FunctionParamPattern | ... | Type )
Status parse_function_parameters(ParseStream& in, ParsedSignature& sig) {
    // The stream holds just the contents of the parentheses, so at_end() means the closing `)` was
    // reached. An empty list skips the loop and leaves sig.inputs empty.
    while (!in.at_end()) {
        QV_TRY_ASSIGN(std::vector<ParsedAttribute> attrs, parse_outer_attributes(in));
        // A bare `...` is stored in sig.variadic and not in sig.inputs, so code that counts
        // parameters has to look at both. The dereference below is valid because the peek has just
        // seen the token.
        if (in.peek_punct("...")) {
            Variadic v;
            v.attributes = std::move(attrs);
            v.dots = *in.parse_optional_punct("...");
            v.comma = parse_optional_punct1(in, ',');
            sig.variadic = std::move(v);
            // The variadic must come last. One trailing comma was taken above; with anything
            // further, as in `..., x: T`, the signature is rejected.
            if (!in.at_end()) return in.error("expected `)`");
            break;
        }
        ParsedParameter param;
        // A receiver is considered only while no parameter has been stored, that is, in first
        // position. A later `self` goes down the pattern branch and needs a `: Type` like any
        // other parameter.
        if (sig.inputs.empty() && peek_receiver(in)) {
            QV_TRY_ASSIGN(Receiver r, parse_receiver(in, std::move(attrs)));
            param.kind = std::move(r);
        } else {
            QV_TRY_ASSIGN(ParsedPattern pat, parse_pattern_no_top_alt(in));
            QV_TRY_ASSIGN(Punct colon, parse_punct1(in, ':'));
            // A named variadic, `args: ...`, can be told from a typed parameter only after the
            // pattern and colon are read. Both are therefore kept and moved into the Variadic as a
            // pair.
            if (in.peek_punct("...")) {
                Variadic v;
                v.attributes = std::move(attrs);
                v.pattern = std::make_pair(Box<ParsedPattern>(std::move(pat)), colon);
                v.dots = *in.parse_optional_punct("...");
                v.comma = parse_optional_punct1(in, ',');
                sig.variadic = std::move(v);
                if (!in.at_end()) return in.error("expected `)`");
                break;
            }
            QV_TRY_ASSIGN(ParsedType type, parse_type(in));
            param.kind = TypedParameter{std::move(attrs), Box<ParsedPattern>(std::move(pat)), colon,
                                        Box<ParsedType>(std::move(type))};
        }
        sig.inputs.push(std::move(param));
        // The end is tested between the parameter and its comma, so the last comma is optional:
        // `(a: A, b: B)` gives two inputs and one separator, `(a: A, b: B,)` gives two of each.
        // Two parameters with no comma between them fail at parse_punct.
        if (in.at_end()) break;
        QV_TRY_ASSIGN(PunctToken comma, in.parse_punct(","));
        sig.inputs.push_separator(comma);
    }
    return ok_status();
}

}  // namespace

// Function → FunctionQualifiers fn IDENTIFIER GenericParams? ( FunctionParameters? )
//            FunctionReturnType? WhereClause? ( BlockExpression | ; )
// FunctionQualifiers → const? async? ItemSafety? ( extern Abi? )?
Result<ParsedSignature> parse_signature(ParseStream& s) {
    // Reads the tokens strictly in source order, each optional qualifier once, and stops after the
    // where clause. The body or `;` is left for the caller, which is how parse_function_rest can
    // serve both definitions and bare declarations.
    ParsedSignature sig;
    // `default` is taken as a qualifier only if the words after it reach `fn`. The lookahead
    // starts one token further on, so `default unsafe fn` is tested from `unsafe`.
    if (s.peek_keyword("default") && qualifiers_lead_to_fn(s.cursor().next())) {
        sig.defaultness = parse_optional_keyword(s, "default");
    }
    sig.constness = parse_optional_keyword(s, "const");
    sig.asyncness = parse_optional_keyword(s, "async");
    sig.unsafety = parse_optional_keyword(s, "unsafe");
    // `safe` and `unsafe` exclude each other: once `unsafe` was read, `safe` is not tried and a
    // following `safe` fails at the `fn` keyword.
    if (!sig.unsafety && s.peek_keyword("safe") && qualifiers_lead_to_fn(s.cursor().next())) {
        sig.safety = parse_optional_keyword(s, "safe");
    }
    QV_TRY_ASSIGN(sig.abi, parse_optional_abi(s));
    QV_TRY_ASSIGN(sig.fn_token, s.parse_keyword("fn"));
    QV_TRY_ASSIGN(sig.ident, s.parse_ident());
    QV_TRY_ASSIGN(sig.generics, parse_generics(s));
    // The parenthesised group becomes a stream of its own, so the parameter parser cannot run past
    // `)`, and `s` is already positioned at the return type or where clause.
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Parenthesis));
    sig.paren = g.delim;
    QV_TRY(parse_function_parameters(g.content, sig));
    // With no `->`, sig.output keeps its default, so an omitted return type stays distinct from a
    // written `-> ()`.
    if (s.peek_punct("->")) {
        ReturnType r;
        r.arrow = *s.parse_optional_punct("->");
        QV_TRY_ASSIGN(ParsedType t, parse_type(s));
        r.type = Box<ParsedType>(std::move(t));
        sig.output = std::move(r);
    }
    QV_TRY_ASSIGN(sig.where_clause, parse_where_clause(s));
    return sig;
}

namespace {

// Shared end point for every function form, whether it stands in a module, trait, impl or extern
// block. It yields ItemFnDecl when a `;` follows the signature and ParsedFunctionItem when a block
// does; whether a missing body is allowed in that place is not decided here.
Result<ParsedItem> parse_function_rest(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    QV_TRY_ASSIGN(ParsedSignature sig, parse_signature(s));
    if (s.peek_punct(";")) {
        Punct semi = *parse_optional_punct1(s, ';');
        return ParsedItem{ItemFnDecl{std::move(attrs), std::move(vis), std::move(sig), semi}};
    }
    QV_TRY_ASSIGN(ParsedBlock block, parse_block(s));
    // Inner attributes written at the top of the body, such as `#![allow(x)]`, apply to the
    // function, so they are appended after the outer ones. The block's list is then cleared, since
    // its elements have been moved from and would otherwise remain there as hollow entries.
    for (ParsedAttribute& a : block.inner_attributes) attrs.push_back(std::move(a));
    block.inner_attributes.clear();
    return ParsedItem{ParsedFunctionItem{std::move(attrs), std::move(vis), std::move(sig), std::move(block)}};
}

// ---------------------------------------------------------------------------
// Structs, enums, unions

// StructFields → StructField ( , StructField )* ,?
// StructField  → OuterAttribute* Visibility? IDENTIFIER : Type
Result<FieldsNamed> parse_fields_named(ParseStream& s) {
    FieldsNamed out;
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Brace));
    out.braces = g.delim;
    ParseStream& in = g.content;
    // An empty `{}` yields no fields. Leaving the loop before the comma is read makes the trailing
    // comma optional, and the separator is stored so that `{ a: A, }` and `{ a: A }` remain
    // distinguishable.
    while (!in.at_end()) {
        ParsedField f;
        QV_TRY_ASSIGN(f.attributes, parse_outer_attributes(in));
        QV_TRY_ASSIGN(f.visibility, parse_visibility(in));
        QV_TRY_ASSIGN(f.ident, in.parse_any_ident());
        QV_TRY_ASSIGN(f.colon, parse_punct1(in, ':'));
        QV_TRY_ASSIGN(f.type, parse_type(in));
        out.named.push(std::move(f));
        if (in.at_end()) break;
        QV_TRY_ASSIGN(PunctToken comma, in.parse_punct(","));
        out.named.push_separator(comma);
    }
    return out;
}

// TupleFields → TupleField ( , TupleField )* ,?
// TupleField  → OuterAttribute* Visibility? Type
Result<FieldsUnnamed> parse_fields_unnamed(ParseStream& s) {
    FieldsUnnamed out;
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Parenthesis));
    out.paren = g.delim;
    ParseStream& in = g.content;
    while (!in.at_end()) {
        // Same loop as for named fields, but no identifier or colon is read, so f.ident and
        // f.colon keep their defaults and a field is known by its position.
        ParsedField f;
        QV_TRY_ASSIGN(f.attributes, parse_outer_attributes(in));
        QV_TRY_ASSIGN(f.visibility, parse_visibility(in));
        QV_TRY_ASSIGN(f.type, parse_type(in));
        out.unnamed.push(std::move(f));
        if (in.at_end()) break;
        QV_TRY_ASSIGN(PunctToken comma, in.parse_punct(","));
        out.unnamed.push_separator(comma);
    }
    return out;
}

// StructStruct → struct IDENTIFIER GenericParams? WhereClause? ( { StructFields? } | ; )
// TupleStruct  → struct IDENTIFIER GenericParams? ( TupleFields? ) WhereClause? ;
Result<ParsedItem> parse_struct(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    ItemStruct out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    QV_TRY_ASSIGN(out.struct_token, s.parse_keyword("struct"));
    QV_TRY_ASSIGN(out.ident, s.parse_ident());
    QV_TRY_ASSIGN(out.generics, parse_generics(s));
    // The token after the generics decides the shape. A tuple struct has its where clause after
    // the fields and must end in `;`, as in `struct P<T>(T) where T: Copy;`, so it needs a branch
    // of its own.
    if (s.peek_group(Delimiter::Parenthesis)) {
        QV_TRY_ASSIGN(FieldsUnnamed f, parse_fields_unnamed(s));
        out.fields.kind = std::move(f);
        QV_TRY_ASSIGN(out.where_clause, parse_where_clause(s));
        QV_TRY_ASSIGN(out.semi, parse_punct1(s, ';'));
        return ParsedItem{std::move(out)};
    }
    // Unit and braced structs put the where clause before the body. For `struct U;` out.fields is
    // left as constructed; the braced form leaves out.semi unset.
    QV_TRY_ASSIGN(out.where_clause, parse_where_clause(s));
    if (s.peek_punct(";")) {
        out.semi = parse_optional_punct1(s, ';');
    } else {
        QV_TRY_ASSIGN(FieldsNamed f, parse_fields_named(s));
        out.fields.kind = std::move(f);
    }
    return ParsedItem{std::move(out)};
}

// Enumeration → enum IDENTIFIER GenericParams? WhereClause? { EnumVariants? }
// EnumVariant → OuterAttribute* Visibility? IDENTIFIER ( EnumVariantTuple | EnumVariantStruct )? EnumVariantDiscriminant?
Result<ParsedItem> parse_enum(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    ItemEnum out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    QV_TRY_ASSIGN(out.enum_token, s.parse_keyword("enum"));
    QV_TRY_ASSIGN(out.ident, s.parse_ident());
    QV_TRY_ASSIGN(out.generics, parse_generics(s));
    QV_TRY_ASSIGN(out.where_clause, parse_where_clause(s));
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Brace));
    out.braces = g.delim;
    ParseStream& in = g.content;
    while (!in.at_end()) {
        ParsedVariant v;
        QV_TRY_ASSIGN(v.attributes, parse_outer_attributes(in));
        QV_TRY_ASSIGN(v.visibility, parse_visibility(in));
        QV_TRY_ASSIGN(v.ident, in.parse_ident());
        // The payload is optional. A plain variant such as `A` matches neither delimiter and keeps
        // the default fields.
        if (in.peek_group(Delimiter::Parenthesis)) {
            QV_TRY_ASSIGN(FieldsUnnamed f, parse_fields_unnamed(in));
            v.fields.kind = std::move(f);
        } else if (in.peek_group(Delimiter::Brace)) {
            QV_TRY_ASSIGN(FieldsNamed f, parse_fields_named(in));
            v.fields.kind = std::move(f);
        }
        // The discriminant is tested for after the payload and independently of it, so both `A =
        // 1` and `B(u8) = 2` are accepted.
        if (peek_punct1(in, '=')) {
            v.eq = parse_optional_punct1(in, '=');
            QV_TRY_ASSIGN(v.discriminant, parse_expression_boxed(in));
        }
        out.variants.push(std::move(v));
        if (in.at_end()) break;
        QV_TRY_ASSIGN(PunctToken comma, in.parse_punct(","));
        out.variants.push_separator(comma);
    }
    return ParsedItem{std::move(out)};
}

// Union → union IDENTIFIER GenericParams? WhereClause? { StructFields? }
Result<ParsedItem> parse_union(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    ItemUnion out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    QV_TRY_ASSIGN(out.union_token, s.parse_keyword("union"));
    QV_TRY_ASSIGN(out.ident, s.parse_ident());
    QV_TRY_ASSIGN(out.generics, parse_generics(s));
    QV_TRY_ASSIGN(out.where_clause, parse_where_clause(s));
    // The braced body is mandatory and goes through the same routine as struct fields, so a union
    // takes neither the tuple form nor a bare `;`.
    QV_TRY_ASSIGN(out.fields, parse_fields_named(s));
    return ParsedItem{std::move(out)};
}

// ---------------------------------------------------------------------------
// Traits, impls, modules, extern blocks: braces holding inner attributes and items

Status parse_item_body(ParseStream& s, DelimSpans& braces, std::vector<ParsedAttribute>& inner,
                       std::vector<ParsedItem>& items) {
    // Inner attributes must be read first, since parse_item reads only outer ones; an `#![...]`
    // after the first item is not collected here. The items come from the general parse_item, so
    // this step does not restrict a trait, impl or extern block to the item kinds its grammar
    // allows.
    QV_TRY_ASSIGN(GroupStream g, s.parse_group(Delimiter::Brace));
    braces = g.delim;
    QV_TRY_ASSIGN(inner, parse_inner_attributes(g.content));
    // Loops until the group is used up, so each token between the braces must belong to some item.
    // The first item that fails ends the whole body with its error.
    while (!g.content.at_end()) {
        QV_TRY_ASSIGN(ParsedItem item, parse_item(g.content));
        items.push_back(std::move(item));
    }
    return ok_status();
}

// Trait → unsafe? trait IDENTIFIER GenericParams? ( : TypeParamBounds? )? WhereClause? { InnerAttribute* AssociatedItem* }
Result<ParsedItem> parse_trait(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    // The leading tokens go into locals because `trait A<T>` may continue as a trait or as an
    // alias, and the two fill different node types. The choice is possible only after the
    // generics.
    std::optional<Ident> unsafety = parse_optional_keyword(s, "unsafe");
    std::optional<Ident> auto_token = parse_optional_keyword(s, "auto");
    QV_TRY_ASSIGN(Ident trait_token, s.parse_keyword("trait"));
    QV_TRY_ASSIGN(Ident ident, s.parse_ident());
    QV_TRY_ASSIGN(ParsedGenerics generics, parse_generics(s));
    // An alias such as `trait A = B + C;` takes no `unsafe` or `auto`. With either one present the
    // `=` is not consumed, and parsing goes on as a normal trait and fails where the body is
    // expected.
    if (peek_punct1(s, '=') && !unsafety && !auto_token) {
        ItemTraitAlias alias;
        alias.attributes = std::move(attrs);
        alias.visibility = std::move(vis);
        alias.trait_token = trait_token;
        alias.ident = ident;
        alias.generics = std::move(generics);
        alias.eq = *parse_optional_punct1(s, '=');
        QV_TRY_ASSIGN(alias.bounds, parse_bounds(s, true));
        QV_TRY_ASSIGN(alias.where_clause, parse_where_clause(s));
        QV_TRY_ASSIGN(alias.semi, parse_punct1(s, ';'));
        return ParsedItem{std::move(alias)};
    }
    ItemTrait out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    out.unsafety = unsafety;
    out.auto_token = auto_token;
    out.trait_token = trait_token;
    out.ident = ident;
    out.generics = std::move(generics);
    // The colon is stored even if no bound follows it, so `trait A: {}` is not confused with
    // `trait A {}`.
    if (peek_punct1(s, ':')) {
        out.colon = parse_optional_punct1(s, ':');
        QV_TRY_ASSIGN(out.supertraits, parse_bounds(s, true));
    }
    QV_TRY_ASSIGN(out.where_clause, parse_where_clause(s));
    QV_TRY(parse_item_body(s, out.braces, out.inner_attributes, out.items));
    return ParsedItem{std::move(out)};
}

// Whether `impl <` opens generic parameters rather than a qualified self type.
bool peek_impl_generics(const ParseStream& s) {
    if (!s.peek_punct("<")) return false;
    Cursor c = s.cursor().next();
    // These tokens settle it at once: `<>` is an empty list, `#` begins an attribute on a
    // parameter, and `const` begins a const parameter.
    if (c.is_punct(">") || c.is_punct("#") || c.is_ident("const")) return true;
    if (const Punct* p = c.punct(); p && p->ch == '\'') return true;
    if (!c.ident()) return false;
    c = c.next();
    // After a first identifier the next token decides. In `impl<T: Clone>` or `impl<T, U>` it
    // continues a parameter list, whereas in `impl <T as Tr>::Out` it is `as` and the `<` belongs
    // to the self type. The `::` test keeps a path such as `<a::B as Tr>::Out` from passing as a
    // bound.
    return c.is_punct(">") || c.is_punct(",") || (c.is_punct(":") && !c.is_punct("::")) || c.is_punct("=");
}

// InherentImpl → impl GenericParams? Type WhereClause? { InnerAttribute* AssociatedItem* }
// TraitImpl    → unsafe? impl GenericParams? !? TypePath for Type WhereClause? { InnerAttribute* AssociatedItem* }
Result<ParsedItem> parse_impl(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    ItemImpl out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    out.defaultness = parse_optional_keyword(s, "default");
    out.unsafety = parse_optional_keyword(s, "unsafe");
    QV_TRY_ASSIGN(out.impl_token, s.parse_keyword("impl"));
    // If the `<` is not a parameter list it must stay unread, because parse_type below needs it to
    // read a qualified self type.
    if (peek_impl_generics(s)) {
        QV_TRY_ASSIGN(out.generics, parse_generics(s));
    }
    out.constness = parse_optional_keyword(s, "const");
    // `impl !Trait for T`; also `impl !Trait {}`, which the compiler's parser
    // reads and rejects later.
    if (s.peek_punct("!") && !s.cursor().next().group()) out.negative = parse_optional_punct1(s, '!');
    // This type is either the trait or the self type, and the keyword after it tells which. `impl
    // Clone for P` reads `Clone`, sees `for`, moves it into trait_ref and reads `P` as the self
    // type; `impl P { }` keeps `P` as the self type.
    QV_TRY_ASSIGN(ParsedType first, parse_type(s));
    if (s.peek_keyword("for")) {
        // A trait has to be named by a path, so any other kind of type before `for` is an error.
        // The path is moved out of `first`, which must not be used after that.
        auto* path = std::get_if<ParsedTypePath>(&first.kind);
        if (!path) return s.error("expected a trait path before `for`");
        ImplTraitRef tr{std::move(*path), *parse_optional_keyword(s, "for")};
        out.trait_ref = std::move(tr);
        QV_TRY_ASSIGN(out.self_type, parse_type(s));
    } else {
        out.self_type = std::move(first);
    }
    QV_TRY_ASSIGN(out.where_clause, parse_where_clause(s));
    QV_TRY(parse_item_body(s, out.braces, out.inner_attributes, out.items));
    return ParsedItem{std::move(out)};
}

// Module → unsafe? mod IDENTIFIER ; | unsafe? mod IDENTIFIER { InnerAttribute* Item* }
Result<ParsedItem> parse_mod(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    ItemMod out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    out.unsafety = parse_optional_keyword(s, "unsafe");
    QV_TRY_ASSIGN(out.mod_token, s.parse_keyword("mod"));
    QV_TRY_ASSIGN(out.ident, s.parse_ident());
    // `mod a;` sets semi and leaves content empty, while `mod a {}` sets content even with no
    // items in it. The presence of content is what separates the two forms.
    if (s.peek_punct(";")) {
        out.semi = parse_optional_punct1(s, ';');
    } else {
        ModContent c;
        QV_TRY(parse_item_body(s, c.braces, c.inner_attributes, c.items));
        out.content = std::move(c);
    }
    return ParsedItem{std::move(out)};
}

// ExternBlock → unsafe? extern Abi? { InnerAttribute* ExternalItem* }
Result<ParsedItem> parse_foreign_mod(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    ItemForeignMod out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    out.unsafety = parse_optional_keyword(s, "unsafe");
    // The `extern` keyword is read as part of the ABI, so an empty result means that the keyword
    // itself was absent. The check must precede the dereference of abi.
    QV_TRY_ASSIGN(std::optional<Abi> abi, parse_optional_abi(s));
    if (!abi) return s.error("expected `extern`");
    out.abi = std::move(*abi);
    QV_TRY(parse_item_body(s, out.braces, out.inner_attributes, out.items));
    return ParsedItem{std::move(out)};
}

// ---------------------------------------------------------------------------
// Use declarations
//
// UseTree → ( SimplePath? :: )? * | ( SimplePath? :: )? { ( UseTree ( , UseTree )* ,? )? }
//         | SimplePath ( as ( IDENTIFIER | _ ) )?

Result<UseTree> parse_use_tree(ParseStream& s) {
    // The function calls itself for each path segment as well as for each group, so `a::b::c`
    // enters it three times. The guard turns nesting that is too deep into an error before another
    // level is parsed.
    NestingGuard guard(s);
    if (!guard.ok()) return guard.error();
    if (s.peek_punct("*")) return UseTree{UseGlob{*parse_optional_punct1(s, '*')}};
    if (s.peek_group(Delimiter::Brace)) {
        UseGroup g;
        QV_TRY_ASSIGN(GroupStream content, s.parse_group(Delimiter::Brace));
        g.braces = content.delim;
        ParseStream& in = content.content;
        while (!in.at_end()) {
            // `{::a}` of 2015 code: a leading `::` inside a group.
            QV_TRY_ASSIGN(UseTree t, parse_use_tree(in));
            g.items.push(std::move(t));
            if (in.at_end()) break;
            QV_TRY_ASSIGN(PunctToken comma, in.parse_punct(","));
            g.items.push_separator(comma);
        }
        return UseTree{std::move(g)};
    }
    QV_TRY_ASSIGN(Ident ident, s.parse_any_ident());
    // Paths nest to the right, one UsePath per segment: `a::b::*` becomes UsePath a, holding
    // UsePath b, holding UseGlob. Something must follow each `::`, so `use a::;` is an error.
    if (s.peek_punct("::")) {
        UsePath p;
        p.ident = ident;
        p.colon2 = *s.parse_optional_punct("::");
        QV_TRY_ASSIGN(UseTree rest, parse_use_tree(s));
        p.tree = Box<UseTree>(std::move(rest));
        return UseTree{std::move(p)};
    }
    if (s.peek_keyword("as")) {
        UseRename r;
        r.ident = ident;
        r.as_token = *parse_optional_keyword(s, "as");
        QV_TRY_ASSIGN(r.rename, s.parse_any_ident());
        return UseTree{std::move(r)};
    }
    return UseTree{UseName{ident}};
}

// UseDeclaration → use UseTree ;
Result<ParsedItem> parse_use(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    ItemUse out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    QV_TRY_ASSIGN(out.use_token, s.parse_keyword("use"));
    // A leading `::` is stored on the item and not in the tree, so for `use ::a::b;` the tree
    // starts at `a`.
    out.leading_colon = s.parse_optional_punct("::");
    QV_TRY_ASSIGN(out.tree, parse_use_tree(s));
    QV_TRY_ASSIGN(out.semi, parse_punct1(s, ';'));
    return ParsedItem{std::move(out)};
}

// ---------------------------------------------------------------------------
// Constants, statics, type aliases, extern crates

// ConstantItem → const ( IDENTIFIER | _ ) : Type ( = Expression )? ;
Result<ParsedItem> parse_const(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    ItemConst out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    out.defaultness = parse_optional_keyword(s, "default");
    QV_TRY_ASSIGN(out.const_token, s.parse_keyword("const"));
    // `const _: T = v;` declares a nameless constant. The underscore token is stored in ident, so
    // consumers have to compare its text to detect that form.
    if (s.peek_keyword("_")) {
        out.ident = *parse_optional_keyword(s, "_");
    } else {
        QV_TRY_ASSIGN(out.ident, s.parse_ident());
    }
    QV_TRY_ASSIGN(out.generics, parse_generics(s));
    QV_TRY_ASSIGN(out.colon, parse_punct1(s, ':'));
    QV_TRY_ASSIGN(out.type, parse_type(s));
    // The value is optional here, since a trait may declare `const N: usize;` without one. Whether
    // the surrounding item permits that is not checked.
    if (peek_punct1(s, '=')) {
        out.eq = parse_optional_punct1(s, '=');
        QV_TRY_ASSIGN(out.value, parse_expression_boxed(s));
    }
    QV_TRY_ASSIGN(out.where_clause, parse_where_clause(s));
    QV_TRY_ASSIGN(out.semi, parse_punct1(s, ';'));
    return ParsedItem{std::move(out)};
}

// StaticItem → ItemSafety? static mut? IDENTIFIER : Type ( = Expression )? ;
Result<ParsedItem> parse_static(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    ItemStatic out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    // Either word is stored as the token itself, so a reader of out.safety has to look at its
    // text. The successful peek ensures that the cursor stands on an identifier before it is
    // dereferenced and stepped past.
    if (s.peek_keyword("safe") || s.peek_keyword("unsafe")) {
        out.safety = *s.cursor().ident();
        s.advance_to(s.cursor().next());
    }
    QV_TRY_ASSIGN(out.static_token, s.parse_keyword("static"));
    out.mutability = parse_optional_keyword(s, "mut");
    QV_TRY_ASSIGN(out.ident, s.parse_ident());
    QV_TRY_ASSIGN(out.colon, parse_punct1(s, ':'));
    QV_TRY_ASSIGN(out.type, parse_type(s));
    if (peek_punct1(s, '=')) {
        out.eq = parse_optional_punct1(s, '=');
        QV_TRY_ASSIGN(out.value, parse_expression_boxed(s));
    }
    QV_TRY_ASSIGN(out.semi, parse_punct1(s, ';'));
    return ParsedItem{std::move(out)};
}

// TypeAlias → type IDENTIFIER GenericParams? ( : TypeParamBounds )? WhereClause? ( = Type WhereClause? )? ;
Result<ParsedItem> parse_type_alias(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    ItemType out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    out.defaultness = parse_optional_keyword(s, "default");
    QV_TRY_ASSIGN(out.type_token, s.parse_keyword("type"));
    QV_TRY_ASSIGN(out.ident, s.parse_ident());
    QV_TRY_ASSIGN(out.generics, parse_generics(s));
    if (peek_punct1(s, ':')) {
        out.colon = parse_optional_punct1(s, ':');
        QV_TRY_ASSIGN(out.bounds, parse_bounds(s, true));
    }
    // A where clause can stand on both sides of the `=`, as in `type A<T> where T: X = B<T> where
    // T: Y;`. The two are kept in separate fields, and the second is tried only once `= Type` was
    // read, so `type A;` in a trait has at most the first.
    QV_TRY_ASSIGN(out.where_clause, parse_where_clause(s));
    if (peek_punct1(s, '=')) {
        out.eq = parse_optional_punct1(s, '=');
        QV_TRY_ASSIGN(out.type, parse_type(s));
        QV_TRY_ASSIGN(out.where_clause_after, parse_where_clause(s));
    }
    QV_TRY_ASSIGN(out.semi, parse_punct1(s, ';'));
    return ParsedItem{std::move(out)};
}

// ExternCrate → extern crate CrateRef AsClause? ;
Result<ParsedItem> parse_extern_crate(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    ItemExternCrate out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    QV_TRY_ASSIGN(out.extern_token, s.parse_keyword("extern"));
    QV_TRY_ASSIGN(out.crate_token, s.parse_keyword("crate"));
    QV_TRY_ASSIGN(out.ident, s.parse_any_ident());
    // The keyword and the new name are stored as a pair, so rename is either complete or empty; an
    // `as` with no name after it is an error.
    if (s.peek_keyword("as")) {
        Ident as_token = *parse_optional_keyword(s, "as");
        QV_TRY_ASSIGN(Ident rename, s.parse_any_ident());
        out.rename = std::make_pair(as_token, rename);
    }
    QV_TRY_ASSIGN(out.semi, parse_punct1(s, ';'));
    return ParsedItem{std::move(out)};
}

// ---------------------------------------------------------------------------
// Macros

// MacroRulesDefinition → macro_rules ! IDENTIFIER MacroRulesDef
Result<ParsedItem> parse_macro_rules(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    ItemMacroRules out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    QV_TRY_ASSIGN(out.macro_rules_token, s.parse_keyword("macro_rules"));
    QV_TRY_ASSIGN(out.bang, parse_punct1(s, '!'));
    QV_TRY_ASSIGN(out.ident, s.parse_any_ident());
    // Checked before the token tree is read because the body can be any kind of token tree. Once
    // this passes, body.group() below can be dereferenced.
    if (!s.cursor().group()) return s.error("expected delimiter");
    QV_TRY_ASSIGN(out.body, s.parse_token_tree());
    // The delimiter decides whether `;` is required: `macro_rules! m { ... }` may omit it,
    // `macro_rules! m ( ... );` may not. A `;` after braces is still taken, since otherwise the
    // next parse_item would start on it.
    if (out.body.group()->delimiter != Delimiter::Brace) {
        QV_TRY_ASSIGN(out.semi, parse_punct1(s, ';'));
    } else {
        out.semi = parse_optional_punct1(s, ';');
    }
    return ParsedItem{std::move(out)};
}

// `macro name(args) { body }` / `macro name { rules }`
Result<ParsedItem> parse_macro2(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    ItemMacro2 out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    QV_TRY_ASSIGN(out.macro_token, s.parse_keyword("macro"));
    QV_TRY_ASSIGN(out.ident, s.parse_any_ident());
    // The parentheses are optional: `macro m($x:expr) { ... }` sets args, and `macro m { ... }`
    // leaves it unset. Arguments and body are kept as raw token trees and are not parsed further.
    if (s.peek_group(Delimiter::Parenthesis)) {
        QV_TRY_ASSIGN(out.args, s.parse_token_tree());
    }
    if (!s.peek_group(Delimiter::Brace)) return s.error("expected curly braces");
    QV_TRY_ASSIGN(out.body, s.parse_token_tree());
    return ParsedItem{std::move(out)};
}

// MacroInvocationSemi → SimplePath ! ( TokenTree* ) ; | SimplePath ! [ TokenTree* ] ; | SimplePath ! { TokenTree* }
Result<ParsedItem> parse_item_macro(ParseStream& s, std::vector<ParsedAttribute> attrs, ParsedVisibility vis) {
    ItemMacro out;
    out.attributes = std::move(attrs);
    out.visibility = std::move(vis);
    QV_TRY_ASSIGN(ParsedPath path, parse_path(s, PathStyle::Mod));
    QV_TRY_ASSIGN(out.mac, parse_macro_call_after_path(s, std::move(path)));
    // Same rule as for macro_rules: a call with `( )` or `[ ]` needs a closing `;`, and a braced
    // call takes one if it is there.
    if (out.mac.delimited().delimiter != Delimiter::Brace) {
        QV_TRY_ASSIGN(out.semi, parse_punct1(s, ';'));
    } else {
        out.semi = parse_optional_punct1(s, ';');
    }
    return ParsedItem{std::move(out)};
}

// The item keyword that follows the qualifiers at `c`, for dispatch:
// "fn", "impl", "trait", "mod", "extern-block", "const", "static", "type", "".
std::string_view classify_qualified(Cursor c) {
    // Functions must be ruled out first because the tests below look at one or two words only.
    // Otherwise `const fn f()` would come out as "const" and `unsafe extern "C" fn f()` as
    // "extern-block".
    if (qualifiers_lead_to_fn(c)) return "fn";
    Cursor start = c;
    if (c.is_ident("default")) c = c.next();
    if (c.is_ident("unsafe")) {
        Cursor n = c.next();
        if (n.is_ident("impl")) return "impl";
        if (n.is_ident("trait") || (n.is_ident("auto") && n.next().is_ident("trait"))) return "trait";
        if (n.is_ident("mod")) return "mod";
        if (n.is_ident("extern")) return "extern-block";
        if (n.is_ident("static")) return "static";
        // `unsafe` before anything else, such as the block `unsafe { }`, is not an item.
        return "";
    }
    if (c.is_ident("impl")) return "impl";
    if (c.is_ident("type")) return "type";
    if (c.is_ident("const")) return "const";
    // Tested from the unskipped start, so `default safe static` does not count as a static. `safe`
    // is an ordinary identifier elsewhere, so it needs `static` right after it.
    if (start.is_ident("safe") && start.next().is_ident("static")) return "static";
    return "";
}

}  // namespace

Result<ParsedItem> parse_item(ParseStream& s) {
    // Attributes are split off so that a caller that has already read them can enter at
    // parse_item_with_attributes.
    QV_TRY_ASSIGN(std::vector<ParsedAttribute> attrs, parse_outer_attributes(s));
    return parse_item_with_attributes(s, std::move(attrs));
}

Result<ParsedItem> parse_item_with_attributes(ParseStream& s, std::vector<ParsedAttribute> attrs) {
    // Items nest through parse_item_body, which comes back here for each inner item, so a guard at
    // this point covers modules, traits, impls and extern blocks alike.
    NestingGuard guard(s);
    if (!guard.ok()) return guard.error();
    QV_TRY_ASSIGN(ParsedVisibility vis, parse_visibility(s));
    Cursor c = s.cursor();
    const Ident* id = c.ident();
    // Dispatch only looks ahead. Each item parser gets the stream still at its first keyword or
    // qualifier and reads it again itself. attrs and vis are moved just in branches that return,
    // so they are intact for the later tests.
    if (id) {
        const std::string& w = id->text;
        if (w == "fn") return parse_function_rest(s, std::move(attrs), std::move(vis));
        if (w == "struct") return parse_struct(s, std::move(attrs), std::move(vis));
        if (w == "enum") return parse_enum(s, std::move(attrs), std::move(vis));
        // `union` is an ordinary name outside this position. It needs a non-keyword identifier
        // after it, so `union U { }` is an item while `union!{ }` falls through to the macro case
        // below.
        if (w == "union" && c.next().ident() && !is_keyword(c.next().ident()->text))
            return parse_union(s, std::move(attrs), std::move(vis));
        if (w == "trait" || (w == "auto" && next_is(c.next(), "trait")))
            return parse_trait(s, std::move(attrs), std::move(vis));
        if (w == "mod") return parse_mod(s, std::move(attrs), std::move(vis));
        if (w == "use") return parse_use(s, std::move(attrs), std::move(vis));
        if (w == "static") return parse_static(s, std::move(attrs), std::move(vis));
        if (w == "macro_rules" && c.next().is_punct("!") && c.next().next().ident())
            return parse_macro_rules(s, std::move(attrs), std::move(vis));
        if (w == "macro" && c.next().ident()) return parse_macro2(s, std::move(attrs), std::move(vis));
        // `extern` opens three kinds of item. After an optional ABI literal, a brace means an
        // extern block; what remains is handled as a function, so `extern "C" struct` reports an
        // error at the missing `fn`.
        if (w == "extern") {
            Cursor n = c.next();
            if (n.is_ident("crate")) return parse_extern_crate(s, std::move(attrs), std::move(vis));
            if (n.literal()) n = n.next();
            if (const Group* g = n.group(); g && g->delimiter == Delimiter::Brace)
                return parse_foreign_mod(s, std::move(attrs), std::move(vis));
            return parse_function_rest(s, std::move(attrs), std::move(vis));
        }
        // Reached by words that may be qualifiers, among them `const`, `unsafe`, `async`,
        // `default` and `safe`. An empty result is not yet an error, because the word can still be
        // the start of a macro path such as `default!{ }`.
        std::string_view kind = classify_qualified(c);
        if (kind == "fn") return parse_function_rest(s, std::move(attrs), std::move(vis));
        if (kind == "impl") return parse_impl(s, std::move(attrs), std::move(vis));
        if (kind == "trait") return parse_trait(s, std::move(attrs), std::move(vis));
        if (kind == "mod") return parse_mod(s, std::move(attrs), std::move(vis));
        if (kind == "extern-block") return parse_foreign_mod(s, std::move(attrs), std::move(vis));
        if (kind == "static") return parse_static(s, std::move(attrs), std::move(vis));
        if (kind == "type") return parse_type_alias(s, std::move(attrs), std::move(vis));
        if (kind == "const") return parse_const(s, std::move(attrs), std::move(vis));
    }
    if (peek_path_start(s) && !s.peek_punct("<")) {
        // The path is tried on a fork, and the stream is committed only if path, `!` and a
        // delimited group all match. On a mismatch `s` has not moved, so the error below is
        // reported at the start of the would-be item and not in the middle of a path.
        ParseStream fork = s.fork();
        if (parse_path(fork, PathStyle::Mod).ok() && fork.peek_punct("!") && fork.cursor().next().group()) {
            return parse_item_macro(s, std::move(attrs), std::move(vis));
        }
    }
    return s.error("expected item");
}

// Decides without consuming, on a fork, whether an item and not a statement or expression begins
// here. Attributes or a visibility that fail to parse give false. A macro call with no visibility,
// such as `m!{ }`, also gives false, although parse_item would accept it.
bool peek_item_start(const ParseStream& s) {
    ParseStream fork = s.fork();
    if (!parse_outer_attributes(fork).ok()) return false;
    Result<ParsedVisibility> vis = parse_visibility(fork);
    if (!vis.ok()) return false;
    Cursor c = fork.cursor();
    const Ident* id = c.ident();
    if (!id) return false;
    const std::string& w = id->text;
    Cursor n = c.next();
    if (w == "fn" || w == "struct" || w == "enum" || w == "trait" || w == "mod" || w == "use" || w == "impl" ||
        w == "type")
        return true;
    // These words are also usable as plain names, so `union = 3` or `auto.x` must give false.
    // `union` and `macro` need a non-keyword name next, `auto` needs `trait`.
    if (w == "union" || w == "auto" || w == "macro") {
        const Ident* next = n.ident();
        if (w == "auto") return next && next->text == "trait";
        return next && !is_keyword(next->text);
    }
    if (w == "macro_rules") return n.is_punct("!") && n.next().ident();
    if (w == "extern") {
        if (n.is_ident("crate") || n.is_ident("fn")) return true;
        if (n.literal()) n = n.next();
        const Group* g = n.group();
        return (g && g->delimiter == Delimiter::Brace) || n.is_ident("fn");
    }
    // `static` can also begin a closure: `static || x` has no identifier next and `static move ||
    // x` has a keyword, so both give false. `static mut X` is let through by the explicit `mut`
    // test.
    if (w == "static") {
        const Ident* next = n.ident();
        return next && (next->text == "mut" || !is_keyword(next->text));
    }
    // `const` may also open a block or a closure. `const { }` has no identifier next and gives
    // false, and `const move || x` fails both final tests. `const unsafe fn` starts with a keyword
    // too, but passes because its qualifiers reach `fn`.
    if (w == "const") {
        if (n.is_ident("_")) return true;
        const Ident* next = n.ident();
        if (!next) return false;
        return !is_keyword(next->text) || qualifiers_lead_to_fn(n);
    }
    std::string_view kind = classify_qualified(c);
    if (!kind.empty()) return true;
    // An explicit visibility such as `pub` cannot start an expression, so it counts as an item
    // even if the next word is unknown, and the item parser gets to report the error. The short
    // `crate` form is excluded because `crate::f()` is an expression.
    return !vis.value().is_inherited() && vis.value().kind != ParsedVisibility::Kind::CrateShort;
}

Result<ParsedFunctionItem> parse_function_item(ParseStream& s) {
    QV_TRY_ASSIGN(std::vector<ParsedAttribute> attrs, parse_outer_attributes(s));
    QV_TRY_ASSIGN(ParsedVisibility vis, parse_visibility(s));
    // Goes straight to the function parser without the keyword dispatch, so any other item fails
    // at the `fn` keyword.
    QV_TRY_ASSIGN(ParsedItem item, parse_function_rest(s, std::move(attrs), std::move(vis)));
    // A declaration ending in `;` parses successfully as ItemFnDecl but has no body to return, so
    // it becomes an error. The signature and the `;` have been consumed by then, and the error
    // position lies after them.
    if (auto* f = std::get_if<ParsedFunctionItem>(&item.kind)) return std::move(*f);
    return s.error("expected curly braces");
}

Result<ParsedFile> parse_file(ParseStream& s) {
    ParsedFile out;
    // Attributes of the file itself, `#![...]`, must be read before the loop, since parse_item
    // handles outer attributes only. An empty stream gives a file with no attributes and no items.
    QV_TRY_ASSIGN(out.attributes, parse_inner_attributes(s));
    while (!s.at_end()) {
        // The first item that fails ends the parse, and the items collected so far are dropped
        // with `out`; the caller gets either the complete file or an error.
        QV_TRY_ASSIGN(ParsedItem item, parse_item(s));
        out.items.push_back(std::move(item));
    }
    return out;
}

}  // namespace qv
