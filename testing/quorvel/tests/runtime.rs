//! The stand-in runtime: the macro forms that instrumented code uses, and
//! what ends up in the log.

use std::cell::Cell;
use std::future::Future;
use std::num::{NonZeroI32, NonZeroU8, Wrapping};
use std::pin::Pin;
use std::task::{Context, Poll};

use quorvel::field::{self, Value};
use quorvel::testing::{self, Entry};
use quorvel::{event, if_log_enabled, level_enabled, span, Instrument, Level, Span};

const KEY: &str = "braced.key";
const NAME: &str = "from_const";

#[derive(Debug)]
struct Point {
    x: u32,
}

struct Holder {
    point: Point,
}

impl Holder {
    fn span_with_self(&self) -> Span {
        span!(Level::INFO, "method", self = ?self.point, self.point.x = self.point.x,)
    }
}

fn fields_of(span_name: &str, log: &[Entry]) -> Vec<(String, Value)> {
    testing::spans(log).into_iter().find(|s| s.name == span_name).expect("span recorded").fields.clone()
}

fn pairs(list: &[(&str, Value)]) -> Vec<(String, Value)> {
    list.iter().map(|(n, v)| (n.to_string(), v.clone())).collect()
}

#[test]
fn every_field_form_is_recorded() {
    testing::take_log();
    let a = 1u32;
    let s = "text";
    let owned = String::from("owned");
    let p = Point { x: 7 };
    let r#type = 3i8;
    let err = "boom";
    let _span = span!(
        target: "my::target", Level::INFO, "fields",
        a = a, n = -5i64, f = 1.5f32, b = true, s = s, st = &&owned,
        nz = NonZeroU8::new(3).unwrap(), nzi = NonZeroI32::new(-2).unwrap(), w = Wrapping(4u16),
        big = u128::MAX, size = 9usize,
        d = ?p, disp = %s, p.x = p.x, {KEY} = 2, {KEY} = ?p.x,
        ?p, %s, a, r#type = r#type, return = ?a, error = %err, later = field::Empty,
        dbg = field::debug(&p), shown = field::display(&owned),
    );
    let log = testing::take_log();
    assert_eq!(
        fields_of("fields", &log),
        pairs(&[
            ("a", Value::Uint(1)),
            ("n", Value::Int(-5)),
            ("f", Value::Float(1.5)),
            ("b", Value::Bool(true)),
            ("s", Value::Str("text".into())),
            ("st", Value::Str("owned".into())),
            ("nz", Value::Uint(3)),
            ("nzi", Value::Int(-2)),
            ("w", Value::Uint(4)),
            ("big", Value::Uint(u128::MAX)),
            ("size", Value::Uint(9)),
            ("d", Value::Debug("Point { x: 7 }".into())),
            ("disp", Value::Display("text".into())),
            ("p.x", Value::Uint(7)),
            ("braced.key", Value::Int(2)),
            ("braced.key", Value::Debug("7".into())),
            ("p", Value::Debug("Point { x: 7 }".into())),
            ("s", Value::Display("text".into())),
            ("a", Value::Uint(1)),
            ("type", Value::Int(3)),
            ("return", Value::Debug("1".into())),
            ("error", Value::Display("boom".into())),
            ("later", Value::Empty),
            ("dbg", Value::Debug("Point { x: 7 }".into())),
            ("shown", Value::Display("owned".into())),
        ])
    );
    let record = testing::spans(&log)[0].clone();
    assert_eq!((record.target.as_str(), record.level), ("my::target", Level::INFO));

    Holder { point: Point { x: 1 } }.span_with_self();
    let _ = span!(Level::WARN, NAME);
    let _ = span!(target: module_path!(), Level::INFO, "no_fields",);
    let log = testing::take_log();
    assert_eq!(fields_of("method", &log), pairs(&[("self", Value::Debug("Point { x: 1 }".into())), ("self.point.x", Value::Uint(1))]));
    let names: Vec<_> = testing::spans(&log).iter().map(|s| (s.name.clone(), s.target.clone())).collect();
    assert_eq!(names[1..], [("from_const".into(), "runtime".into()), ("no_fields".into(), "runtime".into())]);
}

#[test]
fn levels_filter_spans_and_events() {
    testing::take_log();
    let evaluated = Cell::new(0);
    let touch = || {
        evaluated.set(evaluated.get() + 1);
        1u8
    };
    let user_level = Level::WARN;
    testing::with_max_level(Some(Level::INFO), || {
        assert!(level_enabled!(Level::INFO) && level_enabled!(user_level) && !level_enabled!(Level::DEBUG));
        assert!(!if_log_enabled!(Level::ERROR, { true } else { false }));
        let off = span!(Level::DEBUG, "off", x = touch());
        assert!(off.is_disabled() && off.id().is_none());
        event!(Level::TRACE, x = touch());
        let on = span!(Level::ERROR, "on", x = touch());
        assert!(!on.is_disabled());
    });
    assert_eq!(evaluated.get(), 1, "fields of disabled spans and events are not evaluated");
    testing::with_max_level(None, || assert!(span!(Level::ERROR, "none").is_disabled()));
    assert_eq!(testing::max_level(), Some(Level::TRACE));

    let log = testing::take_log();
    assert_eq!(testing::spans(&log).len(), 1);
    assert!(testing::events(&log).is_empty());
}

