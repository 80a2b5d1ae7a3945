//! The span of an instrumented function: its name, target and level, the
//! parameters it records and how, and what `skip`, `skip_all`, `fields`,
//! `parent` and `follows_from` change about it.

use std::num::{NonZeroU8, Wrapping};

use quorvel::field::Value;
use quorvel::testing::{self, Entry};
use quorvel::{span, Level, Span, SpanId};
use quorvel_e2e::recording::{lines, recorded, traced};
use quorvel_macros::instrument;

const SPAN_NAME: &str = "from_a_constant";
const TARGET: &str = "const::target";
const KEY: &str = "braced.key";

#[derive(Debug, Clone, Copy)]
struct Point {
    x: i32,
    y: i32,
}

/// A type that cannot be recorded (it is not `Debug`): the tests that pass
/// it would not compile if the macro tried to.
struct Opaque(u32);

fn fields_of(log: &[Entry]) -> Vec<Vec<(String, Value)>> {
    testing::spans(log).iter().map(|s| s.fields.clone()).collect()
}

fn pairs(list: &[(&str, Value)]) -> Vec<(String, Value)> {
    list.iter().map(|(n, v)| (n.to_string(), v.clone())).collect()
}

fn debug(text: &str) -> Value {
    Value::Debug(text.to_owned())
}

// Names and targets.

#[instrument]
fn plain(a: u32) -> u32 {
    a + 1
}

#[instrument(name = "given")]
fn named_by_keyword() {}

#[instrument("bare")]
fn named_by_literal() {}

#[instrument(name = SPAN_NAME)]
fn named_by_constant() {}

#[instrument(target = "my::target")]
fn target_literal() {}

#[instrument("both", target = TARGET)]
fn target_constant() {}

#[instrument]
fn r#match(r#type: u32) -> u32 {
    r#type
}

mod nested {
    #[quorvel_macros::instrument]
    pub fn inside() {}
}

#[test]
fn span_name_and_target() {
    let (out, tree) = traced(|| {
        let out = plain(1);
        named_by_keyword();
        named_by_literal();
        named_by_constant();
        target_literal();
        target_constant();
        nested::inside();
        out + r#match(5)
    });
    assert_eq!(out, 7);
    assert_eq!(
        tree,
        lines(
            "
            span plain [INFO spans] a=1
            > plain
            < plain
            span given [INFO spans]
            > given
            < given
            span bare [INFO spans]
            > bare
            < bare
            span from_a_constant [INFO spans]
            > from_a_constant
            < from_a_constant
            span target_literal [INFO my::target]
            > target_literal
            < target_literal
            span both [INFO const::target]
            > both
            < both
            span inside [INFO spans::nested]
            > inside
            < inside
            span r#match [INFO spans] type=5
            > r#match
            < r#match
            "
        )
    );
}

// Parameters: by value for the simple types (also behind references),
// through the debug wrapper for everything else.

#[instrument]
fn simple(n: u32, neg: i64, flag: bool, s: &str, owned: String, nz: NonZeroU8, w: Wrapping<u16>) -> usize {
    format!("{n}{neg}{flag}{s}{owned}{nz}{w}").len()
}

#[instrument]
fn wrapped(c: char, o: Option<u8>, p: Point, r: &&u64, f: f64, list: &[u8]) -> usize {
    format!("{c}{o:?}{p:?}{r}{f}{list:?}").len()
}

#[instrument]
fn destructured((a, b): (u32, &str), Point { x, y: why }: Point, &r: &u32, _: u8, [first, _]: [u8; 2]) -> i64 {
    i64::from(a) + b.len() as i64 + i64::from(x) + i64::from(why) + i64::from(r) + i64::from(first)
}

