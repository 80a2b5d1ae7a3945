//! A small shop whose functions are instrumented with `#[instrument]`. It
//! runs a few orders through them and prints what the stand-in runtime
//! recorded: every span with its fields, the entering and exiting of spans,
//! fields recorded later, and events, indented by the spans they ran in.

use std::fmt;
use std::future::Future;
use std::pin::Pin;
use std::task::{Context, Poll};

use quorvel::{event, Level, Span};
use quorvel_macros::instrument;

#[derive(Debug)]
struct Order {
    id: u32,
    items: Vec<&'static str>,
}

/// A handle that cannot be recorded (it is not `Debug`), so it is skipped.
struct Connection {
    name: &'static str,
}

#[derive(Debug)]
enum CheckoutError {
    Empty { order: u32 },
}

impl fmt::Display for CheckoutError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            CheckoutError::Empty { order } => write!(f, "order {order} has no items"),
        }
    }
}

/// `ret` records the returned value as an event.
#[instrument(ret)]
fn price(item: &str) -> u32 {
    item.len() as u32 * 100
}

/// `skip` leaves the connection and the order out; `fields` adds the
/// order's id, its size and a `total` that the body records once it is
/// known; `err` records the error that the function returns.
#[instrument(skip(conn, order), fields(order.id = order.id, items = order.items.len(), total), err)]
fn checkout(conn: &Connection, order: &Order) -> Result<u32, CheckoutError> {
    if order.items.is_empty() {
        return Err(CheckoutError::Empty { order: order.id });
    }
    event!(Level::DEBUG, connection = conn.name);
    let total = order.items.iter().map(|item| price(item)).sum();
    Span::current().record("total", total);
    Ok(total)
}

struct Shop {
    name: String,
}

impl Shop {
    /// A method at its own level, with a field read from `self`.
    #[instrument(level = "debug", skip(self, conn, orders), fields(shop = %self.name, orders = orders.len()))]
    fn run(&self, conn: &Connection, orders: &[Order]) -> u32 {
        orders.iter().filter_map(|order| checkout(conn, order).ok()).sum()
    }
}

/// Pending once, then ready: makes the async function below run in two polls.
struct Parcel(bool);

impl Future for Parcel {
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

/// An `async fn`: its span is entered on every poll of the future.
#[instrument(err, ret(Display))]
async fn ship(order_id: u32) -> Result<&'static str, String> {
    event!(Level::INFO, packing = order_id);
    Parcel(false).await;
    if order_id == 0 {
        return Err("no such order".to_owned());
    }
    Ok("shipped")
}

fn main() {
    let shop = Shop { name: "corner".to_owned() };
    let conn = Connection { name: "db-1" };
    let orders = [Order { id: 1, items: vec!["tea", "bread"] }, Order { id: 2, items: vec![] }];
    let total = shop.run(&conn, &orders);
    let shipped = quorvel::block_on(async { (ship(1).await, ship(0).await) });

    println!("total {total}, shipping {shipped:?}\n");
    print!("{}", quorvel::testing::render_tree(&quorvel::testing::take_log()));
}
