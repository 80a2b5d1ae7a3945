//! Function shapes that the generated code must type-check with: generics,
//! lifetimes, `impl Trait` in argument and return position, `Self` and
//! borrows of `self` returned, `unsafe` and `extern "C"` functions. Each
//! records its span as any other function.

use std::collections::HashMap;
use std::fmt::{Debug, Display};

use quorvel_e2e::recording::{lines, traced};
use quorvel_macros::instrument;

#[instrument(ret)]
fn largest<T: PartialOrd + Copy + Debug>(items: &[T]) -> T {
    let mut best = items[0];
    for &item in items {
        if item > best {
            best = item;
        }
    }
    best
}

#[instrument(err)]
fn lookup<'m, K, V>(map: &'m HashMap<K, V>, key: &K) -> Result<&'m V, String>
where
    K: std::hash::Hash + Eq + Debug,
    V: Debug,
{
    map.get(key).ok_or_else(|| format!("no {key:?}"))
}

#[instrument(ret)]
fn longest<'a, 'b: 'a>(a: &'a str, b: &'b str) -> &'a str {
    if b.len() > a.len() {
        b
    } else {
        a
    }
}

#[instrument(ret)]
fn sum_array<const N: usize>(values: [u32; N]) -> u32 {
    values.iter().sum()
}

#[instrument(ret)]
fn shown(value: impl Display + Debug) -> String {
    value.to_string()
}

#[instrument]
fn evens(limit: u32) -> impl Iterator<Item = u32> {
    (0..limit).filter(|n| n % 2 == 0)
}

#[instrument(ret)]
fn boxed_in_result(fail: bool) -> Result<Box<dyn Debug>, Vec<impl Debug>> {
    if fail {
        return Err(vec![1u8]);
    }
    Ok(Box::new("fine"))
}

#[instrument(err, ret)]
fn nested_impl(n: u32) -> Result<(impl Debug, Vec<impl Debug + Display>), String> {
    if n == 0 {
        return Err("zero".to_owned());
    }
    Ok((n, vec![n + 1]))
}

#[test]
fn generics_lifetimes_and_impl_trait() {
    let (out, tree) = traced(|| {
        let map = HashMap::from([(1u8, "one")]);
        (
            largest(&[3, 9, 2]),
            lookup(&map, &1).copied(),
            lookup(&map, &2).copied(),
            longest("ab", "abc"),
            sum_array([1, 2, 3]),
            shown(5.5),
            evens(5).collect::<Vec<_>>(),
            boxed_in_result(false).is_ok(),
            nested_impl(0).is_err() && nested_impl(1).is_ok(),
        )
    });
    assert_eq!(out, (9, Ok("one"), Err("no 2".to_owned()), "abc", 6, "5.5".to_owned(), vec![0, 2, 4], true, true));
    assert_eq!(
        tree,
        lines(
            r#"
            span largest [INFO signatures] items=[3, 9, 2]
            > largest
              event INFO signatures: return=9
            < largest
            span lookup [INFO signatures] map={1: "one"} key=1
            > lookup
            < lookup
            span lookup [INFO signatures] map={1: "one"} key=2
            > lookup
              event ERROR signatures: error=no 2
            < lookup
            span longest [INFO signatures] a="ab" b="abc"
            > longest
              event INFO signatures: return="abc"
            < longest
            span sum_array [INFO signatures] values=[1, 2, 3]
            > sum_array
              event INFO signatures: return=6
            < sum_array
            span shown [INFO signatures] value=5.5
            > shown
              event INFO signatures: return="5.5"
            < shown
            span evens [INFO signatures] limit=5
            > evens
            < evens
            span boxed_in_result [INFO signatures] fail=false
            > boxed_in_result
              event INFO signatures: return=Ok("fine")
            < boxed_in_result
            span nested_impl [INFO signatures] n=0
            > nested_impl
              event ERROR signatures: error=zero
            < nested_impl
            span nested_impl [INFO signatures] n=1
            > nested_impl
              event INFO signatures: return=(1, [2])
            < nested_impl
            "#
        )
    );
}

#[derive(Debug, Clone, PartialEq)]
struct Account {
    name: String,
    balance: i64,
}

impl Account {
    #[instrument(ret)]
    fn new(name: &str) -> Self {
        Self { name: name.to_owned(), balance: 0 }
    }

    #[instrument(err)]
    fn try_new(name: &str) -> Result<Self, String> {
        if name.is_empty() {
            return Err("empty name".to_owned());
        }
        Ok(Self::new(name))
    }

    #[instrument(skip(self), ret)]
    fn deposited(mut self, amount: i64) -> Self {
        self.balance += amount;
        self
    }

    #[instrument(err, ret)]
    fn name_ref(&self, allowed: bool) -> Result<&str, String> {
        if allowed {
            Ok(&self.name)
        } else {
            Err("hidden".to_owned())
        }
    }
}

#[test]
fn self_returns_and_borrows_of_self() {
    let (account, tree) = traced(|| {
        let account = Account::try_new("ann").unwrap().deposited(5);
        assert!(Account::try_new("").is_err());
        assert_eq!(account.name_ref(true), Ok("ann"));
        assert!(account.name_ref(false).is_err());
        account
    });
    assert_eq!(account, Account { name: "ann".into(), balance: 5 });
    assert_eq!(
        tree,
        lines(
            r#"
            span try_new [INFO signatures] name="ann"
            > try_new
              span new [INFO signatures] name="ann"
              > new
                event INFO signatures: return=Account { name: "ann", balance: 0 }
              < new
            < try_new
            span deposited [INFO signatures] amount=5
            > deposited
              event INFO signatures: return=Account { name: "ann", balance: 5 }
            < deposited
            span try_new [INFO signatures] name=""
            > try_new
              event ERROR signatures: error=empty name
            < try_new
            span name_ref [INFO signatures] self=Account { name: "ann", balance: 5 } allowed=true
            > name_ref
              event INFO signatures: return="ann"
            < name_ref
            span name_ref [INFO signatures] self=Account { name: "ann", balance: 5 } allowed=false
            > name_ref
              event ERROR signatures: error=hidden
            < name_ref
            "#
        )
    );
}

#[instrument(ret)]
unsafe fn read_raw(pointer: *const u32) -> u32 {
    // SAFETY: the caller hands in a valid pointer.
    unsafe { *pointer }
}

#[instrument(ret)]
extern "C" fn add_c(a: i32, b: i32) -> i32 {
    a + b
}

#[instrument(ret(Display))]
unsafe extern "C" fn scaled_c(a: i32) -> i32 {
    a * 10
}

#[test]
fn unsafe_and_extern_functions() {
    let (out, tree) = traced(|| {
        let value = 7u32;
        // SAFETY: `value` lives across the call.
        let read = unsafe { read_raw(&value) };
        // SAFETY: nothing to uphold; the function is unsafe only to have that shape.
        let scaled = unsafe { scaled_c(-1) };
        (read, add_c(1, 2), scaled)
    });
    assert_eq!(out, (7, 3, -10));
    let shown: Vec<&str> = tree.lines().filter(|l| !l.starts_with("span")).collect();
    assert_eq!(
        shown,
        [
            "> read_raw",
            "  event INFO signatures: return=7",
            "< read_raw",
            "> scaled_c",
            "  event INFO signatures: return=-10",
            "< scaled_c",
            "> add_c",
            "  event INFO signatures: return=3",
            "< add_c",
        ]
    );
    assert!(tree.starts_with("span read_raw [INFO signatures] pointer=0x"), "{tree}");
}