#[test]
fn parameters_by_value_and_through_the_debug_wrapper() {
    let (_, log) = recorded(|| {
        simple(1, -2, true, "s", "owned".to_owned(), NonZeroU8::new(3).unwrap(), Wrapping(4));
        wrapped('c', Some(5), Point { x: 1, y: 2 }, &&6, 0.5, &[7, 8]);
        destructured((1, "b"), Point { x: 3, y: 4 }, &5, 6, [7, 8])
    });
    assert_eq!(
        fields_of(&log),
        [
            pairs(&[
                ("n", Value::Uint(1)),
                ("neg", Value::Int(-2)),
                ("flag", Value::Bool(true)),
                ("s", Value::Str("s".into())),
                ("owned", Value::Str("owned".into())),
                ("nz", Value::Uint(3)),
                ("w", Value::Uint(4)),
            ]),
            pairs(&[
                ("c", debug("'c'")),
                ("o", debug("Some(5)")),
                ("p", debug("Point { x: 1, y: 2 }")),
                ("r", Value::Uint(6)),
                ("f", Value::Float(0.5)),
                ("list", debug("[7, 8]")),
            ]),
            pairs(&[("a", debug("1")), ("b", debug("\"b\"")), ("x", debug("3")), ("why", debug("4")), ("r", Value::Uint(5))]),
        ]
    );
}

#[derive(Debug)]
struct Counter {
    n: u32,
}

impl Counter {
    #[instrument]
    fn get(&self) -> u32 {
        self.n
    }

    #[instrument]
    fn bump(&mut self, by: u32) {
        self.n += by;
    }

    #[instrument]
    fn into_n(self) -> u32 {
        self.n
    }

    #[instrument]
    fn incremented(mut self) -> u32 {
        self.n += 1;
        self.n
    }

    #[instrument]
    fn boxed(self: Box<Self>) -> u32 {
        self.n
    }

    #[instrument]
    fn with_lifetime<'a>(&'a self, other: &'a str) -> &'a str {
        if self.n > 0 {
            other
        } else {
            ""
        }
    }
}

#[test]
fn every_receiver_is_recorded_as_self() {
    let (_, log) = recorded(|| {
        let mut c = Counter { n: 1 };
        c.get();
        c.bump(2);
        c.with_lifetime("o");
        Counter { n: 4 }.into_n() + Counter { n: 5 }.incremented() + Box::new(Counter { n: 6 }).boxed()
    });
    let spans = testing::spans(&log);
    let shown: Vec<(&str, String)> = spans.iter().map(|s| (s.name.as_str(), s.fields_text())).collect();
    assert_eq!(
        shown,
        [
            ("get", "self=Counter { n: 1 }".to_owned()),
            ("bump", "self=Counter { n: 1 } by=2".to_owned()),
            ("with_lifetime", "self=Counter { n: 3 } other=\"o\"".to_owned()),
            ("into_n", "self=Counter { n: 4 }".to_owned()),
            ("incremented", "self=Counter { n: 5 }".to_owned()),
            ("boxed", "self=Counter { n: 6 }".to_owned()),
        ]
    );
    assert!(spans.iter().all(|s| matches!(s.field("self"), Some(Value::Debug(_)))));
}

// skip and skip_all.

#[instrument(skip(secret, _unused))]
fn skips(id: u32, secret: Opaque, _unused: Opaque) -> u32 {
    id + secret.0
}

#[instrument(skip_all, fields(kept = 1))]
fn skips_all(a: Opaque, b: u32) -> u32 {
    a.0 + b
}

#[instrument(skip(a))]
fn skips_destructured((a, b): (Opaque, u32)) -> u32 {
    a.0 + b
}

struct Registry {
    size: u32,
}

impl Registry {
    #[instrument(skip(self))]
    fn size_plus(&self, extra: u32) -> u32 {
        self.size + extra
    }
}

#[test]
fn skipped_parameters_are_not_recorded() {
    let (out, tree) = traced(|| {
        skips(1, Opaque(0), Opaque(0)) + skips_all(Opaque(0), 2) + skips_destructured((Opaque(0), 3)) + Registry { size: 4 }.size_plus(5)
    });
    assert_eq!(out, 15);
    assert_eq!(
        tree,
        lines(
            "
            span skips [INFO spans] id=1
            > skips
            < skips
            span skips_all [INFO spans] kept=1
            > skips_all
            < skips_all
            span skips_destructured [INFO spans] b=3
            > skips_destructured
            < skips_destructured
            span size_plus [INFO spans] extra=5
            > size_plus
            < size_plus
            "
        )
    );
}

