//! Return types that the body's closure or fake return must not get in the
//! way of: a `&mut` borrow of `self` handed back through `ret` and `err`,
//! and `!`.

use quorvel_e2e::recording::{lines, traced};
use quorvel_macros::instrument;

#[derive(Debug, PartialEq)]
struct Account {
    name: String,
    balance: i64,
}

impl Account {
    #[instrument(ret)]
    fn name_mut(&mut self) -> &mut String {
        &mut self.name
    }

    #[instrument(err)]
    fn balance_mut(&mut self, allowed: bool) -> Result<&mut i64, String> {
        if !allowed {
            return Err("locked".to_owned());
        }
        Ok(&mut self.balance)
    }

    #[instrument(err, ret)]
    fn both_mut(&mut self) -> Result<&mut i64, String> {
        Ok(&mut self.balance)
    }
}

#[test]
fn mut_borrows_of_self_returned_through_the_events() {
    let (account, tree) = traced(|| {
        let mut account = Account { name: "ann".into(), balance: 5 };
        account.name_mut().push('e');
        *account.balance_mut(true).unwrap() += 1;
        assert_eq!(account.balance_mut(false), Err("locked".to_owned()));
        *account.both_mut().unwrap() += 1;
        account
    });
    assert_eq!(account, Account { name: "anne".into(), balance: 7 });
    assert_eq!(
        tree,
        lines(
            r#"
            span name_mut [INFO borrows_and_never] self=Account { name: "ann", balance: 5 }
            > name_mut
              event INFO borrows_and_never: return="ann"
            < name_mut
            span balance_mut [INFO borrows_and_never] self=Account { name: "anne", balance: 5 } allowed=true
            > balance_mut
            < balance_mut
            span balance_mut [INFO borrows_and_never] self=Account { name: "anne", balance: 6 } allowed=false
            > balance_mut
              event ERROR borrows_and_never: error=locked
            < balance_mut
            span both_mut [INFO borrows_and_never] self=Account { name: "anne", balance: 6 }
            > both_mut
              event INFO borrows_and_never: return=6
            < both_mut
            "#
        )
    );
}

#[instrument]
fn diverges(message: &str) -> ! {
    panic!("{message}")
}

#[test]
fn never_returning_function_exits_its_span_on_unwind() {
    let (out, tree) = traced(|| std::panic::catch_unwind(|| diverges("stop")).is_err());
    assert!(out);
    assert_eq!(tree, "span diverges [INFO borrows_and_never] message=\"stop\"\n> diverges\n< diverges\n");
}