#[test]
fn parents_enter_exit_and_current_span() {
    testing::take_log();
    let outer = span!(Level::INFO, "outer");
    let outer_id = outer.id().unwrap();
    let parents = {
        let _guard = outer.enter();
        assert_eq!(Span::current().id(), Some(outer_id));
        event!(target: "ev", Level::INFO, inside = 1);
        event!(parent: None, Level::INFO, root = 1);
        vec![
            span!(Level::INFO, "contextual").id(),
            span!(target: module_path!(), parent: None, Level::INFO, "root").id(),
            span!(parent: None, target: "t", Level::INFO, "root2").id(),
        ]
    };
    assert!(Span::current().is_disabled());
    let explicit = [
        span!(parent: &outer, Level::INFO, "by_ref"),
        span!(parent: outer.id(), Level::INFO, "by_id"),
        span!(parent: Some(&outer), Level::INFO, "by_some_ref"),
        span!(parent: outer.clone(), Level::INFO, "by_value"),
        span!(target: "t", parent: Span::none(), Level::INFO, "disabled_parent"),
    ];
    event!(parent: &outer, Level::WARN, explicit = 1);

    let log = testing::take_log();
    let spans = testing::spans(&log);
    let parent_of = |name: &str| spans.iter().find(|s| s.name == name).unwrap().parent;
    assert_eq!(parent_of("contextual"), Some(outer_id));
    assert_eq!([parent_of("root"), parent_of("root2")], [None, None]);
    for (span, name) in explicit.iter().zip(["by_ref", "by_id", "by_some_ref", "by_value"]) {
        assert_eq!(parent_of(name), Some(outer_id), "{name}");
        assert!(!span.is_disabled());
    }
    assert_eq!(parent_of("disabled_parent"), None);
    assert_eq!(parents[0], spans[1].id.into());
    let events = testing::events(&log);
    assert_eq!(
        events.iter().map(|e| (e.target.as_str(), e.span)).collect::<Vec<_>>(),
        [("ev", Some(outer_id)), ("runtime", None), ("runtime", Some(outer_id))]
    );
    assert_eq!(log[1], Entry::Enter(outer_id));
    assert!(log.contains(&Entry::Exit(outer_id)));
}

#[test]
fn record_and_follows_from() {
    testing::take_log();
    let cause = span!(Level::INFO, "cause");
    let span = span!(Level::INFO, "effect", result = field::Empty);
    span.record("result", 42u64).record("undeclared", 1u8);
    span.record("result", "text");
    for c in [&cause, &Span::none()] {
        span.follows_from(c);
    }
    span.follows_from(cause.id());
    Span::none().record("result", 1u8).follows_from(&cause);

    let (c, e) = (cause.id().unwrap(), span.id().unwrap());
    assert_eq!(
        testing::take_log()[2..],
        [
            Entry::Record { span: e, name: "result".into(), value: Value::Uint(42) },
            Entry::Record { span: e, name: "result".into(), value: Value::Str("text".into()) },
            Entry::FollowsFrom { span: e, cause: c },
            Entry::FollowsFrom { span: e, cause: c },
        ]
    );
}

/// Pending once, then ready.
struct YieldOnce(bool);

impl Future for YieldOnce {
    type Output = ();
    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<()> {
        if self.0 {
            return Poll::Ready(());
        }
        self.0 = true;
        cx.waker().wake_by_ref();
        Poll::Pending
    }
}

#[test]
fn instrumented_future_enters_on_every_poll() {
    testing::take_log();
    let span = span!(Level::INFO, "task");
    let id = span.id().unwrap();
    let out = quorvel::block_on(Instrument::instrument(
        async {
            event!(Level::INFO, step = 1);
            YieldOnce(false).await;
            event!(Level::INFO, step = 2);
            7
        },
        span,
    ));
    assert_eq!(out, 7);
    let log = testing::take_log();
    let kinds: Vec<String> = log[1..]
        .iter()
        .map(|e| match e {
            Entry::Enter(s) if *s == id => "enter".to_owned(),
            Entry::Exit(s) if *s == id => "exit".to_owned(),
            Entry::Event(ev) if ev.span == Some(id) => format!("event {}", ev.fields_text()),
            other => format!("{other:?}"),
        })
        .collect();
    assert_eq!(kinds, ["enter", "event step=1", "exit", "enter", "event step=2", "exit"]);
}

#[test]
fn log_renders_as_indented_tree() {
    testing::take_log();
    let outer = span!(target: "demo", Level::INFO, "outer", a = 1, s = "x");
    {
        let _o = outer.enter();
        let inner = span!(target: "demo", Level::DEBUG, "inner", p = ?Point { x: 2 }, r = field::Empty);
        let _i = inner.enter();
        inner.record("r", true);
        event!(target: "demo", Level::WARN, error = %"bad");
    }
    assert_eq!(
        testing::render_tree(&testing::take_log()),
        "span outer [INFO demo] a=1 s=\"x\"\n\
         > outer\n\
         \x20 span inner [DEBUG demo] p=Point { x: 2 } r=<empty>\n\
         \x20 > inner\n\
         \x20   record inner: r=true\n\
         \x20   event WARN demo: error=bad\n\
         \x20 < inner\n\
         < outer\n"
    );
}