// Custom fields.

#[instrument(fields(extra = a * 10, ?dbg = p, %shown = label, http.method = "GET", {KEY} = 7, result, ?p, %label))]
fn custom(a: u32, p: Point, label: &str) -> u32 {
    a
}

#[instrument(fields(a.a = 5, b.c = 6, {"a"} = 7))]
fn dotted_keys(a: u32, b: u32) -> u32 {
    a + b
}

#[derive(Debug)]
struct Named {
    name: String,
    n: u32,
}

impl Named {
    #[instrument(fields(self.name = %self.name, doubled = self.n * 2))]
    fn describe(&self) -> u32 {
        self.n
    }
}

#[test]
fn custom_fields_follow_the_parameters_and_take_over_their_names() {
    let (_, log) = recorded(|| {
        custom(1, Point { x: 2, y: 3 }, "lbl");
        dotted_keys(1, 2);
        Named { name: "nm".into(), n: 4 }.describe();
    });
    let point = debug("Point { x: 2, y: 3 }");
    assert_eq!(
        fields_of(&log),
        [
            pairs(&[
                ("a", Value::Uint(1)),
                ("extra", Value::Uint(10)),
                ("dbg", point.clone()),
                ("shown", Value::Display("lbl".into())),
                ("http.method", Value::Str("GET".into())),
                ("braced.key", Value::Int(7)),
                ("result", Value::Empty),
                ("p", point),
                ("label", Value::Display("lbl".into())),
            ]),
            // `a.a` takes over the parameter `a`; `b.c` and a braced key
            // take over nothing.
            pairs(&[("b", Value::Uint(2)), ("a.a", Value::Int(5)), ("b.c", Value::Int(6)), ("a", Value::Int(7))]),
            pairs(&[
                ("self", debug("Named { name: \"nm\", n: 4 }")),
                ("self.name", Value::Display("nm".into())),
                ("doubled", Value::Uint(8)),
            ]),
        ]
    );
}

#[instrument(fields(result, unused = quorvel::field::Empty))]
fn fills_its_field(a: u32) -> u32 {
    let result = a * 2;
    Span::current().record("result", result);
    result
}

#[test]
fn empty_field_recorded_by_the_body() {
    let (out, tree) = traced(|| fills_its_field(3));
    assert_eq!(out, 6);
    assert_eq!(
        tree,
        lines(
            "
            span fills_its_field [INFO spans] a=3 result=<empty> unused=<empty>
            > fills_its_field
              record fills_its_field: result=6
            < fills_its_field
            "
        )
    );
}

// parent and follows_from.

#[instrument]
fn contextual() {}

#[instrument(parent = None)]
fn root() {}

#[instrument(parent = owner.id(), skip(owner))]
fn child_of(owner: &Span) {}

#[instrument(follows_from = causes, skip(causes))]
fn follower(causes: &[SpanId]) {}

#[test]
fn explicit_parent_and_root_spans() {
    let (outer, log) = recorded(|| {
        let outer = span!(Level::INFO, "outer");
        {
            let _entered = outer.enter();
            contextual();
            root();
        }
        child_of(&outer);
        outer
    });
    let outer = outer.id();
    let parents: Vec<(&str, Option<SpanId>)> = testing::spans(&log).iter().map(|s| (s.name.as_str(), s.parent)).collect();
    assert_eq!(parents, [("outer", None), ("contextual", outer), ("root", None), ("child_of", outer)]);
}

#[test]
fn follows_from_every_cause() {
    let (_, tree) = traced(|| {
        let first = span!(Level::INFO, "first");
        let second = span!(Level::INFO, "second");
        follower(&[first.id().unwrap(), second.id().unwrap()]);
    });
    assert_eq!(
        tree,
        lines(
            "
            span first [INFO spans]
            span second [INFO spans]
            span follower [INFO spans]
            follower follows from first
            follower follows from second
            > follower
            < follower
            "
        )
    );
}
